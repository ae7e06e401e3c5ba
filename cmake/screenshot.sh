#!/usr/bin/env bash
# Inside the test bed: starts a program, waits for its window, saves a
# screenshot of the virtual display, and closes the window.
#   cmake/screenshot.sh PROGRAM.exe OUTPUT.png [xdotool commands run before the shot...]
# In the xdotool commands, WINDOW stands for the program's window.
set -euo pipefail
program=$1 output=$2
shift 2
wine "$program" >/dev/null 2>&1 &
pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^Tarnwick$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "screenshot: no window appeared" >&2; kill "$pid" 2>/dev/null; exit 1; }
sleep 1
for step in "$@"; do
  # shellcheck disable=SC2086
  xdotool ${step//WINDOW/$window}
  sleep 0.5
done
import -window root -crop "$(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH|HEIGHT|^X|^Y/{v[$1]=$2} END{printf "%sx%s+%s+%s", v["WIDTH"], v["HEIGHT"], v["X"], v["Y"]}')" +repage "$output"
xdotool windowfocus --sync "$window" key alt+F4 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
