#!/usr/bin/env bash
# Builds the image codecs (zlib, libpng, libjpeg-turbo) as static libraries
# for a target that Debian packages none of them for, from Debian's own
# source packages (with Debian's patches, security fixes included):
#   tools/build-codecs.sh TOOLCHAIN-FILE CACHE [CMAKE-ARGUMENT...]
# e.g. tools/build-codecs.sh cmake/mingw-w64.cmake build/codecs/mingw-w64
#   1. the source packages are fetched with apt-get through a private sources
#      list and package lists kept in CACHE/apt; the system's apt
#      configuration is neither read nor changed. apt checks the release
#      file's signature against Debian's archive keyring and every file's
#      checksum against the signed index, and dpkg-source checks them again
#      against the .dsc when it unpacks;
#   2. each one is configured with TOOLCHAIN-FILE and the extra CMake
#      arguments (given to all three; a target without nasm passes
#      -DWITH_SIMD=OFF, for instance), built and installed into
#      CACHE/prefix: include/, lib/ with libz.a, libpng16.a, libturbojpeg.a
#      (which holds libjpeg's interface too).
# A CACHE whose prefix was built from the same toolchain file, arguments and
# source versions is kept as it is; anything else is built anew.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: tools/build-codecs.sh TOOLCHAIN-FILE CACHE [CMAKE-ARGUMENT...]" >&2
    exit 2
fi
toolchain=$(realpath "$1")
cache=$(realpath -m "$2")
shift 2
extra_arguments=("$@")
jobs=${TAVIK_JOBS:-$(nproc)}
packages=(zlib libpng1.6 libjpeg-turbo)

for tool in apt-get dpkg-source cmake ninja; do
    if ! command -v "$tool" >/dev/null; then
        echo "tavik: $tool is missing; run tools/install-deps.sh test" >&2
        exit 1
    fi
done

# --- 1. The source packages, through a private apt configuration -----------
apt=$cache/apt
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/archives/partial" "$cache/sources"
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
cat >"$apt/sources.list.d/debian-sources.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt_options=(
    -o Dir::Etc::SourceList=/dev/null
    -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists"
    -o "Dir::Cache=$apt/cache"
    -o "Dir::Cache::Archives=$apt/archives"
    -o Dir::Etc::Preferences=/dev/null
    -o "Dir::Etc::PreferencesParts=$apt/preferences.d"
    # The files are written into the cache as the calling user; apt's
    # download user could not write there.
    -o APT::Sandbox::User="$(id -un)"
)
mkdir -p "$apt/preferences.d"
echo "-- the codecs' source packages ($codename)"
# Offline, the lists of an earlier run still say which versions were built.
if ! apt-get "${apt_options[@]}" -qq update && [ -z "$(ls "$apt/lists" | grep _Sources)" ]; then
    echo "tavik: cannot fetch Debian's source lists" >&2
    exit 1
fi

# The version apt would fetch of each package: the newest in the lists.
versions=()
for package in "${packages[@]}"; do
    version=$(apt-cache "${apt_options[@]}" showsrc --only-source "$package" |
        sed -n 's/^Version: //p' | sort -V | tail -n 1)
    if [ -z "$version" ]; then
        echo "tavik: no source package $package in Debian $codename" >&2
        exit 1
    fi
    versions+=("$package=$version")
done

# What the prefix is built from; a prefix built from the same is reused.
stamp_text=$(printf '%s\n' "toolchain $(sha256sum "$toolchain" | cut -d' ' -f1)" \
    "arguments ${extra_arguments[*]:-}" "${versions[@]}" "script $(sha256sum "$0" | cut -d' ' -f1)")
prefix=$cache/prefix
if [ -f "$prefix/built-from" ] && [ "$(cat "$prefix/built-from")" = "$stamp_text" ]; then
    echo "-- the codecs in $prefix are up to date"
    exit 0
fi

# Unpacked afresh into an empty folder: dpkg-source refuses a folder that exists.
sources=$cache/sources
rm -rf "$sources" "$prefix"
mkdir -p "$sources" "$prefix"
(cd "$sources" && apt-get "${apt_options[@]}" -qq source "${versions[@]}" >/dev/null)
source_folder() {  # package: the source tree dpkg-source unpacked it into
    local folder
    folder=$(find "$sources" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1)
    [ -n "$folder" ] || { echo "tavik: $1 was not unpacked in $sources" >&2; exit 1; }
    echo "$folder"
}

# --- 2. Built with the toolchain file into the prefix ------------------------
configure() {  # source, build folder, cmake arguments...
    local source=$1 build=$2
    shift 2
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DCMAKE_FIND_ROOT_PATH="$prefix" "$@" "${extra_arguments[@]}" >"$build.log" 2>&1 ||
        { cat "$build.log" >&2; exit 1; }
}
build_dir=$cache/build
rm -rf "$build_dir"
mkdir -p "$build_dir" "$prefix/include" "$prefix/lib"

echo "-- building ${versions[*]} into $prefix"
# zlib: its static library alone; Debian's tarball lacks the resource file
# that its DLL needs on Windows.
zlib=$(source_folder zlib)
configure "$zlib" "$build_dir/zlib"
cmake --build "$build_dir/zlib" -j "$jobs" --target zlibstatic >/dev/null
cp "$zlib/zlib.h" "$build_dir/zlib/zconf.h" "$prefix/include/"
cp "$(find "$build_dir/zlib" -maxdepth 1 -name '*zlibstatic.a' -o -maxdepth 1 -name 'libz.a' | head -n 1)" \
    "$prefix/lib/libz.a"

libpng=$(source_folder libpng1.6)
configure "$libpng" "$build_dir/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
cmake --build "$build_dir/libpng" -j "$jobs" --target png_static >/dev/null
cp "$libpng/png.h" "$libpng/pngconf.h" "$build_dir/libpng/pnglibconf.h" "$prefix/include/"
cp "$build_dir/libpng/libpng16.a" "$prefix/lib/libpng16.a" 2>/dev/null ||
    cp "$(find "$build_dir/libpng" -maxdepth 1 -name 'libpng*.a' | head -n 1)" "$prefix/lib/libpng16.a"

libjpeg=$(source_folder libjpeg-turbo)
configure "$libjpeg" "$build_dir/libjpeg-turbo" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON \
    -DWITH_JPEG8=OFF
cmake --build "$build_dir/libjpeg-turbo" -j "$jobs" --target turbojpeg-static >/dev/null
# turbojpeg.h writes; libjpeg's own interface (jpeglib.h with the headers
# it includes) reads row by row, from the same static library.
cp "$libjpeg/turbojpeg.h" "$libjpeg/jpeglib.h" "$libjpeg/jmorecfg.h" "$libjpeg/jerror.h" \
    "$build_dir/libjpeg-turbo/jconfig.h" "$prefix/include/"
cp "$(find "$build_dir/libjpeg-turbo" -maxdepth 1 -name 'libturbojpeg*.a' | head -n 1)" "$prefix/lib/libturbojpeg.a"

# The licences travel with the libraries (the SDK installs them).
mkdir -p "$prefix/share/licenses"
cp "$zlib/debian/copyright" "$prefix/share/licenses/zlib.copyright"
cp "$libpng/debian/copyright" "$prefix/share/licenses/libpng.copyright"
cp "$libjpeg/debian/copyright" "$prefix/share/licenses/libjpeg-turbo.copyright"

rm -rf "$build_dir"
echo "$stamp_text" >"$prefix/built-from"
echo "-- codecs built: $(cd "$prefix/lib" && echo *.a)"
