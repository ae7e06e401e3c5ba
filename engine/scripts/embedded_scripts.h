#pragma once
// The PowerShell scripts, compiled in from the .ps1 files beside this header.
#include <string_view>

extern const std::string_view KeyCheckScript;
extern const std::string_view ClaudeCodeCommonScript;
extern const std::string_view ClaudeCodeWriteScript;
extern const std::string_view ClaudeCodeCleanScript;
