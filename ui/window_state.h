#pragma once
// The one record the window, the actions and the status refresh share. Read
// and written on the window's thread only.
#include "engine/user_dialog.h"
#include "host/text_files.h"
#include "ui/colour_scheme.h"
#include "ui/display_scale.h"

#include <windows.h>

// U+25CF BLACK CIRCLE masks the key field.
inline constexpr wchar_t KeyMaskCharacter = 0x25CF;

enum HitId : int { None = 0, Apply = 1, Reset = 2, Language = 3, ShowKey = 4, OpenClaude = 5 };

inline constexpr wchar_t KeyLinePrefix[] = L"Key: ";
// A key shorter than this is masked whole; a longer one shows its first six
// and last four characters, at most a third of it.
inline constexpr size_t MaskedKeyMinimum = 30;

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
    // The painted texts, as a screen reader reads them: the subtitle, the
    // footer, the version and the gateway line.
    HWND subtitleLabel = nullptr;
    HWND footerLabel = nullptr;
    HWND versionLabel = nullptr;
    HWND gatewayLabel = nullptr;
    // The status card's text as a screen reader reads it, and that text.
    HWND statusLabel = nullptr;
    WString statusLabelText;
    // The managed line's text as the control shows it; empty while hidden.
    WString managedLineText;
    // The control that the user last gave the focus; it gets it back when
    // the window does, and when an action ends, as in a dialog.
    HWND focusedControl = nullptr;
    bool keyFieldFocused = false;
    bool showKeyFocused = false;
    // The status holds the focus while an action writes.
    bool statusFocused = false;
    // Windows' "hide underlines until Alt" and "hide focus until keyboard use".
    bool hideAccelerators = true;
    bool hideFocus = true;
    ColourScheme colours = SchemeFor(false);
    BYTE UiLanguage = 1;  // 1 = Vietnamese, anything else = English
    bool showKey = false;
    // What the machine holds, as last read; the window puts its key into an
    // empty key field when it was read anew.
    MachineStatus machine;
    // The status card's words for it, in the current language.
    bool configured = false;
    WString statusText;
    WString keyLine;
    // The status card's line on settings that decide instead of ours.
    WString managedLine;
    // What Apply or Reset is doing, from its start until its answer; the
    // status area says it, and only what can stop a wait takes input.
    BusyStep busy = BusyStep::None;
    // A close asked for while an action ran: the window closes once the
    // action is done and its answer has been read.
    bool closeRequested = false;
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

// The actions and the status refresh change the state; this tells the
// window, which alone touches its controls, what to show anew.
enum StateChange : WPARAM {
    StatusChanged = 1,
    // The key field is emptied and masked again.
    KeyFieldCleared = 2,
    BusyChanged = 4,
};
inline constexpr UINT StateChangedMessage = WM_APP + 2;
void ShowStateChange(WPARAM changes);
// Sets the busy step and tells the window.
void SetBusyStep(BusyStep step);

// The key as the status card shows it while the key field is masked: the
// first 6 and last 4 characters around six bullets when those ten are at
// most a third of the key, else the bullets alone.
WString MaskedKey(const WString& key);
// The status card's key line: masked unless the key is shown.
WString ShownKeyLine(const WString& keyLine, bool showKey);
