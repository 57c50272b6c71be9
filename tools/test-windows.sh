#!/usr/bin/env bash
# The Windows build and its tests under Wine, on a virtual X server:
#   1. the image codecs for Windows from Debian's sources (tools/build-codecs.sh,
#      kept in build/codecs/mingw-w64 once built);
#   2. a Wine prefix made for this X server (the build runs the icon program
#      under Wine);
#   3. the cross-build with mingw-w64 (library, game, examples, test suites),
#      and a check that the programs import only DLLs that Windows ships;
#   4. every cross-built suite under Wine, the image-file suite reading the
#      files ImageMagick writes in every variant, the fuzz corpus replayed;
#      then the values that depend on math functions, the same bits as the
#      Linux build's (tools/compare-platform-values.sh);
#   5. the suggested scale at 96, 144 and 192 DPI;
#   6. the examples under Wine: offscreen saves what the Linux build saves,
#      the windowed ones open their window and end as on Linux;
#   7. the SDK zip unpacked: each of its headers compiled alone, the README's
#      getting-started program and an example built against it, and run;
#   8. the game's installer, installed silently into a prefix of its own;
#      the installed game played from outside by the Linux game suite (its
#      pause screen held pixel for pixel against the Linux build's), again
#      at 192 DPI, where it opens at scale 2; then uninstalled, leaving
#      nothing behind.
#   tools/test-windows.sh [LINUX-BUILD]
# LINUX-BUILD is a configured Linux build folder holding the game suite
# (default build/asan, which tools/test.sh builds first).
set -euo pipefail
cd "$(dirname "$0")/.."
host_build=${1:-build/asan}
build=build/windows
codecs=build/codecs/mingw-w64
work=$PWD/$build/windows-test
jobs=${TAVIK_JOBS:-$(nproc)}
# Each step gets a bound, so a hang fails the run instead of stalling it.
bounded() {  # seconds, command...
    local seconds=$1
    shift
    timeout --kill-after=10 "$seconds" "$@"
}
fail() {
    echo "tavik: $*" >&2
    exit 1
}

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump wine wineserver Xvfb xdotool makensis unzip; do
    command -v "$tool" >/dev/null || fail "$tool is missing; run tools/install-deps.sh test"
done
[ -f "$host_build/CMakeCache.txt" ] || fail "$host_build is not a configured Linux build; pass one (see tools/test.sh)"

echo "-- 1. the image codecs for Windows"
tools/build-codecs.sh cmake/mingw-w64.cmake "$codecs"

echo "-- 2. a virtual X server and a Wine prefix for it"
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
[ -s "$display_file" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$display_file")
rm -f "$display_file"

# A Wine prefix made afresh: a prefix keeps the screen it was made on, and a
# wineserver left over from another X server breaks window creation.
make_prefix() {  # folder
    export WINEPREFIX=$1
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    bounded 240 wineboot -i </dev/null >/dev/null 2>&1 || fail "wineboot could not make the prefix $WINEPREFIX"
    # No window manager runs on Xvfb: Wine places and activates windows itself
    # instead of waiting for a manager's answer (2 s whenever a window hides).
    bounded 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
}
# The desktop's DPI, seen by every process Wine starts from now on: the
# server is ended (which writes the registry out, and ends the one kept
# running for ctest, which would never end by itself).
set_dpi() {  # dots per inch
    bounded 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f </dev/null >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
    bounded 60 wineserver -w
}
export WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=d;mshtml=d"  # no offer to install .NET or a browser engine
echo "   (the first start of Wine is slow)"
make_prefix "$PWD/$build/wine"
rm -rf "$work"
mkdir -p "$work"

echo "-- 3. cross-building into $build"
# The tests' own code at -O0, as in the sanitized builds (tools/configure-builds.sh):
# it compiles in half the time, and the library stays a Release build.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DTAVIK_WERROR=ON -DTAVIK_BUILD_BENCHMARKS=OFF -DTAVIK_BUILD_EXAMPLES=ON -DTAVIK_TEST_COMPILE_OPTIONS=-O0 \
    "-DTAVIK_WINDOWS_CODECS=$PWD/$codecs" >/dev/null
cmake --build "$build" -j "$jobs"

# Linked statically: no run-time DLL of the compiler (libstdc++, libgcc,
# winpthread) or of a codec may be needed beside the executable.
system_dlls='^(kernel32|user32|gdi32|msvcrt|advapi32|shell32|ole32|ws2_32|ntdll)\.dll$'
for program in "$build"/game/tavik_kolvex.exe "$build"/examples/*.exe; do
    imports=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
    for dll in $imports; do
        [[ ${dll,,} =~ $system_dlls ]] || fail "$(basename "$program") imports $dll, which Windows does not ship"
    done
done
echo "the programs import only" $imports
program=$PWD/$build/game/tavik_kolvex.exe
headers=$(x86_64-w64-mingw32-objdump -p "$program")
[[ $headers =~ Subsystem[[:space:]]+00000002 ]] ||
    fail "tavik_kolvex.exe is not a Windows GUI program (it would open a console)"
# Resources: the DPI manifest (type 24) and the icon (type 3).
resources=$(x86_64-w64-mingw32-objdump -s -j .rsrc "$program" | wc -l)
[ "$resources" -gt 10 ] || fail "tavik_kolvex.exe carries no resources (manifest, icon)"

echo "-- 4. the cross-built suites under Wine"
# The files ImageMagick writes in every variant, as the Linux suite reads
# them, and beside each its samples as ImageMagick reads them.
variants=$work/variants
tests/files/make_variants.sh "$variants"
for file in "$variants"/*; do
    bits=8
    [[ $(basename "$file") == *16* ]] && bits=16
    /usr/bin/convert "$file" -depth "$bits" -endian MSB "rgba:$file.rgba" 2>/dev/null || true
done
export TAVIK_VARIANTS=Z:$variants
# Kept running while ctest starts one process per test; otherwise each start
# would wait for the previous server to linger out.
wineserver -p </dev/null >/dev/null 2>&1 &
# Wine's desktop process starts with the first program that opens a window
# and holds on to that program's output: under ctest each window test would
# then end only when it does (15 to 20 s a test). Started here, by one
# window test run outside ctest, it stays with the server for all of them.
bounded 120 wine "$build/tests/tavik_display_tests.exe" --gtest_filter='Win32Display.ShowsExactlyTheImagesPixels' \
    </dev/null >/dev/null 2>&1 || true
# The suites are listed first (each run once with --gtest_list_tests, the
# list kept until it is built again); a listing that Wine lets hang at its
# exit, as it once did right after a cold build, gets one more try.
bounded 300 ctest --test-dir "$build" -N >/dev/null || bounded 300 ctest --test-dir "$build" -N >/dev/null
# Now and then Wine fails to start a test process at all (it ends in
# 0.01 s without a line of output); such a test gets one more start.
bounded 600 ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 120 --repeat until-pass:2
unset TAVIK_VARIANTS

echo "-- 4b. the values that depend on math functions, against the Linux build's"
tools/compare-platform-values.sh "$host_build" "$build"

echo "-- 5. the suggested scale at 96, 144 and 192 DPI"
for dpi in 96 144 192; do
    set_dpi "$dpi"
    TAVIK_WINDOWS_DPI=$dpi bounded 60 wine "$build/tests/tavik_display_tests.exe" \
        --gtest_filter='Win32Dpi.*' --gtest_brief=1 </dev/null
done
set_dpi 96

echo "-- 6. the examples under Wine"
examples=$PWD/$build/examples
cmake --build "$host_build" -j "$jobs" --target tavik_example_offscreen tavik_game_tests
# offscreen: the same badge, pixel for pixel, as the Linux build's.
for format in png jpg ppm; do
    (cd "$work" && bounded 60 wine "$examples/offscreen.exe" "windows.$format" </dev/null >/dev/null)
    "$host_build/examples/offscreen" "$work/linux.$format" >/dev/null
    cmp <(/usr/bin/convert "$work/windows.$format" rgb:-) <(/usr/bin/convert "$work/linux.$format" rgb:-) ||
        fail "offscreen saved other pixels as $format on Windows than on Linux"
done
# The windowed examples: each opens its window, and ends with status 0 on
# Escape (hello, which has no keys, when its window is closed).
/usr/bin/convert rose: "$work/rose.png"
run_windowed_example() {  # caption, keys that end it, program, arguments...
    local caption=$1 keys=$2
    shift 2
    (cd "$work" && exec wine "$@" </dev/null >"$work/example.log" 2>&1) &
    local pid=$! window=
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --name "^$caption" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$window" ] || fail "$(basename "$1") showed no window '$caption': $(cat "$work/example.log")"
    # The pointer over the window, so that its keys reach it; held until the
    # program ends, as a program may look at the key field once a frame.
    xdotool mousemove --window "$window" 20 40 keydown "$keys"
    local status=0
    bounded 30 tail --pid="$pid" -f /dev/null || fail "$(basename "$1") did not end on $keys"
    xdotool keyup "$keys"
    wait "$pid" || status=$?
    [ "$status" = 0 ] || fail "$(basename "$1") ended with status $status"
    echo "$(basename "$1"): window '$caption' shown, ended on $keys"
}
run_windowed_example "Hello" alt+F4 "$examples/hello.exe"
run_windowed_example "Input" Escape "$examples/input.exe"
run_windowed_example "Animation" Escape "$examples/animation.exe"
run_windowed_example "rose.png" Escape "$examples/viewer.exe" rose.png

echo "-- 7. the SDK zip: the getting-started program and an example built against it"
(cd "$build" && cpack -G ZIP -B "$work/packages" >"$work/cpack-zip.log" 2>&1) || { cat "$work/cpack-zip.log"; exit 1; }
sdk_zip=$(ls "$work"/packages/tavik-sdk-*-win64.zip)
unzip -q "$sdk_zip" -d "$work/sdk"
sdk=$(ls -d "$work"/sdk/tavik-sdk-*)
for file in include/tavik/tavik.h lib/libtavik.a lib/libpng16.a lib/libturbojpeg.a lib/libz.a \
        lib/cmake/Tavik/TavikConfig.cmake lib/cmake/Tavik/mingw-w64.cmake lib/cmake/Tavik/TavikWindowsDpi.cmake; do
    [ -e "$sdk/$file" ] || fail "the SDK lacks $file"
done
! find "$sdk" -name '*_p.h' -o -name '*.exe' | grep . || fail "the SDK holds private headers or programs"
# Each public header compiles alone for Windows, cleanly under a user's
# strict warnings (-I, not -isystem, so that its warnings are not silenced).
check_windows_header() {  # include folder, header
    printf '#include <%s>\n' "$2" | x86_64-w64-mingw32-g++-posix -std=c++20 -fsyntax-only -Wall -Wextra \
        -Wpedantic -Wconversion -Wshadow -Werror -I"$1" -x c++ - ||
        { echo "tavik: $2 does not compile alone for Windows, cleanly" >&2; return 1; }
}
export -f check_windows_header
(cd "$sdk/include" && find . -name '*.h' | sed 's|^\./||' | sort) |
    xargs -P "$jobs" -I{} bash -c 'check_windows_header "$0" {}' "$sdk/include"
# The README's getting-started project, taken from the README as it is.
readme_project=$work/first
mkdir -p "$readme_project"
awk -v folder="$readme_project" '
    /^## / { inside = ($0 == "## Getting started") }
    !inside { next }
    /^```/ {
        if (block) { if (file) close(file); block = 0; file = "" } else { block = 1; first = 1 }
        next
    }
    block && first { first = 0; if ($0 ~ /^(#|\/\/) [A-Za-z0-9_.]+$/) file = folder "/" $2 }
    block && file { print > file }
' README.md
[ -s "$readme_project/first.cpp" ] || fail "the README's getting-started section lacks first.cpp"
# As the README's Windows section says: the SDK's toolchain file, and the
# SDK found through CMAKE_PREFIX_PATH.
sdk_build() {  # source, build folder
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
        "-DCMAKE_TOOLCHAIN_FILE=$sdk/lib/cmake/Tavik/mingw-w64.cmake" "-DCMAKE_PREFIX_PATH=$sdk" \
        "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror" >/dev/null
    cmake --build "$2" >/dev/null
}
sdk_build "$readme_project" "$readme_project/build"
sdk_build tests/windows_sdk "$work/sdk-example"
(cd "$work" && bounded 60 wine "$work/sdk-example/offscreen.exe" sdk.png </dev/null >/dev/null)
cmp <(/usr/bin/convert "$work/sdk.png" rgb:-) <(/usr/bin/convert "$work/linux.png" rgb:-) ||
    fail "offscreen built against the SDK saved other pixels than the Linux build"
run_windowed_example "First" Escape "$readme_project/build/first.exe"

echo "-- 8. the game's installer"
(cd "$build" && cpack -G NSIS -B "$work/packages" >"$work/cpack-nsis.log" 2>&1) || { cat "$work/cpack-nsis.log"; exit 1; }
installer=$(ls "$work"/packages/tavik-kolvex-*-win64-setup.exe)
wineserver -k 2>/dev/null || true
make_prefix "$work/wine-installed"
# What the prefix holds before, to hold against what it holds after uninstalling.
# (Wine itself keeps temporary files and settings in the users' folders;
# what an installer makes is in Program Files, the Start menus, the desktops
# and the registry's uninstall keys.)
snapshot() {  # file
    (cd "$WINEPREFIX/drive_c" && find "Program Files" ProgramData/Microsoft/Windows users/*/Desktop \
        users/*/AppData/Roaming/Microsoft/Windows/"Start Menu" 2>/dev/null | sort) >"$1"
    bounded 60 wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s </dev/null 2>/dev/null |
        tr -d '\r' | grep -c 'Tavik' >>"$1" || true
}
snapshot "$work/before-install"
bounded 120 wine "$installer" /S </dev/null
bounded 120 wineserver -w
installed="$WINEPREFIX/drive_c/Program Files/Tavik Kolvex"
for file in bin/tavik_kolvex.exe Uninstall.exe; do
    [ -f "$installed/$file" ] || fail "the installer did not put $file in Program Files/Tavik Kolvex"
done
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tavik Kolvex"
[ -f "$start_menu/Tavik Kolvex.lnk" ] || fail "the installer made no Start-menu entry"
bounded 60 wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavik Kolvex' /v DisplayIcon \
    </dev/null | tr -d '\r' | grep -q 'tavik_kolvex.exe' || fail "the installer registered no uninstaller with the icon"
# The installed game, played from outside: the pause screen pixel for pixel,
# a real click, a real Escape (the game suite starts its own X server, and
# its own wineserver for it).
wineserver -k 2>/dev/null || true
TAVIK_WINDOWS_KOLVEX="$installed/bin/tavik_kolvex.exe" TAVIK_WINDOWS_SCREENSHOT=$work/pause-screen.ppm \
    bounded 300 "$host_build/tests/game/tavik_game_tests" --gtest_filter='WindowsProgram.*'
# At 192 DPI it opens at scale 2.
set_dpi 192
wineserver -k 2>/dev/null || true
TAVIK_WINDOWS_KOLVEX="$installed/bin/tavik_kolvex.exe" TAVIK_WINDOWS_KOLVEX_SCALE=2 \
    TAVIK_WINDOWS_SCREENSHOT=$work/pause-screen-192dpi.ppm \
    bounded 300 "$host_build/tests/game/tavik_game_tests" --gtest_filter='WindowsProgram.*'
set_dpi 96
bounded 120 wine "$installed/Uninstall.exe" /S </dev/null
bounded 120 wineserver -w
# The uninstaller copies itself away and runs from there: wait for its end.
for _ in $(seq 300); do
    [ -e "$installed" ] || break
    sleep 0.1
done
snapshot "$work/after-uninstall"
diff "$work/before-install" "$work/after-uninstall" || fail "uninstalling left the files or keys above behind"
echo "installer $(stat -c %s "$installer") bytes, SDK zip $(stat -c %s "$sdk_zip") bytes"
echo "tavik: the Windows tests passed"
