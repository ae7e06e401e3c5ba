#!/usr/bin/env bash
# Installs what is missing, builds tarnwick.exe and starts it under Wine.
# With no display it opens the window on a virtual one, saves a screenshot
# to build/app/screenshot.png and closes it again.
#   ./run.sh            build and run
#   ./run.sh --release  build the reproducible release into dist/ instead
set -euo pipefail
cd "$(dirname "$0")"
cmake/setup.sh

if [ "${1:-}" = "--release" ]; then
  exec cmake/release.sh
fi

build=build/app
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTWK_BUILD_TESTS=OFF --log-level=WARNING --no-warn-unused-cli >/dev/null
cmake/build.sh "$build"
echo "Built $build/tarnwick.exe"

if [ -n "${DISPLAY:-}" ]; then
  cmake/testbed.sh "$build" -- wine "$build/tarnwick.exe"
else
  cmake/testbed.sh "$build" -- cmake/screenshot.sh "$build/tarnwick.exe" "$build/screenshot.png"
  echo "No display: the window ran on a virtual one; screenshot in $build/screenshot.png"
fi
