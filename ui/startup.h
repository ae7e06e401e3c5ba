#pragma once
// Start-up: fonts, icons, the window class and window, the message loop.
#include <windows.h>

// Session-wide name that tells a second start the program already runs.
inline constexpr wchar_t SingleInstanceMutexName[] = L"Local\\TarnwickWindow";

// Registers the class and creates the window; null when that fails.
HWND CreateMainWindow(HINSTANCE instance);
// With the program already running: brings its window forward and says so.
bool ShowRunningInstance();
// The whole program, as wWinMain runs it.
int RunTarnwick(HINSTANCE instance, int showCommand);
