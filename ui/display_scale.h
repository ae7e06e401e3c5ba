#pragma once
// Display scaling: the window is laid out for 96 DPI and every size is
// scaled by dpi / 96. The calls that newer Windows versions add are looked
// up at run time, so the program still starts where they are missing.
#include <windows.h>

inline constexpr UINT BaseDpi = 96;

inline int ScaleForDpi(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), BaseDpi); }

// Declares per-monitor awareness (v2, then v1), or system awareness where
// neither exists, so that Windows does not stretch the window as a bitmap.
void DeclareDpiAwareness();

// The DPI of the primary display, where the window is created.
UINT SystemDpi();
// The DPI of the display a window is on.
UINT WindowDpi(HWND window);
// A system metric (SM_CXICON and the like) at a DPI.
int SystemMetricForDpi(int metric, UINT dpi);
// The window rectangle around a client rectangle at a DPI.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, UINT dpi);
