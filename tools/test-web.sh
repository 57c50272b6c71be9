#!/usr/bin/env bash
# The web build's tests (a stage of tools/test.sh):
#   1. the library, the examples, the game and the web test programs built
#      for WebAssembly (cmake/emscripten.cmake) into build/web, the tests'
#      own code compiled and linked at -O1 (it builds in half the time);
#   2. the portable suites (image, draw, filters, threads) under node;
#   3. the game's page and the test programs' pages in headless Chromium,
#      served on 127.0.0.1 with the cross-origin headers, driven by
#      puppeteer-core (tests/web/*.test.js, node's test runner).
#
#   tools/test-web.sh [NATIVE_BUILD]
#
# NATIVE_BUILD (default build/asan) holds tests/web's native helper, the
# headless backend's pause frame that the page's must equal; it is built
# there if missing.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/asan}
web=build/web
jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
export NODE_PATH=/usr/share/nodejs

cmake -S . -B $web -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake -DCMAKE_BUILD_TYPE=Release \
    -DTAVIK_WERROR=ON -DTAVIK_BUILD_BENCHMARKS=OFF -DTAVIK_BUILD_EXAMPLES=ON -DTAVIK_BUILD_GAME=ON \
    -DTAVIK_INSTALL=OFF "-DTAVIK_TEST_SUITES=image;draw;filters;threads;web" -DTAVIK_TEST_COMPILE_OPTIONS=-O1 >/dev/null
cmake --build $web -j "$jobs"
cmake --build "$native" -j "$jobs" --target tavik_headless_pause_frame
ctest --test-dir $web --output-on-failure -j "$jobs" --timeout 300

# The pages and what they load, in one folder.
site=$web/site
rm -rf $site
mkdir -p $site
cp game/web/index.html tests/web/program.html $site/
for program in game/tavik_kolvex examples/input tests/web/tavik_web_input_log tests/web/tavik_web_present_bench \
    tests/web/tavik_web_dialog_over_display tests/web/tavik_web_open_close; do
    cp $web/$program.js $web/$program.wasm $web/$program.worker.js $site/
done

# puppeteer-core at the version of the lockfile, into the build tree; kept
# while the lockfile is the same.
modules=$web/node
if ! cmp -s tests/web/package-lock.json $modules/package-lock.json; then
    rm -rf $modules
    mkdir -p $modules
    cp tests/web/package.json tests/web/package-lock.json $modules/
    (cd $modules && npm ci --no-audit --no-fund --ignore-scripts >/dev/null)
fi

# The server, stopped by its process id however this script ends; it ends
# by itself after 10 minutes should that fail.
rm -f $web/server.port
python3 tools/web_server.py $site --port-file $web/server.port --seconds 600 >/dev/null &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    [ -s $web/server.port ] && break
    kill -0 $server 2>/dev/null || { echo "tavik: the web server did not start" >&2; exit 1; }
    sleep 0.1
done
[ -s $web/server.port ] || { echo "tavik: the web server did not start" >&2; exit 1; }

status=0
NODE_PATH=$PWD/$modules/node_modules TAVIK_WEB_ADDRESS="http://127.0.0.1:$(cat $web/server.port)/" \
    TAVIK_HEADLESS_PAUSE_FRAME="$PWD/$native/tests/web/tavik_headless_pause_frame" \
    node --test --test-concurrency=1 tests/web/*.test.js || status=$?
echo "tavik web: the game's wasm is $(gzip -9 -c $web/game/tavik_kolvex.wasm | wc -c) bytes gzipped ($(wc -c <$web/game/tavik_kolvex.wasm) bytes)"
if [ $status = 0 ]; then
    echo "tavik web: passed"
else
    echo "tavik web: FAILED" >&2
fi
exit $status
