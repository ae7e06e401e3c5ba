#!/usr/bin/env bash
# Prints the figures the targets speak of; nothing here passes or fails on
# speed. Run after ./test.sh, which builds what this measures.
#   size:         stripped tarnwick.exe at most 360 KB, system DLLs only
#   first paint:  within 1.3 times a minimal Win32 window, in every run
#   status:       one refresh under 1 ms, with no package folder and with ten
#   Apply:        against an instant gateway, within 1.2 times the key check
#                 and the test messages alone; with the messages answered
#                 after 500 ms, within 1.1 times
#   .claude.json: 100 MB within 1.5 s and 3 times its size in memory
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/test

cmake/release.sh >/dev/null
cmake/release.sh build/release-again >/dev/null
echo "== tarnwick.exe (release)"
size=$(stat -c %s dist/tarnwick.exe)
echo "size, stripped: $size bytes = $((size / 1024)) KB (target: at most 360 KB = 368640 bytes)"
echo "imports: $(x86_64-w64-mingw32-objdump -p dist/tarnwick.exe | awk '/DLL Name/{print $3}' | tr '\n' ' ')"
if cmp -s build/release/tarnwick.exe build/release-again/tarnwick.exe; then
  echo "reproducible: two release builds are byte-for-byte the same"
else
  echo "reproducible: NO, two release builds differ"
fi
# The same release once more with a linker map, which says what each part costs.
cmake -S . -B build/release-map -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTWK_GATEWAY_BASE_URL=https://gateway.velmora.ai -DTWK_BUILD_TESTS=OFF -DTWK_RELEASE=ON \
  "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-Map=$PWD/build/release-map/tarnwick.map" --log-level=WARNING >/dev/null
cmake/build.sh build/release-map
echo "largest parts, in the sections that ship:"
python3 bench/size_parts.py build/release-map/tarnwick.map

echo "== under Wine on a virtual display"
cmake/testbed.sh "$build" --virtual-display -- bench/measure.sh "$build"

echo "== Apply under Wine, in the tests' prefix"
apply() { wine "$build/bench/apply_bench.exe" "$@" 2>/dev/null | tr -d '\r'; }
cmake/testbed.sh "$build" --helpers --virtual-display -- sh -c "$(declare -f apply); build=$build; apply --apply 0; apply --apply 500"
# run.sh's prefix keeps Windows' defaults, proxy auto-detect on among them.
echo "== Apply under Wine, in the prefix that ./run.sh makes"
mkdir -p build/app
cmake/testbed.sh build/app --virtual-display -- sh -c "$(declare -f apply); build=$build; apply --apply 0; apply --apply 500"
echo "== Claude Code's state file"
cmake/testbed.sh "$build" --helpers --virtual-display -- sh -c "$(declare -f apply); build=$build; apply --state-file 100"
echo "== the test suite"
if [ -s "$build/suite-seconds.txt" ]; then
  echo "last ./test.sh: $(cat "$build/suite-seconds.txt") s (before the program did its own work: 717 s in CI)"
fi
