#!/usr/bin/env bash
# Prints the figures the targets speak of; nothing here passes or fails on
# speed. Run after ./test.sh, which builds what this measures.
#   size:         stripped tarnwick.exe at most 300 KB, system DLLs only
#   first paint:  within 1.3 times a minimal Win32 window, in every run
#   status:       one refresh under 1 ms, with no package folder and with ten
#   Apply:        with instant scripts, within 1.2 times its two script starts;
#                 with its test messages, within 1.1 times the longer of the
#                 scripts' path and the messages'
#   .claude.json: the write script on 36 MB within 10 s
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/test

cmake/release.sh >/dev/null
cmake/release.sh build/release-again >/dev/null
echo "== tarnwick.exe (release)"
size=$(stat -c %s dist/tarnwick.exe)
echo "size, stripped: $size bytes = $((size / 1024)) KB (target: at most 300 KB = 307200 bytes)"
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

echo "== Apply under Wine, PowerShell replaced by a stand-in that ends at once"
powershell=wineprefix/drive_c/windows/system32/WindowsPowerShell/v1.0/powershell.exe
cmake/testbed.sh "$build" --helpers --virtual-display -- \
  sh -c "cp '$build/bench/instant_script.exe' '$build/$powershell' && wine '$build/bench/apply_bench.exe' --instant 2>/dev/null | tr -d '\r'"
echo "== Apply under Wine with PowerShell 7 and the fake gateway"
cmake/testbed.sh "$build" --helpers --virtual-display -- \
  sh -c "wine '$build/bench/apply_bench.exe' --real 2>/dev/null | tr -d '\r'"
echo "== Apply with its test messages, the fake gateway answering them after a fixed wait"
cmake/testbed.sh "$build" --helpers --virtual-display -- \
  sh -c "wine '$build/bench/apply_bench.exe' --proof 2>/dev/null | tr -d '\r'"
