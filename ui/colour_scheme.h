#pragma once
// The colours the window paints with: the palette, or the system's colours
// while Windows' high-contrast setting is on.
#include <windows.h>

namespace Palette {
inline constexpr COLORREF WindowBackground = RGB(10, 12, 20);
inline constexpr COLORREF HeaderBackground = RGB(18, 22, 36);
inline constexpr COLORREF Outline = RGB(46, 55, 84);
// The edge of what takes input (the key field, the check box, the buttons):
// 3:1 at least against everything around it, as controls need.
inline constexpr COLORREF ControlOutline = RGB(87, 104, 158);
// White reads at 4.5:1 at least on each of the three.
inline constexpr COLORREF Accent = RGB(69, 101, 254);
inline constexpr COLORREF AccentHover = RGB(56, 88, 236);
inline constexpr COLORREF AccentPressed = RGB(46, 72, 200);
inline constexpr COLORREF Surface = RGB(24, 29, 46);
inline constexpr COLORREF SurfaceHover = RGB(34, 41, 64);
inline constexpr COLORREF SurfacePressed = RGB(40, 48, 74);
inline constexpr COLORREF InputSurface = RGB(20, 25, 40);
inline constexpr COLORREF TextPrimary = RGB(242, 245, 252);
inline constexpr COLORREF TextSecondary = RGB(146, 156, 182);
// The four below are the lightest of their hue that reads at 4.5:1 on every
// background they stand on (WCAG AA for text).
inline constexpr COLORREF TextMuted = RGB(128, 137, 160);
inline constexpr COLORREF TextFooter = RGB(109, 121, 154);
inline constexpr COLORREF TextVersion = RGB(107, 121, 163);
inline constexpr COLORREF TextGateway = RGB(106, 121, 161);
inline constexpr COLORREF OkSurface = RGB(6, 40, 28);
inline constexpr COLORREF OkOutline = RGB(16, 90, 55);
inline constexpr COLORREF OkDot = RGB(16, 185, 129);
inline constexpr COLORREF LogoSurface = RGB(30, 40, 80);
inline constexpr COLORREF White = RGB(255, 255, 255);
// The status card's line on settings that decide instead of ours.
inline constexpr COLORREF TextWarning = RGB(250, 190, 80);
// What takes no input while an action runs: dimmer than every text that
// must be read, so that it is seen to be out of use.
inline constexpr COLORREF DisabledText = RGB(78, 86, 110);
// The focus ring of a button and the outline of the key field with focus.
inline constexpr COLORREF Focus = RGB(242, 245, 252);
}  // namespace Palette

struct ColourScheme {
    COLORREF windowBackground, headerBackground, outline, controlOutline;
    COLORREF accent, accentHover, accentPressed, onAccent;
    // Secondary buttons and the language button, and their text.
    COLORREF buttonFace, buttonHover, buttonPressed, buttonText;
    // The status card and the check box.
    COLORREF surface, inputSurface;
    COLORREF textPrimary, textSecondary, textMuted, textFooter, textVersion, textGateway, textWarning;
    COLORREF okSurface, okOutline, okDot, logoSurface, focus;
    // The focus ring on the accent; the text of what takes no input now.
    COLORREF focusOnAccent, disabledText;
};

// The palette, or with highContrast the system colours (window, window
// text, button face and text, highlight, and grey text only for what takes
// no input) in its place.
ColourScheme SchemeFor(bool highContrast);
// Whether Windows' high-contrast setting is on.
bool HighContrastOn();
