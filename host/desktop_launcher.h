#pragma once
// Finds the installed Claude Desktop, tells its processes from others of the
// same name, and starts it through the shell.
#include "host/handles.h"
#include "host/text_files.h"

#include <windows.h>

#include <vector>

// Plain code-unit order; a longer path beats its own prefix.
bool IsGreaterPath(const WString& candidate, const WString& choice);

// Whether the app-* folder candidate holds a newer version than choice: the
// numbers after "app-" compare part by part as numbers, a name that is no
// version loses to one that is, and two such names go by text order.
bool IsNewerAppFolder(const WString& candidate, const WString& choice);

// The executable the search would start; empty when none exists.
WString FindDesktopExe();
WString FindPackagedDesktopExe(const WString& pattern, const WString& localAppData);

// Whether a process image is Claude Desktop rather than another claude.exe,
// such as Claude Code's command-line client.
bool IsClaudeDesktopImage(const WString& image);

// Handles of the running Claude Desktop processes, open for ending them and
// waiting on them; a process whose image path cannot be read is not among
// them.
std::vector<KernelHandle> FindClaudeDesktopProcesses();

// The Open Claude action, and the start after an Apply: true when the shell
// reports that it started something.
bool LaunchDesktop();
