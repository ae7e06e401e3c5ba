#pragma once
// Runs an embedded PowerShell script hidden and hands back its exit code.
#include "host/text_files.h"

#include <string_view>

inline constexpr wchar_t ScriptFileName[] = L"twk_script.ps1";
inline constexpr unsigned long ScriptWaitMs = 30000;
// GetExitCodeProcess's value for a process that is still running.
inline constexpr int ScriptStillRunning = 259;
inline constexpr int ScriptNotRun = -1;

// The script's exit code; ScriptStillRunning when it outlived the wait; 1
// when the code could not be read; ScriptNotRun when it could not be run.
// Values reach the script only through the inherited environment.
int RunScript(std::string_view script);

// A program in the system directory, by full path: a bare name would be
// searched for beside the executable first.
WString SystemProgramPath(const WString& relativePath);

// The command line RunScript starts PowerShell with.
WString ScriptCommandLine(const WString& scriptPath);

// Starts commandLine hidden with the inherited environment and waits up to
// waitMs for it. Fills exitCode (1 when unreadable) if it started.
bool RunHiddenProcess(const WString& commandLine, unsigned long waitMs, int& exitCode);
