#pragma once
// Start-up: fonts, icons, the window class and window, the message loop.
#include <windows.h>

// Session-wide name that tells a second start the program already runs.
inline constexpr wchar_t SingleInstanceMutexName[] = L"Local\\TarnwickWindow";

// Creates the fonts and the icons in the window state, for
// the DPI of the display the window opens on.
void CreateGdiObjects();
// New fonts for the window state's DPI in place of the old ones.
void RecreateFonts();
void DeleteGdiObjects();
// Registers the class and creates the window; null when that fails.
HWND CreateMainWindow(HINSTANCE instance);
// One message of the loop: the dialog keys go to the window's controls;
// everything else is translated and dispatched.
void ProcessMessage(const MSG& message);
// Runs until the quit message.
int RunMessageLoop();
// With the program already running: brings its window forward and says so.
bool ShowRunningInstance();
// The whole program, as wWinMain runs it.
int RunTarnwick(HINSTANCE instance, int showCommand);
