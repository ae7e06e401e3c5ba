#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine.
set -euo pipefail
cd "$(dirname "$0")"
cmake/setup.sh

build=build/test
tools="$PWD/$build/tools"
if [ ! -x "$tools/pwsh" ]; then
  command -v dotnet >/dev/null || { echo "test.sh: the .NET SDK (dotnet) is needed for PowerShell 7" >&2; exit 1; }
  echo "Installing PowerShell 7.6.10 into $tools ..."
  dotnet tool install --tool-path "$tools" PowerShell --version 7.6.10 >/dev/null
fi
export TWK_PWSH="$tools/pwsh"

# Tests point the build at a fake gateway on the loopback address.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTWK_GATEWAY_BASE_URL=http://127.0.0.1:47613 --log-level=WARNING --no-warn-unused-cli >/dev/null
cmake/build.sh "$build"
cmake/testbed.sh "$build" --helpers --virtual-display -- ctest --test-dir "$build" -j1 --output-on-failure "$@"
