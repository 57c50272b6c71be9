#!/usr/bin/env bash
# The long runs that the test command keeps short:
#   1. the game loop under the sanitizers for TAVIK_SOAK_FRAMES frames
#      (default 100,000; the test command runs 30,000), with the floods;
#   2. the library fuzzed for TAVIK_FUZZ_SECONDS (default 3600) on all cores
#      but one, from the committed corpus plus what earlier runs added;
#   3. each image-file decoder (PNG, JPEG, PNM, WebP, GIF, TIFF, BMP) and the
#      EXIF reader fuzzed for TAVIK_DECODER_RUNS executions (default 10^7) at
#      the default pixel limit, side by side on one core each; then each unit
#      slower than a second is run alone again for its time and peak memory;
#   4. the library's own exponential against glibc's over every float
#      argument (the test command takes every 257th);
#   5. the fast paths against their plain forms for TAVIK_FAST_PATHS_ROUNDS
#      times the test command's rounds (default 50), from a seed of the
#      clock's unless TAVIK_FAST_PATHS_SEED gives one;
#   6. the font loader fuzzed for TAVIK_FONT_RUNS executions (default 10^6).
# Figures are printed as each part ends; a finding stops the run and leaves
# its input in build/fuzz/long/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
source tools/configure-builds.sh

echo "== Game soak and floods (AddressSanitizer, UndefinedBehaviorSanitizer)"
configure_asan
cmake --build build/asan --target tavik_soak_tests tavik_soak_game_tests
TAVIK_SOAK_FRAMES=${TAVIK_SOAK_FRAMES:-100000} ASAN_OPTIONS=detect_leaks=1 build/asan/tests/soak/tavik_soak_game_tests
ASAN_OPTIONS=detect_leaks=1 build/asan/tests/soak/tavik_soak_tests

echo "== The library's exponential against glibc's, every float (Release build)"
configure build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release --target tavik_image_tests
TAVIK_EXHAUSTIVE=1 build/release/tests/image/tavik_image_tests --gtest_filter='PortableExp.*' --gtest_brief=1

echo "== Fuzzing (libFuzzer)"
configure_fuzz
cmake --build build/fuzz
work=build/fuzz/long
mkdir -p "$work/corpus" "$work/artifacts"
workers=$(( $(nproc) > 1 ? $(nproc) - 1 : 1 ))
if ! build/fuzz/tests/fuzz/tavik_fuzz_library_program "$work/corpus" tests/fuzz/corpus/library_program \
        -fork=$workers -max_total_time="${TAVIK_FUZZ_SECONDS:-3600}" -timeout=25 -rss_limit_mb=2048 -max_len=1024 \
        -artifact_prefix="$work/artifacts/" >"$work/log" 2>&1; then
    tail -n 40 "$work/log"
    echo "tavik: fuzzing found a fault; the input is in $work/artifacts/" >&2
    exit 1
fi
grep -E '^#[0-9]+: cov' "$work/log" | tail -n 1

echo "== Fuzzing the image-file decoders (libFuzzer)"
# At the default pixel limit a unit may hold a picture of 2^28 pixels, which
# a progressive JPEG decodes with 2.4 GB (the picture and its coefficients),
# hence the higher memory limit.
decoders=(png jpeg pnm webp gif tiff bmp exif)
pids=()
for decoder in "${decoders[@]}"; do
    work=build/fuzz/long/${decoder}_decoder
    mkdir -p "$work/corpus" "$work/artifacts"
    build/fuzz/tests/fuzz/tavik_fuzz_${decoder}_decoder "$work/corpus" tests/fuzz/corpus/${decoder}_decoder \
        -runs="${TAVIK_DECODER_RUNS:-10000000}" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
        -report_slow_units=1 -artifact_prefix="$work/artifacts/" >"$work/log" 2>&1 &
    pids+=($!)
done
failed=0
for index in "${!decoders[@]}"; do
    decoder=${decoders[$index]}
    work=build/fuzz/long/${decoder}_decoder
    if ! wait "${pids[$index]}"; then
        tail -n 40 "$work/log"
        echo "tavik: fuzzing the $decoder decoder found a fault; the input is in $work/artifacts/" >&2
        failed=1
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|slowest_unit_time_sec|peak_rss_mb)' "$work/log" |
        sed "s/^/$decoder: /"
    # The slow units (saved by -report_slow_units), each alone: seconds and peak resident KiB.
    for unit in "$work"/artifacts/slow-unit-*; do
        [ -e "$unit" ] || continue
        /usr/bin/time -f "$decoder: slow unit $(basename "$unit") ($(stat -c %s "$unit") bytes): %e s, %M KiB" \
            build/fuzz/tests/fuzz/tavik_fuzz_${decoder}_decoder "$unit" 2>&1 >/dev/null | tail -n 1
    done
done
[ "$failed" -eq 0 ] || exit 1

echo "== Fast paths against their plain forms (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake --build build/asan --target tavik_fast_paths_tests
# The seed is printed with every failure, so that the case can be run again.
TAVIK_FAST_PATHS_SEED=${TAVIK_FAST_PATHS_SEED:-$(date +%s)} TAVIK_FAST_PATHS_ROUNDS=${TAVIK_FAST_PATHS_ROUNDS:-50} \
    build/asan/tests/fast_paths/tavik_fast_paths_tests --gtest_brief=1

echo "== Fuzzing the font loader (libFuzzer)"
work=build/fuzz/long/font_loader
mkdir -p "$work/corpus" "$work/artifacts"
if ! build/fuzz/tests/fuzz/tavik_fuzz_font_loader "$work/corpus" tests/fuzz/corpus/font_loader \
        -runs="${TAVIK_FONT_RUNS:-1000000}" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" >"$work/log" 2>&1; then
    tail -n 40 "$work/log"
    echo "tavik: fuzzing the font loader found a fault; the input is in $work/artifacts/" >&2
    exit 1
fi
grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$work/log" | sed "s/^/font_loader: /"
echo "tavik: the long runs found nothing"
