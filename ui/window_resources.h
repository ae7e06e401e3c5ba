#pragma once
// The window's fonts and icons, for the DPI of the display it stands on.
#include <windows.h>

// Creates the fonts and the icons in the window state, for the DPI of the
// display the window opens on.
void CreateGdiObjects();
// New fonts for the window state's DPI in place of the old ones.
void RecreateFonts();
// Icons drawn for the window state's DPI in place of the old ones, for the
// window, its class and the logo it paints.
void ReloadIcons(HWND window);
void DeleteGdiObjects();
