#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs, only those missing.
#   tools/install-deps.sh build   to build the library and play the game
#   tools/install-deps.sh test    also what the tests and benchmarks need
#   tools/install-deps.sh tools   to build the library and the developer tools in tools/
#   tools/install-deps.sh bench   also the optional baselines of the benchmarks
#   tools/install-deps.sh web     to build the game for the web (tools/play-web.sh)
# Package lists: tools/deps/build/*.txt, tools/deps/test/*.txt,
# tools/deps/tools/*.txt, tools/deps/bench/*.txt and tools/deps/web/*.txt, one or more
# names a line, '#' starts a comment.
set -euo pipefail

purpose=${1:-build}
deps=$(cd "$(dirname "$0")" && pwd)/deps
lists=("$deps"/build/*.txt)
if [ "$purpose" = test ]; then
    lists+=("$deps"/test/*.txt)
elif [ "$purpose" = tools ]; then
    lists+=("$deps"/tools/*.txt)
elif [ "$purpose" = bench ]; then
    lists+=("$deps"/test/*.txt "$deps"/bench/*.txt)
elif [ "$purpose" = web ]; then
    lists+=("$deps"/web/*.txt)
fi

packages=$(sed -e 's/#.*//' "${lists[@]}" | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for package in $packages; do
    if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
        sudo=(sudo)
    else
        echo "tavik: these Debian packages are missing: ${missing[*]}" >&2
        echo "tavik: installing them needs root; run this command as root, or run:" >&2
        echo "  sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
fi

echo "tavik: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
