#!/usr/bin/env bash
# Inside the test bed: five times to first paint of tarnwick.exe, each next
# to the minimal window's time in the same run, then the status refresh.
#   bench/measure.sh BUILD_DIR
set -euo pipefail
build=$1
paint() { wine "$build/bench/first_paint.exe" "$1" "$2" 2>/dev/null | tr -d '\r'; }
echo "first paint (target: tarnwick.exe within 1.30 times the minimal window, in every run)"
worst=0
for run in 1 2 3 4 5; do
  tarnwick=$(paint dist/tarnwick.exe TarnwickWnd)
  minimal=$(paint "$build/bench/minimal_window.exe" MinimalWnd)
  ratio=$(awk -v t="$tarnwick" -v m="$minimal" 'BEGIN { printf "%.2f", t / m }')
  worst=$(awk -v r="$ratio" -v w="$worst" 'BEGIN { print (r > w) ? r : w }')
  echo "  run $run: tarnwick.exe $tarnwick ms, minimal window $minimal ms, ratio $ratio"
done
echo "  worst ratio: $worst (target: 1.30 or less)"
wine "$build/bench/status_refresh.exe" 2>/dev/null | tr -d '\r'
