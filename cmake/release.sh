#!/usr/bin/env bash
# Builds the release: a stripped, reproducible tarnwick.exe in dist/ with its
# SHA-256 beside it.
#   cmake/release.sh [BUILD_DIR [DIST_DIR]]   (default build/release, dist)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
dist=${2:-dist}
# Named here, not taken from the cache: a build folder that once held the
# tests' loopback address must never ship it.
gateway=https://gateway.velmora.ai
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTWK_GATEWAY_BASE_URL="$gateway" -DTWK_BUILD_TESTS=OFF -DTWK_RELEASE=ON --log-level=WARNING --no-warn-unused-cli >/dev/null
cmake/build.sh "$build"
mkdir -p "$dist"
cp "$build/tarnwick.exe" "$dist/tarnwick.exe"
(cd "$dist" && sha256sum tarnwick.exe > tarnwick.exe.sha256)
echo "Release: $dist/tarnwick.exe ($(stat -c %s "$dist/tarnwick.exe") bytes)"
cat "$dist/tarnwick.exe.sha256"
