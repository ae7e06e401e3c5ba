#!/bin/sh
# The release carries the real gateway origin even when its build folder's
# cache holds the tests' loopback address.
#   release_origin_test.sh BUILD_DIR
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1/release-origin
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DTWK_BUILD_TESTS=OFF \
  -DTWK_GATEWAY_BASE_URL=http://127.0.0.1:47613 --log-level=WARNING --no-warn-unused-cli >/dev/null
"$root/cmake/release.sh" "$build" "$build/dist" >/dev/null
# The origin stands in the program as UTF-8 (documents) and UTF-16 (texts).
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
