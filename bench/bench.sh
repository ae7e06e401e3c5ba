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

echo "== under Wine on a virtual display (first paint: median of 5 starts; target ratio 1.30 or less)"
figures=$(cmake/testbed.sh "$build" --virtual-display -- bench/measure.sh "$build")
echo "$figures"
echo "$figures" | awk '/first paint/ {printf "first paint ratio: %.2f\n", $4 / $8}'
