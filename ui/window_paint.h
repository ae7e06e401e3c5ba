#pragma once
// Painting: the whole window from the window state onto any DC, and the
// frames around it.
#include "ui/window_state.h"

#include <windows.h>

// Draws the whole client area from the window state.
void PaintWindow(HDC dc, const RECT& client, const MainWindowState& state);
// WM_PAINT: PaintWindow through one off-screen bitmap.
void OnPaint(HWND window);
// WM_DRAWITEM for the button of area id (HitId): the window's picture at
// the button's place, pressed while the keyboard holds it down, and the
// focus ring.
void DrawOwnerButton(const DRAWITEMSTRUCT& item, int id);
// The window's picture at a child control's place, onto the control's DC.
void PaintControlArea(HDC dc, HWND control);
// WM_CTLCOLOREDIT and WM_CTLCOLORSTATIC.
LRESULT EditColours(HDC dc);
LRESULT ManagedLineColours(HDC dc);
// WM_CTLCOLORSTATIC: the managed line, or the key field while disabled.
LRESULT StaticColours(HDC dc, HWND control);
