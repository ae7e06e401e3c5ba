#pragma once
// Runs an embedded PowerShell script hidden and hands back its exit code.
#include "host/text_files.h"

#include <windows.h>

#include <initializer_list>
#include <string_view>

inline constexpr unsigned long ScriptWaitMs = 30000;
// GetExitCodeProcess's value for a process that is still running.
inline constexpr int ScriptStillRunning = 259;
inline constexpr int ScriptNotRun = -1;
// The user stopped the wait; the script was ended.
inline constexpr int ScriptStopped = -2;

// A wait that the user may end. While it lasts, the window's input is
// handed to deliver, so that the one control that stops it can be used;
// the window sets stopEvent. Both empty: the wait cannot be stopped.
struct WaitStop {
    HANDLE stopEvent = nullptr;
    void (*deliver)(const MSG& message) = nullptr;
};

// A value handed to a script through the environment.
struct ScriptVariable {
    const wchar_t* name;
    WString value;
};

// The script's exit code; ScriptStillRunning when it outlived the wait;
// ScriptStopped when the user ended the wait first; 1 when the code could
// not be read; ScriptNotRun when it could not be run.
// The variables are in this process's environment only while the script
// runs, so that nothing started later inherits them.
int RunScript(std::string_view script, std::initializer_list<ScriptVariable> variables = {},
              const WaitStop& stop = {});

// A program in the system directory, by full path: a bare name would be
// searched for beside the executable first.
WString SystemProgramPath(const WString& relativePath);

// The command line RunScript starts PowerShell with.
WString ScriptCommandLine(const WString& scriptPath);

// Waits up to waitMs for handle to be signalled (with no handle, the whole
// time) while the window stays alive: paint messages and messages that
// other threads send are handled, input stays queued and no action runs.
// A quit message ends the wait, and is put back. With a stop, the window's
// input is delivered too, and the stop event ends the wait: then false.
bool WaitResponsively(HANDLE handle, unsigned long waitMs, const WaitStop& stop = {});
