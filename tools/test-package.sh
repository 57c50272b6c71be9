#!/usr/bin/env bash
# The library as a user gets it, from a built Release folder (given as the
# argument; nothing is compiled again but the small programs below):
#   1. installed into a temporary prefix: each public header compiles alone,
#      cleanly under a user's strict warnings;
#   2. a program built against that prefix through find_package, and again
#      through pkg-config with a plain compiler command line;
#   3. the README's getting-started project, taken from the README as it is,
#      built against that prefix, and the README's build-and-install lines
#      run as they stand;
#   4. the Debian packages built with CPack, checked (by lintian among
#      others), unpacked into a temporary root, and the program built
#      against that root.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: tools/test-package.sh RELEASE_BUILD_FOLDER}
build=$(cd "$build" && pwd)
work=$build/package-test
rm -rf "$work"
mkdir -p "$work"
jobs=$(nproc)
# The library's folder: the multiarch one, as Debian's layout has it.
libdir=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)

# The program of tests/consumer, built through find_package on a prefix.
consumer_by_find_package() {  # prefix, build folder
    cmake -S tests/consumer/find_package -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        "-DCMAKE_PREFIX_PATH=$1" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
    cmake --build "$2" >/dev/null
    "$2/consumer"
}
# The same program with pkg-config and g++ only.
consumer_by_pkg_config() {  # folder of tavik.pc, program to write
    local flags
    flags=$(PKG_CONFIG_PATH=$1 pkg-config --cflags --libs tavik)
    # shellcheck disable=SC2086  # the flags are separate words
    g++ -std=c++20 -O1 -Itests/consumer/own tests/consumer/main.cpp -o "$2" $flags
    "$2"
}

echo "-- install into a temporary prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in $libdir/libtavik.a include/tavik.h include/tavik/tavik.h include/tavik/tavik_version.h \
        $libdir/cmake/Tavik/TavikConfig.cmake $libdir/pkgconfig/tavik.pc games/tavik_kolvex \
        share/applications/tavik-kolvex.desktop share/man/man6/tavik_kolvex.6.gz \
        share/icons/hicolor/64x64/apps/tavik-kolvex.png; do
    [ -e "$prefix/$file" ] || { echo "tavik: the install lacks $file" >&2; exit 1; }
done
if find "$prefix/include" -name '*_p.h' | grep .; then
    echo "tavik: private headers were installed" >&2
    exit 1
fi

echo "-- each public header alone, under -Wall -Wextra -Wpedantic -Wconversion -Wshadow"
# -I, not -isystem, so that warnings in the headers are not silenced.
(cd "$prefix/include" && find . -name '*.h' | sed 's|^\./||' | sort) >"$work/headers"
check_header() {  # include folder, header
    printf '#include <%s>\n' "$2" | g++ -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wconversion -Wshadow \
        -Werror -I"$1" -x c++ - || { echo "tavik: $2 does not compile alone, cleanly" >&2; return 1; }
}
export -f check_header
xargs -P "$jobs" -I{} bash -c 'check_header "$0" {}' "$prefix/include" <"$work/headers"

echo "-- a program through find_package(Tavik 0.2)"
consumer_by_find_package "$prefix" "$work/find_package"
echo "-- a program through pkg-config"
consumer_by_pkg_config "$prefix/$libdir/pkgconfig" "$work/pkg_config_consumer"

echo "-- the README's getting-started project"
# Each fenced block of the section whose first line is a comment naming a
# file ("# CMakeLists.txt", "// first.cpp") becomes that file.
readme_project=$work/readme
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
for file in CMakeLists.txt first.cpp; do
    [ -s "$readme_project/$file" ] || { echo "tavik: the README's getting-started section lacks $file" >&2; exit 1; }
done
cmake -S "$readme_project" -B "$readme_project/build" -G Ninja "-DCMAKE_PREFIX_PATH=$prefix" \
    "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror" >/dev/null
cmake --build "$readme_project/build" >/dev/null

echo "-- the README's build-and-install lines"
# The fenced block of the section "Build and install", each line run as it
# stands from the top of the tree, but that `sudo` is left out and each
# install goes into a temporary root of its own (DESTDIR).
readme_lines=$work/readme-build-lines
awk '/^## / { inside = ($0 == "## Build and install") }
     inside && /^```/ { block = !block; next }
     inside && block' README.md >"$readme_lines"
[ "$(grep -c 'cmake --install' "$readme_lines")" = 2 ] && grep -q 'cpack -G DEB' "$readme_lines" ||
    { echo "tavik: the README's build-and-install lines are not all there" >&2; exit 1; }
installs=0
while IFS= read -r line; do
    if [[ $line == "sudo "* ]]; then
        installs=$((installs + 1))
        DESTDIR=$work/readme-root-$installs eval "${line#sudo }" >/dev/null
    else
        eval "$line" >/dev/null
    fi
done <"$readme_lines"
installed=$work/readme-root-1/usr/local
for file in $libdir/libtavik.a include/tavik/tavik.h games/tavik_kolvex; do
    [ -e "$installed/$file" ] || { echo "tavik: the README's install lacks $file" >&2; exit 1; }
done
[ -e "$work/readme-root-2/usr/local/$libdir/libtavik.a" ] && [ ! -e "$work/readme-root-2/usr/local/games" ] ||
    { echo "tavik: the README's install of the library alone holds other files" >&2; exit 1; }
[ "$(ls build/install/*.deb | wc -l)" = 2 ] || { echo "tavik: the README's cpack line made no two packages" >&2; exit 1; }
rm -f build/install/*.deb

echo "-- Debian packages"
if ! (cd "$build" && cpack -G DEB -B "$work/debs" >"$work/cpack.log" 2>&1); then
    cat "$work/cpack.log"
    exit 1
fi
debs=$work/debs
dev_deb=$(ls "$debs"/libtavik-dev_*.deb)
game_deb=$(ls "$debs"/tavik-kolvex_*.deb)
# What each package holds and needs.
holds() {  # package, path
    dpkg-deb -c "$1" | awk '{print $6}' | grep -qx "./$2" || { echo "tavik: $(basename "$1") lacks /$2" >&2; exit 1; }
}
holds "$dev_deb" usr/$libdir/libtavik.a
holds "$dev_deb" usr/$libdir/cmake/Tavik/TavikConfig.cmake
holds "$dev_deb" usr/$libdir/pkgconfig/tavik.pc
holds "$dev_deb" usr/share/doc/libtavik-dev/copyright
holds "$dev_deb" usr/include/tavik/tavik.h
holds "$game_deb" usr/games/tavik_kolvex
holds "$game_deb" usr/share/doc/tavik-kolvex/changelog.gz
holds "$game_deb" usr/share/applications/tavik-kolvex.desktop
holds "$game_deb" usr/share/icons/hicolor/64x64/apps/tavik-kolvex.png
if dpkg-deb -c "$dev_deb" | grep -E '_p\.h$|/bin/' || dpkg-deb -c "$game_deb" | grep -E '/include/|\.a$'; then
    echo "tavik: a package holds files of the other, or private headers" >&2
    exit 1
fi
dpkg-deb -f "$dev_deb" Depends | grep -qw 'libxcb1-dev'
dpkg-deb -f "$game_deb" Depends | grep -qw 'libxcb1'
# Both unpacked into a temporary root (dpkg -x: nothing touches the system).
root=$work/root
dpkg -x "$dev_deb" "$root"
dpkg -x "$game_deb" "$root"
desktop-file-validate "$root/usr/share/applications/tavik-kolvex.desktop"
# Debian's own checks of a package: any error or warning fails. (As root,
# lintian says it should not run as root; that line is left out.)
for deb in "$dev_deb" "$game_deb"; do
    lintian --fail-on error,warning --info "$deb" 2> >(grep -v 'running with root privileges' >&2)
done
# The icon the desktop entry names, as a program that shows it reads it.
icon_size=$(/usr/bin/identify -format '%m %wx%h' "$root/usr/share/icons/hicolor/64x64/apps/tavik-kolvex.png")
[ "$icon_size" = "PNG 64x64" ] || { echo "tavik: the game's icon is $icon_size, not a 64 x 64 PNG" >&2; exit 1; }
echo "-- a program against the unpacked libtavik-dev"
consumer_by_find_package "$root/usr" "$work/deb_find_package"
consumer_by_pkg_config "$root/usr/$libdir/pkgconfig" "$work/deb_pkg_config_consumer"
rm -rf "$work"
