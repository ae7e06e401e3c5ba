#!/usr/bin/env bash
# Installs the outside program the tests run into BUILD_DIR/tools, quietly
# when it is already there: Claude Code (npm @anthropic-ai/claude-code,
# pinned), the real client that reads the settings Apply writes.
#   cmake/test_tools.sh BUILD_DIR
set -euo pipefail
mkdir -p "$1/tools"
tools="$(cd "$1/tools" && pwd)"

claude_version=2.1.328
claude="$tools/claude-code/node_modules/@anthropic-ai/claude-code-linux-x64/claude"
if [ ! -x "$claude" ]; then
  command -v npm >/dev/null || { echo "test_tools: npm is needed for Claude Code" >&2; exit 1; }
  echo "Installing Claude Code $claude_version into $tools/claude-code ..."
  npm install --silent --no-fund --no-audit --prefix "$tools/claude-code" "@anthropic-ai/claude-code@$claude_version" >/dev/null
fi
[ -x "$claude" ] || { echo "test_tools: Claude Code did not install its Linux program" >&2; exit 1; }
ln -sf "$claude" "$tools/claude"
