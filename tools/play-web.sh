#!/usr/bin/env bash
# Builds Tavik Kolvex for the web (WebAssembly, cmake/emscripten.cmake) and
# serves its page on 127.0.0.1 with the cross-origin headers it needs; open
# the address it prints in a browser. The server runs in the background
# until stopped by its process id (printed, and kept in
# build/web-game/server.pid; running this again stops the previous one), or
# by itself after 8 hours.
#   bash tools/play-web.sh [PORT]      (default 8033; 0 takes a free port)
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8033}
[[ "$port" =~ ^[0-9]+$ ]] || { echo "usage: tools/play-web.sh [PORT]" >&2; exit 2; }
tools/install-deps.sh web
build=build/web-game
export NODE_PATH=/usr/share/nodejs
cmake -S . -B $build -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake -DCMAKE_BUILD_TYPE=Release \
    -DTAVIK_BUILD_TESTS=OFF -DTAVIK_BUILD_BENCHMARKS=OFF -DTAVIK_BUILD_EXAMPLES=OFF -DTAVIK_BUILD_GAME=ON \
    -DTAVIK_INSTALL=OFF >/dev/null
cmake --build $build

site=$build/site
rm -rf $site
mkdir -p $site
cp game/web/index.html $build/game/tavik_kolvex.js $build/game/tavik_kolvex.wasm $build/game/tavik_kolvex.worker.js $site/

# The server of an earlier run, if it is still ours.
if [ -s $build/server.pid ]; then
    old=$(cat $build/server.pid)
    if [[ "$old" =~ ^[0-9]+$ ]] && grep -q web_server.py /proc/"$old"/cmdline 2>/dev/null; then
        kill "$old" && echo "tavik: stopped the earlier server ($old)"
    fi
    rm -f $build/server.pid
fi
rm -f $build/server.port
python3 tools/web_server.py $site --port "$port" --port-file $build/server.port >$build/server.log 2>&1 &
server=$!
for _ in $(seq 100); do
    [ -s $build/server.port ] && break
    kill -0 $server 2>/dev/null || { cat $build/server.log >&2; echo "tavik: the server did not start" >&2; exit 1; }
    sleep 0.1
done
[ -s $build/server.port ] || { kill $server; echo "tavik: the server did not start" >&2; exit 1; }
echo $server >$build/server.pid
echo "Tavik Kolvex: http://127.0.0.1:$(cat $build/server.port)/"
echo "(the server's process id is $server: stop it with  kill $server)"
