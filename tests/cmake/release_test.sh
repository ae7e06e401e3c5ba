#!/bin/sh
# The release as it ships: built with the program's own toolchain and
# optimised across its files, it carries the real gateway origin even when
# its build folder's cache holds the tests' loopback address, imports only
# the system's known DLLs, and starts and shows its window.
#   release_test.sh BUILD_DIR
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1/release-origin
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DTWK_BUILD_TESTS=OFF \
  -DTWK_GATEWAY_BASE_URL=http://127.0.0.1:47613 --log-level=WARNING --no-warn-unused-cli >/dev/null
"$root/cmake/release.sh" "$build" "$build/dist" >/dev/null
# The origin stands in the program as UTF-8; a wide copy would be UTF-16.
if x86_64-w64-mingw32-strings -a "$build/dist/tarnwick.exe" | grep -q '127\.0\.0\.1' ||
   x86_64-w64-mingw32-strings -a -el "$build/dist/tarnwick.exe" | grep -q '127\.0\.0\.1'; then
  echo "the release holds the loopback address" >&2
  exit 1
fi
x86_64-w64-mingw32-strings -a "$build/dist/tarnwick.exe" | grep -q '^https://gateway\.velmora\.ai$' || {
  echo "the release does not hold https://gateway.velmora.ai" >&2
  exit 1
}
echo "release origin: https://gateway.velmora.ai"

imports=$(x86_64-w64-mingw32-objdump -p "$build/dist/tarnwick.exe" | awk '/DLL Name/{print $3}' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
if [ "$imports" != "ADVAPI32.DLL GDI32.DLL KERNEL32.DLL MSVCRT.DLL SHELL32.DLL USER32.DLL " ]; then
  echo "the release imports $imports" >&2
  exit 1
fi

# Its output goes to a file and it never outlives the script: a process left
# holding the test runner's pipe would keep the runner waiting for ever.
wine "$build/dist/tarnwick.exe" >"$build/run.log" 2>&1 </dev/null &
started=$!
trap 'kill "$started" 2>/dev/null || true' EXIT
# A window is found by name before it is mapped; focus needs it viewable.
closed=0
for _ in $(seq 50); do
  window=$(xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null | head -n 1) || true
  if [ -n "$window" ] && xdotool windowfocus "$window" key Escape 2>/dev/null; then
    closed=1
    break
  fi
  sleep 0.2
done
if [ "$closed" -eq 0 ]; then
  echo "the release showed no window" >&2
  exit 1
fi
for _ in $(seq 50); do
  kill -0 "$started" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$started" 2>/dev/null; then
  echo "the release did not close on Esc" >&2
  exit 1
fi
echo "release: starts, shows its window and closes"
