#!/usr/bin/env bash
# Prints the figures the targets speak of; nothing here passes or fails on
# speed. Run after ./test.sh, which builds what this measures.
#   size:         stripped tarnwick.exe under 400 KB, system DLLs only
#   first paint:  within 1.3 times a minimal Win32 window
#   status:       one refresh under 1 ms
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/test

cmake/release.sh >/dev/null
cmake/release.sh build/release-again >/dev/null
echo "== tarnwick.exe (release)"
echo "size, stripped: $(stat -c %s dist/tarnwick.exe) bytes (target: under 409600)"
echo "imports: $(x86_64-w64-mingw32-objdump -p dist/tarnwick.exe | awk '/DLL Name/{print $3}' | tr '\n' ' ')"
if cmp -s build/release/tarnwick.exe build/release-again/tarnwick.exe; then
  echo "reproducible: two release builds are byte-for-byte the same"
else
  echo "reproducible: NO, two release builds differ"
fi

measure() {
  cmake/testbed.sh "$build" --virtual-display -- bash -c '
    tw=(); mw=()
    for round in 1 2 3 4 5; do
      tw+=("$(wine '"$build"'/bench/first_paint.exe dist/tarnwick.exe TarnwickWnd 2>/dev/null | tr -d "\r")")
      mw+=("$(wine '"$build"'/bench/first_paint.exe '"$build"'/bench/minimal_window.exe MinimalWnd 2>/dev/null | tr -d "\r")")
    done
    printf "%s\n" "${tw[@]}" | sort -n | sed -n 3p > '"$build"'/bench-tarnwick.txt
    printf "%s\n" "${mw[@]}" | sort -n | sed -n 3p > '"$build"'/bench-minimal.txt
    wine '"$build"'/bench/status_refresh.exe 2>/dev/null | tr -d "\r"
  '
}
echo "== under Wine on a virtual display (median of 5 starts)"
measure
tarnwick=$(cat "$build/bench-tarnwick.txt")
minimal=$(cat "$build/bench-minimal.txt")
echo "first paint: tarnwick.exe ${tarnwick} ms, minimal window ${minimal} ms, ratio $(awk -v a="$tarnwick" -v b="$minimal" 'BEGIN{printf "%.2f", a/b}') (target: 1.30 or less)"
