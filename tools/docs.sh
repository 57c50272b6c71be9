#!/usr/bin/env bash
# Builds the API reference with Doxygen from the public headers' `///`
# comments into BUILD/docs/html. Any warning fails it, an undocumented public
# member among them.
#   tools/docs.sh [BUILD]   a configured build folder (default build/docs,
#                           configured here when it is not yet)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/docs}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DTAVIK_BUILD_TESTS=OFF -DTAVIK_BUILD_BENCHMARKS=OFF -DTAVIK_BUILD_GAME=OFF \
        -DTAVIK_BUILD_EXAMPLES=OFF >/dev/null
fi
if ! cmake --build "$build" --target tavik_docs >"$build/docs.log" 2>&1; then
    grep -E 'warning|error' "$build/docs.log" >&2 || cat "$build/docs.log" >&2
    echo "tavik: the API reference has warnings (above); document each public member with ///" >&2
    exit 1
fi
echo "tavik: API reference in $build/docs/html/index.html"
