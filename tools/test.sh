#!/usr/bin/env bash
# Builds and runs every test:
#   1. all suites under AddressSanitizer and UndefinedBehaviorSanitizer;
#   2. the display, report and threads suites (the threaded ones) under
#      ThreadSanitizer, and the text suite (fonts shared by threads);
#   3. the Release build of the game and the benchmarks, so both keep compiling,
#      and the image, filters, threads, draw, planar and fast-path tests of that build
#      run on an emulated processor without AVX2 or SSSE3 (qemu-user), where
#      the library takes its portable paths instead of its vector ones;
#   4. a separate project that links the library through add_subdirectory,
#      and the same program against the installed library and against the
#      Debian packages (tools/test-package.sh);
#   5. the API reference built with Doxygen, every warning an error
#      (tools/docs.sh);
#   6. the Windows build, cross-built with mingw-w64 with codecs built from
#      Debian's sources, its tests under Wine, the SDK zip and the game's
#      installer (tools/test-windows.sh);
#   7. the library fuzzed with clang's libFuzzer for a bounded time per target;
#   8. the web build (emscripten): its portable suites under node, the game's
#      page and the test programs in headless Chromium (tools/test-web.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test

source tools/configure-builds.sh

jobs=$(nproc)
# Stage headings; each one closes the stage before it with the time it took.
stage() {  # heading, or none to close the last stage
    [ -z "${stage_began:-}" ] || echo "-- stage time: $((SECONDS - stage_began)) s"
    stage_began=$SECONDS
    [ $# = 0 ] || echo "== $1"
}

stage "AddressSanitizer and UndefinedBehaviorSanitizer"
configure_asan
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 600

stage "ThreadSanitizer"
configure build/tsan "${sanitized_build_type[@]}" -DTAVIK_THREAD_SANITIZER=ON \
    -DTAVIK_BUILD_BENCHMARKS=OFF -DTAVIK_BUILD_GAME=OFF "-DTAVIK_TEST_SUITES=display;report;threads;text"
cmake --build build/tsan -j "$jobs"
if [ -n "$(ls build/tsan/tests/tavik_*_tests 2>/dev/null)" ]; then
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 600
fi

stage "Release build of the game and the benchmarks"
configure build/release -DCMAKE_BUILD_TYPE=Release -DTAVIK_BUILD_BENCHMARKS=ON -DTAVIK_BUILD_GAME=ON \
    -DTAVIK_BUILD_TESTS=ON "-DTAVIK_TEST_SUITES=image;filters;threads;draw;files;fast_paths"
cmake --build build/release -j "$jobs"
stage "The portable paths: image, filters, threads, draw, planar and fast-path tests on a processor without AVX2 or SSSE3"
# The library picks AVX2, AVX-512 and SSSE3 code from what the processor
# reports, so where AVX2 is present the plain code is left to short rows. An
# Opteron G2 emulated by qemu-user reports none of them: every exact-value and
# differential test then checks the code such a user runs. (Sanitized
# programs do not start under qemu-user, hence the Release build.)
for suite in image filters threads draw files fast_paths; do
    filter='*'
    [ "$suite" = files ] && filter='PlanarConversion.*'
    # qemu-user fails an assertion of its own when the child of a fork()
    # in a process with threads starts a thread, and lists a joined thread
    # for a while after it ended, which the count of workers would take for
    # a worker (both run natively in the sanitized stages).
    [ "$suite" = threads ] &&
        filter='-ThreadPool.AChildMadeByForkUsesWorkersOfItsOwn:ThreadPool.WorkersStartOnceAndEndWithAFewerCount'
    qemu-x86_64 -cpu Opteron_G2 build/release/tests/$suite/tavik_${suite}_tests \
        --gtest_filter="$filter" --gtest_brief=1
done
stage "A project that uses the library through add_subdirectory"
cmake -S tests/consumer -B build/consumer -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/consumer -j "$jobs"
build/consumer/consumer
stage "The installed library and the Debian packages"
tools/test-package.sh build/release
stage "The API reference (Doxygen; a public member without a doc comment fails)"
tools/docs.sh build/release

stage "Windows build (mingw-w64) and its tests under Wine"
tools/test-windows.sh build/asan

stage "Fuzzing (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)"
# Seconds of fuzzing for all targets together, shared equally.
fuzz_seconds=${TAVIK_FUZZ_SECONDS:-60}
configure_fuzz
cmake --build build/fuzz -j "$jobs"
fuzz_targets=(library_program code_page png_decoder jpeg_decoder pnm_decoder webp_decoder gif_decoder tiff_decoder bmp_decoder exif_decoder font_loader)
# One target fuzzed for its share of the time; its output goes to its log and
# its exit status to a file, read once every target has run.
fuzz_target() {  # target
    # The committed corpus seeds the run; what the run adds stays in the build folder.
    local work=build/fuzz/work/$1 status=0
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/artifacts"
    cp tests/fuzz/corpus/$1/* "$work/corpus/"
    build/fuzz/tests/fuzz/tavik_fuzz_$1 "$work/corpus" \
        -max_total_time=$((fuzz_seconds / ${#fuzz_targets[@]})) -timeout=25 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/" >"$work/log" 2>&1 || status=$?
    echo "$status" >"$work/status"
}
# The targets run side by side, as many at a time as there are cores, so
# each still has a core for its whole share.
running=0
for target in "${fuzz_targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
    fuzz_target "$target" &
    running=$((running + 1))
done
wait
for target in "${fuzz_targets[@]}"; do
    work=build/fuzz/work/$target
    if [ "$(cat "$work/status")" != 0 ]; then
        tail -n 60 "$work/log"
        echo "tavik: fuzzing $target found a fault; the input is in $work/artifacts/" >&2
        exit 1
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$work/log" | sed "s/^/$target: /"
done

stage "The web build (emscripten) under node and in headless Chromium"
tools/test-web.sh build/asan
stage
echo "tavik: all tests passed in $((SECONDS / 60)) min $((SECONDS % 60)) s"
