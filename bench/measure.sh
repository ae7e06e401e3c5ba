#!/usr/bin/env bash
# Inside the test bed: the median of five times to first paint, for
# tarnwick.exe and for the minimal window, then the status refresh figures.
#   bench/measure.sh BUILD_DIR
set -euo pipefail
build=$1
median_paint() {
  for _ in 1 2 3 4 5; do
    wine "$build/bench/first_paint.exe" "$1" "$2" 2>/dev/null | tr -d '\r'
  done | sort -n | sed -n 3p
}
echo "first paint: tarnwick.exe $(median_paint dist/tarnwick.exe TarnwickWnd) ms," \
  "minimal window $(median_paint "$build/bench/minimal_window.exe" MinimalWnd) ms"
wine "$build/bench/status_refresh.exe" 2>/dev/null | tr -d '\r'
