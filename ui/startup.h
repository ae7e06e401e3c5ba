#pragma once
// Start-up: fonts, icons, the window class and window, the message loop.
#include <windows.h>

// Creates the fonts, the edit brush and the icons in the window state.
void CreateGdiObjects();
void DeleteGdiObjects();
// Registers the class and creates the window; null when that fails.
HWND CreateMainWindow(HINSTANCE instance);
// Runs until the quit message; Enter in the key field means Apply.
int RunMessageLoop();
// The whole program, as wWinMain runs it.
int RunTarnwick(HINSTANCE instance, int showCommand);
