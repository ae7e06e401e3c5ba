#!/usr/bin/env bash
# Takes the README's screenshots of the real window on a virtual display:
# docs/tarnwick-vi.png (as it starts), docs/tarnwick-en.png (after a click on
# the language button) and docs/tarnwick-vi-150.png (at 150 %).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/app
./run.sh >/dev/null
cmake/testbed.sh "$build" --virtual-display -- cmake/screenshot.sh "$build/tarnwick.exe" docs/tarnwick-vi.png
cmake/testbed.sh "$build" --virtual-display -- cmake/screenshot.sh "$build/tarnwick.exe" docs/tarnwick-en.png \
  "mousemove --window WINDOW 390 40 click 1" "mousemove --window WINDOW 300 440"
cmake/testbed.sh "$build" --virtual-display -- tests/ui/run_at_dpi.sh 144 \
  "$PWD/cmake/screenshot.sh" "$build/tarnwick.exe" docs/tarnwick-vi-150.png
echo "Wrote docs/tarnwick-vi.png, docs/tarnwick-en.png and docs/tarnwick-vi-150.png"
