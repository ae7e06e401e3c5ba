#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine.
set -euo pipefail
cd "$(dirname "$0")"
cmake/setup.sh

build=build/test
cmake/test_tools.sh "$build"
export TWK_CLAUDE="$PWD/$build/tools/claude"

# Tests point the build at a fake gateway on the loopback address.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-tests.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTWK_GATEWAY_BASE_URL=http://127.0.0.1:47613 --log-level=WARNING --no-warn-unused-cli >/dev/null
cmake/build.sh "$build"
start=$SECONDS
# A test that hangs fails on its own rather than holding up the whole run.
cmake/testbed.sh "$build" --helpers --virtual-display -- ctest --test-dir "$build" -j1 --timeout 900 --output-on-failure "$@"
# The benchmark prints how long the whole suite took.
[ $# -gt 0 ] || echo $((SECONDS - start)) > "$build/suite-seconds.txt"
