#pragma once
// The one record the window, the actions and the status refresh share. Read
// and written on the window's thread only.
#include "host/text_files.h"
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
    HBRUSH editBrush = nullptr;

    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    HICON logoIcon = nullptr;
};

extern MainWindowState g_state;
