#!/usr/bin/env bash
# Builds a configured build folder; prints only warnings and errors.
set -uo pipefail
log="$1/build.log"
if ! cmake --build "$1" -j"$(nproc)" >"$log" 2>&1; then
  cat "$log" >&2
  echo "The build failed." >&2
  exit 1
fi
grep -i -A3 'warning' "$log" >&2 || true
