#!/usr/bin/env bash
# Measures the game under a virtual X server: the time from start to the
# first shown frame, and the processor time of 10 s at the pause screen and
# of 10 s of play. Usage: tools/measure_game.sh [path to tavik_kolvex]
# (default: the Release build of tools/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/release/game/tavik_kolvex}

display_file=$(mktemp)
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$display_file" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$display_file"' EXIT
until [ -s "$display_file" ]; do sleep 0.01; done
export DISPLAY=:$(cat "$display_file")

cpu_ms() {  # processor time of all threads of a process so far, in milliseconds
    cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1 } END { printf "%.1f\n", ns / 1e6 }'
}
now_ms() { date +%s%3N; }

start=$(now_ms)
"$program" &
game=$!
until xwininfo -name "Tavik Kolvex" 2>/dev/null | grep -q IsViewable; do sleep 0.002; done
echo "start to first shown frame: $(( $(now_ms) - start )) ms (window mapped)"
# The window is black until the first frame is put: the time until any of
# its pixels, read back from the server, is not.
window=$(xwininfo -name "Tavik Kolvex" | awk '/Window id:/ { print $4 }')
pixel_bytes=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w * h * 4 }')
until [ "$(xwd -silent -id "$window" | tail -c "$pixel_bytes" | tr -d '\000' | head -c 1 | wc -c)" = 1 ]; do
    sleep 0.002
done
echo "start to first frame's pixels on the screen: $(( $(now_ms) - start )) ms (first put image)"

before=$(cpu_ms "$game")
sleep 10
echo "processor time of 10 s at the pause screen: $(awk -v a="$(cpu_ms "$game")" -v b="$before" 'BEGIN { print a - b }') ms"

geometry=$(xwininfo -name "Tavik Kolvex" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }')
read -r x y <<<"$geometry"
xdotool mousemove $((x + 100)) $((y + 200))
before=$(cpu_ms "$game")
# The button stays held, so a lost ball's pause screen ends at once and the
# time is all play; the pointer moves as a player's would.
xdotool mousedown 1
for step in $(seq 100); do
    xdotool mousemove $((x + 90 + step % 2 * 40)) $((y + 200))
    sleep 0.1
done
xdotool mouseup 1
echo "processor time of 10 s of play: $(awk -v a="$(cpu_ms "$game")" -v b="$before" 'BEGIN { print a - b }') ms"

xdotool keydown Escape
wait "$game" && echo "exit status 0" || echo "exit status $?"
xdotool keyup Escape
