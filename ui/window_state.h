#pragma once
// The one record the window, the actions and the status refresh share. Read
// and written on the window's thread only.
#include "host/text_files.h"
#include "ui/colour_scheme.h"
#include "ui/display_scale.h"

#include <windows.h>

// U+25CF BLACK CIRCLE masks the key field.
inline constexpr wchar_t KeyMaskCharacter = 0x25CF;

enum HitId : int { None = 0, Apply = 1, Reset = 2, Language = 3, ShowKey = 4, OpenClaude = 5 };

struct MainWindowState {
    HWND mainHwnd = nullptr;
    HWND keyEdit = nullptr;
    // The status card's line on settings that decide instead of ours; a
    // real text control, so that a screen reader reads it. Hidden while
    // there is nothing to say.
    HWND managedLabel = nullptr;
    // Real controls for the keyboard and screen readers, in Tab order. The
    // window paints them all; the buttons repaint their own part, with the
    // focus ring, when Windows asks them to draw.
    HWND keyLabel = nullptr;
    HWND showKeyBox = nullptr;
    HWND applyButton = nullptr;
    HWND resetButton = nullptr;
    HWND openButton = nullptr;
    HWND languageButton = nullptr;
    // The status card's text as a screen reader reads it, and that text.
    HWND statusLabel = nullptr;
    WString statusLabelText;
    // The managed line's text; empty while it is hidden.
    WString managedLineText;
    // The control that last took the focus; it gets it back when the window
    // does, as in a dialog.
    HWND focusedControl = nullptr;
    bool keyFieldFocused = false;
    bool showKeyFocused = false;
    // Windows' "hide underlines until Alt" and "hide focus until keyboard use".
    bool hideAccelerators = true;
    bool hideFocus = true;
    ColourScheme colours = SchemeFor(false);
    BYTE UiLanguage = 1;  // 1 = Vietnamese, anything else = English
    bool showKey = false;
    bool configured = false;
    WString statusText;
    WString keyLine;
    int hoverId = None;
    int pressedId = None;
    // The DPI that the fonts and the layout rectangles are made for.
    UINT dpi = BaseDpi;

    RECT headerRect{};
    RECT languageRect{};
    RECT showKeyRect{};
    RECT applyRect{};
    RECT resetRect{};
    RECT openRect{};
    RECT statusCard{};
    RECT footerRect{};

    HFONT BodyFont = nullptr;
    HFONT SmallFont = nullptr;
    HFONT TitleFont = nullptr;
    HFONT ButtonFont = nullptr;
    HFONT KeyFont = nullptr;
    HFONT LogoFont = nullptr;

    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    HICON logoIcon = nullptr;
};

extern MainWindowState g_state;
