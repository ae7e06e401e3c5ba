#!/usr/bin/env bash
# Installs the outside programs the tests run into BUILD_DIR/tools, quietly
# when they are already there:
#   PowerShell 7.6.10 (the .NET tool), with pwsh-inprocess, which runs it in
#   the process that starts it, so that it dies with that process;
#   Claude Code (npm @anthropic-ai/claude-code, pinned), the real client that
#   reads the settings the scripts write.
#   cmake/test_tools.sh BUILD_DIR
set -euo pipefail
mkdir -p "$1/tools"
tools="$(cd "$1/tools" && pwd)"

if [ ! -x "$tools/pwsh" ]; then
  command -v dotnet >/dev/null || { echo "test_tools: the .NET SDK (dotnet) is needed for PowerShell 7" >&2; exit 1; }
  echo "Installing PowerShell 7.6.10 into $tools ..."
  dotnet tool install --tool-path "$tools" PowerShell --version 7.6.10 >/dev/null
fi
if [ ! -x "$tools/pwsh-inprocess" ]; then
  # The tool's own pwsh starts dotnet as a child of its own, which a killed
  # parent would leave running.
  dll=$(find "$tools/.store/powershell" -path '*/unix/pwsh.dll' | head -n 1)
  [ -n "$dll" ] || { echo "test_tools: pwsh.dll not found in $tools" >&2; exit 1; }
  printf '#!/bin/sh\nexec dotnet "%s" "$@"\n' "$dll" > "$tools/pwsh-inprocess"
  chmod +x "$tools/pwsh-inprocess"
fi

claude_version=2.1.328
claude="$tools/claude-code/node_modules/@anthropic-ai/claude-code-linux-x64/claude"
if [ ! -x "$claude" ]; then
  command -v npm >/dev/null || { echo "test_tools: npm is needed for Claude Code" >&2; exit 1; }
  echo "Installing Claude Code $claude_version into $tools/claude-code ..."
  npm install --silent --no-fund --no-audit --prefix "$tools/claude-code" "@anthropic-ai/claude-code@$claude_version" >/dev/null
fi
[ -x "$claude" ] || { echo "test_tools: Claude Code did not install its Linux program" >&2; exit 1; }
ln -sf "$claude" "$tools/claude"
