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
# What a reader looks for: the named keys' page, the table of pixel types,
# the search box, and a class list of the public types only.
html=$build/docs/html
missing() { echo "tavik: the API reference lacks $1" >&2; exit 1; }
grep -q 'escape' "$html/namespacetavik__library_1_1keys.html" 2>/dev/null || missing "the page of the named keys"
grep -q 'draw_rectangle' "$html/pixel_types.html" 2>/dev/null || missing "the table of pixel types"
[ -f "$html/search/search.js" ] || missing "its search box"
internal=$(grep -oE 'platform_1_1(BitmapHeader|BitmapInfo|ClientCreate|DisplayMode|Event|EventQueue|FrameExtents|Rect|RequestQueue|Window|WindowSpec)\.html' \
    "$html/annotated.html" | sort -u || true)
[ -z "$internal" ] || { echo "tavik: the class list shows internal types: $internal" >&2; exit 1; }
echo "tavik: API reference in $html/index.html"
