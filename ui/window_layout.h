#pragma once
// Where everything stands: laid out for 96 DPI, scaled to the window's DPI.
#include "ui/window_state.h"

#include <windows.h>

inline constexpr int ClientWidth = 440;
inline constexpr int ClientHeight = 460;

// A size for 96 DPI at the state's DPI.
int Px(const MainWindowState& state, int value);
RECT Rect(const MainWindowState& state, int left, int top, int right, int bottom);
RECT Scaled(const MainWindowState& state, const RECT& design);

// The eight named rectangles of the state.
void StoreLayout(MainWindowState& state);

// Places of the child controls, for 96 DPI.
inline constexpr RECT KeyLabelRect{24, 104, 416, 122};
inline constexpr RECT KeyEditRect{30, 136, 410, 160};
// The status card's value and key line.
inline constexpr RECT StatusTextRect{52, 296, 402, 328};
// The painted texts that screen readers read through controls of their own.
inline constexpr RECT SubtitleRect{76, 48, 360, 70};
inline constexpr RECT VersionRect{24, 424, 80, 444};
inline constexpr RECT GatewayLineRect{94, 424, 416, 444};
// The right part of the status card's heading row.
inline constexpr RECT ManagedLabelRect{144, 274, 402, 292};
