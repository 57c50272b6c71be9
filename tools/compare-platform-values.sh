#!/usr/bin/env bash
# The values that depend on math functions, computed by the Linux build and
# by the Windows build under Wine in the same run, must be the same bits:
# any difference fails with the first entry that differs.
#   tools/compare-platform-values.sh LINUX-BUILD WINDOWS-BUILD
# Run where Wine can start programs (WINEPREFIX set, as tools/test-windows.sh
# sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
linux=${1:?usage: tools/compare-platform-values.sh LINUX-BUILD WINDOWS-BUILD}
windows=${2:?usage: tools/compare-platform-values.sh LINUX-BUILD WINDOWS-BUILD}
cmake --build "$linux" --target tavik_platform_values >/dev/null
work=$windows/platform-values
mkdir -p "$work"
linux_program=$linux/tests/platform_values/tavik_platform_values
windows_program=$(find "$windows" -name tavik_platform_values.exe | head -n 1)
[ -n "$windows_program" ] || { echo "tavik: $windows holds no tavik_platform_values.exe" >&2; exit 1; }
"$linux_program" >"$work/linux.txt"
# Wine writes lines ending in CR LF.
timeout 120 wine "$windows_program" </dev/null | tr -d '\r' >"$work/windows.txt"
if ! cmp -s "$work/linux.txt" "$work/windows.txt"; then
    echo "tavik: the Windows build computes other values than the Linux build:" >&2
    diff "$work/linux.txt" "$work/windows.txt" >&2 || true
    "$linux_program" --list >"$work/linux-list.txt"
    timeout 120 wine "$windows_program" --list </dev/null | tr -d '\r' >"$work/windows-list.txt"
    first=$( (cmp "$work/linux-list.txt" "$work/windows-list.txt" || true) | sed -n 's/.* line \([0-9]*\)$/\1/p')
    echo "tavik: first differing entry (group, index, bits): Linux $(sed -n "${first}p" "$work/linux-list.txt")," \
        "Windows $(sed -n "${first}p" "$work/windows-list.txt")" >&2
    exit 1
fi
echo "tavik: the Windows build computes the same values as the Linux build ($(wc -l <"$work/linux.txt") groups)"
