# Builds the library, its tests, the examples and the game for the web, as
# WebAssembly with Debian's emscripten:
#
#   cmake -S . -B build/web -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
#
# The model is the desktop's: the program's main() runs on a pthread
# (PROXY_TO_PTHREAD) and may block there, while the browser's own thread
# plays the window thread, owning the canvases and their DOM events. Such a
# page needs shared memory, so it must be served with the headers
#   Cross-Origin-Opener-Policy: same-origin
#   Cross-Origin-Embedder-Policy: require-corp
# (tools/play-web.sh does). Programs link to a .js file beside its .wasm and
# .worker.js; the page that loads it is our own (game/web/).
set(TAVIK_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Where emscripten is installed")
include(${TAVIK_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# Test programs run under node. Emscripten's own choice adds a flag that
# node 20 refuses; node's built-in fetch would try to load the .wasm by URL.
find_program(TAVIK_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${TAVIK_NODE};--no-experimental-fetch" CACHE STRING
    "Runs a test program of the web build" FORCE)

# emcc's JavaScript passes need the node modules Debian installs there.
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

# Threads and exceptions in every object, so that the library's threads and
# the exceptions it reports by behave as on the desktop.
set(CMAKE_CXX_FLAGS_INIT "-pthread -fexceptions")
# 128 MB to begin with, growing to 2 GB: the default limits on image sizes
# stay what they are elsewhere. The runtime ends when main() returns, so a
# page (Module.onExit) and node see the program's exit status.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-pthread -fexceptions -sPROXY_TO_PTHREAD -sEXIT_RUNTIME=1 -sINITIAL_MEMORY=128MB -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB -sPTHREAD_POOL_SIZE=4 -Wno-pthreads-mem-growth")
