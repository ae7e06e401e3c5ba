#pragma once
// The main window's procedure: every message to a handler of its own.
#include "ui/colour_scheme.h"
#include "ui/window_controls.h"
#include "ui/window_layout.h"
#include "ui/window_paint.h"
#include "ui/window_state.h"

#include <windows.h>

inline constexpr wchar_t WindowClassName[] = L"TarnwickWnd";
inline constexpr wchar_t WindowTitle[] = L"Tarnwick";

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

int HitTest(const MainWindowState& state, int x, int y);
// Runs the action of a clickable area; nothing while another one runs.
void RunAction(int id);
