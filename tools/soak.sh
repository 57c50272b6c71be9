#!/usr/bin/env bash
# The long runs that the test command keeps short:
#   1. the game loop under the sanitizers for TAVIK_SOAK_FRAMES frames
#      (default 100,000; the test command runs 30,000), with the floods;
#   2. the library fuzzed for TAVIK_FUZZ_SECONDS (default 3600) on all cores
#      but one, from the committed corpus plus what earlier runs added;
#   3. each image-file decoder (PNG, JPEG, PNM, WebP, GIF, TIFF, BMP) and the
#      EXIF reader fuzzed for TAVIK_DECODER_RUNS executions (default 10^7),
#      side by side on one core each.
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
decoders=(png jpeg pnm webp gif tiff bmp exif)
pids=()
for decoder in "${decoders[@]}"; do
    work=build/fuzz/long/${decoder}_decoder
    mkdir -p "$work/corpus" "$work/artifacts"
    build/fuzz/tests/fuzz/tavik_fuzz_${decoder}_decoder "$work/corpus" tests/fuzz/corpus/${decoder}_decoder \
        -runs="${TAVIK_DECODER_RUNS:-10000000}" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" >"$work/log" 2>&1 &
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
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$work/log" | sed "s/^/$decoder: /"
done
[ "$failed" -eq 0 ] || exit 1
echo "tavik: the long runs found nothing"
