#pragma once
// Finds the installed Claude Desktop and starts it through the shell.
#include "host/text_files.h"

#include <windows.h>
// windows.h maps OpenDesktop to the window-station call OpenDesktopW.
#undef OpenDesktop

// Plain code-unit order; a longer path beats its own prefix.
bool IsGreaterPath(const WString& candidate, const WString& choice);

// The executable the search would start; empty when none exists.
WString FindDesktopExe();
WString FindPackagedDesktopExe(const WString& pattern, const WString& localAppData);

// True when the shell reports that it started something.
bool LaunchDesktop();

// The Open Claude action: warns when nothing could be started.
void OpenDesktop();
