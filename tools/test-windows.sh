#!/usr/bin/env bash
# The Windows build and its tests under Wine, on a virtual X server:
#   1. the cross-build with mingw-w64 (library, game, test suites), and a
#      check that the game imports only DLLs that Windows itself ships;
#   2. every cross-built suite under Wine, in a Wine prefix made for this
#      X server, with its wineserver kept running while ctest starts the tests;
#   3. the values that depend on math functions, the same bits as the Linux
#      build's (tools/compare-platform-values.sh);
#   4. the game's Windows program, played from outside by the Linux game suite.
#   tools/test-windows.sh [LINUX-BUILD]
# LINUX-BUILD is a configured Linux build folder holding the game suite
# (default build/asan, which tools/test.sh builds first).
set -euo pipefail
cd "$(dirname "$0")/.."
host_build=${1:-build/asan}
build=build/windows
jobs=$(nproc)
# Each step gets a bound, so a hang fails the run instead of stalling it.
bounded() {  # seconds, command...
    local seconds=$1
    shift
    timeout --kill-after=10 "$seconds" "$@"
}

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump wine wineserver Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "tavik: $tool is missing; run tools/install-deps.sh test" >&2
        exit 1
    fi
done

echo "-- cross-building into $build"
# The tests' own code at -O0, as in the sanitized builds (tools/configure-builds.sh):
# it compiles in half the time, and the library stays a Release build.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DTAVIK_WERROR=ON -DTAVIK_BUILD_BENCHMARKS=OFF -DTAVIK_TEST_COMPILE_OPTIONS=-O0 >/dev/null
cmake --build "$build" -j "$jobs"

# Linked statically: no run-time DLL of the compiler (libstdc++, libgcc,
# winpthread) may be needed beside the executable.
program=$PWD/$build/game/tavik_kolvex.exe
system_dlls='^(kernel32|user32|gdi32|msvcrt|advapi32|shell32|ole32|ws2_32|ntdll)\.dll$'
imports=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
for dll in $imports; do
    if ! [[ ${dll,,} =~ $system_dlls ]]; then
        echo "tavik: tavik_kolvex.exe imports $dll, which Windows does not ship" >&2
        exit 1
    fi
done
echo "tavik_kolvex.exe imports only" $imports
headers=$(x86_64-w64-mingw32-objdump -p "$program")
if ! [[ $headers =~ Subsystem[[:space:]]+00000002 ]]; then
    echo "tavik: tavik_kolvex.exe is not a Windows GUI program (it would open a console)" >&2
    exit 1
fi

xvfb_pid=
cleanup() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# Xvfb on a display number it picks itself, written once it accepts clients.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
    [ -s "$display_file" ] && break
    sleep 0.1
done
if ! [ -s "$display_file" ]; then
    echo "tavik: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=:$(head -n 1 "$display_file")
rm -f "$display_file"

# A new prefix for this X server: a prefix keeps the screen it was made on,
# and a wineserver left over from another X server breaks window creation.
export WINEPREFIX=$PWD/$build/wine WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=d;mshtml=d"  # no offer to install .NET or a browser engine
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
echo "-- making the Wine prefix (the first start of Wine is slow)"
bounded 240 wineboot -i </dev/null >/dev/null 2>&1
# No window manager runs on Xvfb: Wine places and activates windows itself
# instead of waiting for a manager's answer (2 s whenever a window hides).
bounded 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
# Kept running while ctest starts one process per test; otherwise each start
# would wait for the previous server to linger out.
wineserver -p </dev/null >/dev/null 2>&1 &

echo "-- the cross-built suites under Wine"
# Now and then Wine fails to start a test process at all (it ends in
# 0.01 s without a line of output); such a test gets one more start.
bounded 600 ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 120 --repeat until-pass:2

echo "-- the values that depend on math functions, against the Linux build's"
tools/compare-platform-values.sh "$host_build" "$build"

echo "-- the Windows program under Wine, played from outside"
if ! [ -f "$host_build/CMakeCache.txt" ]; then
    echo "tavik: $host_build is not a configured Linux build; pass one (see tools/test.sh)" >&2
    exit 1
fi
cmake --build "$host_build" -j "$jobs" --target tavik_game_tests
# The game suite starts its own X server, and its own wineserver for it.
wineserver -k 2>/dev/null || true
TAVIK_WINDOWS_KOLVEX=$program bounded 300 "$host_build/tests/game/tavik_game_tests" --gtest_filter='WindowsProgram.*'
echo "tavik: the Windows tests passed"
