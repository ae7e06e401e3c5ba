#pragma once
// The main window's procedure: layout, owner-drawn painting, hit testing
// and the five actions.
#include "ui/window_state.h"

#include <windows.h>

inline constexpr wchar_t WindowClassName[] = L"TarnwickWnd";
inline constexpr wchar_t WindowTitle[] = L"Tarnwick";
inline constexpr int ClientWidth = 440;
inline constexpr int ClientHeight = 460;
inline constexpr int KeyEditId = 1001;
inline constexpr int ManagedLabelId = 1002;

namespace Palette {
inline constexpr COLORREF WindowBackground = RGB(10, 12, 20);
inline constexpr COLORREF HeaderBackground = RGB(18, 22, 36);
inline constexpr COLORREF Outline = RGB(46, 55, 84);
inline constexpr COLORREF Accent = RGB(77, 107, 254);
inline constexpr COLORREF AccentHover = RGB(104, 130, 255);
inline constexpr COLORREF AccentPressed = RGB(58, 86, 222);
inline constexpr COLORREF Surface = RGB(24, 29, 46);
inline constexpr COLORREF SurfaceHover = RGB(34, 41, 64);
inline constexpr COLORREF SurfacePressed = RGB(40, 48, 74);
inline constexpr COLORREF InputSurface = RGB(20, 25, 40);
inline constexpr COLORREF TextPrimary = RGB(242, 245, 252);
inline constexpr COLORREF TextSecondary = RGB(146, 156, 182);
inline constexpr COLORREF TextMuted = RGB(104, 114, 140);
inline constexpr COLORREF TextFooter = RGB(84, 94, 122);
inline constexpr COLORREF TextVersion = RGB(52, 60, 84);
inline constexpr COLORREF TextGateway = RGB(66, 76, 104);
inline constexpr COLORREF OkSurface = RGB(6, 40, 28);
inline constexpr COLORREF OkOutline = RGB(16, 90, 55);
inline constexpr COLORREF OkDot = RGB(16, 185, 129);
inline constexpr COLORREF LogoSurface = RGB(30, 40, 80);
inline constexpr COLORREF White = RGB(255, 255, 255);
// The status card's line on settings that decide instead of ours.
inline constexpr COLORREF TextWarning = RGB(250, 190, 80);
}  // namespace Palette

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Draws the whole client area from the window state onto any DC.
void PaintWindow(HDC dc, const RECT& client, const MainWindowState& state);
int HitTest(const MainWindowState& state, int x, int y);
// Runs the action of a clickable area; nothing while another one runs.
void RunAction(int id);
