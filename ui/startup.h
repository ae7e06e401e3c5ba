#pragma once
// Start-up: fonts, icons, the window class and window, the message loop.
#include <windows.h>

// Creates the fonts, the edit brush and the icons in the window state, for
// the DPI of the display the window opens on.
void CreateGdiObjects();
// New fonts for the window state's DPI in place of the old ones.
void RecreateFonts();
void DeleteGdiObjects();
// Registers the class and creates the window; null when that fails.
HWND CreateMainWindow(HINSTANCE instance);
// One message of the loop: Enter in the key field means Apply and goes no
// further; everything else is translated and dispatched.
void ProcessMessage(const MSG& message);
// Runs until the quit message.
int RunMessageLoop();
// The whole program, as wWinMain runs it.
int RunTarnwick(HINSTANCE instance, int showCommand);
