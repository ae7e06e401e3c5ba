#include "ui/window_proc.h"

#include "engine/apply_workflow.h"
#include "engine/reset_workflow.h"
#include "host/desktop_launcher.h"
#include "ui/message_loop.h"
#include "ui/window_resources.h"
#include "ui/text_catalogue.h"
#include "ui/window_dialog.h"

#include <windowsx.h>

namespace {

// An action waits with the window alive, and a message that another program
// sends meanwhile reaches this procedure: it must not start a second one.
bool actionRunning = false;

void TrackLeave(HWND window) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    TrackMouseEvent(&track);
}

// The whole client area, and the controls on it, painted anew.
void InvalidateAll(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// Fonts and layout for dpi.
void AdoptDpi(UINT dpi) {
    if (dpi != g_state.dpi) {
        g_state.dpi = dpi;
        RecreateFonts();
    }
    StoreLayout(g_state);
}

// Hidden underlines and focus rings, unless Windows is set to show them
// always; the keyboard shows them, as in a dialog.
void InitialiseUiState() {
    BOOL cues = FALSE;
    SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0);
    g_state.hideAccelerators = !cues;
    g_state.hideFocus = !cues;
}

// Posted at creation: handled after the first paint, which UpdateWindow
// makes before the message loop runs.
constexpr UINT CreateControlsMessage = WM_APP + 1;

void OnCreate(HWND window) {
    g_state.mainHwnd = window;
    g_state.colours = SchemeFor(HighContrastOn());
    AdoptDpi(WindowDpi(window));
    CreateKeyField(window);
    RefreshStatus();
    InitialiseUiState();
    SetFocus(g_state.keyEdit);
    TrackLeave(window);
    PostMessageW(window, CreateControlsMessage, 0, 0);
}

void OnCreateControls(HWND window) {
    CreateControls(window);
    RefreshStatus();
}

void OnMouseMove(HWND window, int x, int y) {
    const int id = HitTest(g_state, x, y);
    if (id != g_state.hoverId) {
        g_state.hoverId = id;
        InvalidateAll(window);
    }
    TrackLeave(window);
    SetCursor(LoadCursorW(nullptr, id != HitId::None ? IDC_HAND : IDC_ARROW));
}

void OnButtonDown(HWND window, int x, int y) {
    g_state.pressedId = HitTest(g_state, x, y);
    if (g_state.pressedId == HitId::None) return;
    SetCapture(window);
    InvalidateAll(window);
}

void OnButtonUp(HWND window, int x, int y) {
    const int id = HitTest(g_state, x, y);
    const int was = g_state.pressedId;
    g_state.pressedId = HitId::None;
    ReleaseCapture();
    InvalidateAll(window);
    if (id != HitId::None && id == was) RunAction(id);
}

void OnMouseLeave(HWND window) {
    g_state.hoverId = HitId::None;
    g_state.pressedId = HitId::None;
    InvalidateAll(window);
}

// The words change; what is in the key field stays.
void ToggleLanguage() {
    g_state.UiLanguage ^= 1;
    WordStatus();
    ShowManagedLine();
    NameControls();
    InvalidateAll(g_state.mainHwnd);
}

void ToggleShowKey() {
    const bool wasShown = g_state.showKey;
    g_state.showKey = !wasShown;
    SendMessageW(g_state.keyEdit, EM_SETPASSWORDCHAR, wasShown ? KeyMaskCharacter : 0, 0);
    SendMessageW(g_state.showKeyBox, BM_SETCHECK, g_state.showKey ? BST_CHECKED : BST_UNCHECKED, 0);
    UpdateStatusText();
    InvalidateRect(g_state.keyEdit, nullptr, TRUE);
    InvalidateAll(g_state.mainHwnd);
}

// Moved to a display of another DPI: new fonts and layout, and the size
// and place that Windows suggests.
void OnDpiChanged(HWND window, UINT dpi, const RECT& suggested) {
    const bool changed = dpi != g_state.dpi;
    AdoptDpi(dpi);
    // Scaled from another size, the logo and the frame's icons would blur.
    if (changed) ReloadIcons(window);
    PlaceControls();
    SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateAll(window);
}

// A control took or lost the focus: it is remembered, and a field or the
// check box shows its focused look.
void OnFocusNote(HWND window, int controlId, int code) {
    const bool taken = code == EN_SETFOCUS || code == BN_SETFOCUS;
    if (!taken && code != EN_KILLFOCUS && code != BN_KILLFOCUS) return;
    // The busy step moves the focus for the user; it goes back after.
    if (taken && g_state.busy == BusyStep::None) g_state.focusedControl = GetDlgItem(window, controlId);
    if (controlId == KeyEditId) g_state.keyFieldFocused = taken;
    if (controlId == ShowKeyBoxId) g_state.showKeyFocused = taken;
    InvalidateAll(window);
}

// What a dialog does for WM_NEXTDLGCTL, which the access key of a label
// sends: the focus to the given control, or to the next or previous one.
void MoveFocus(HWND window, WPARAM wParam, LPARAM lParam) {
    HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(window, GetFocus(), wParam != 0);
    if (target) SetFocus(target);
}

// Enter on the bare window applies; one sent while an action runs is not
// the stop control's and stops nothing.
void OnKeyDown(WPARAM key) {
    if (key == VK_RETURN && !actionRunning) RunAction(HitId::Apply);
}

// A close asked for while an action runs waits for it to finish and for
// its answer to be read: closing mid-action would leave the answer unseen.
void OnClose(HWND window) {
    if (actionRunning) {
        g_state.closeRequested = true;
        return;
    }
    DestroyWindow(window);
}

void OnCommand(HWND window, int controlId, int code) {
    if (controlId == IDCANCEL) {
        // Esc stops a wait that may be stopped, and otherwise closes the
        // window, as Cancel closes a dialog.
        if (MayStopWaiting(g_state.busy)) return RequestStopWaiting();
        OnClose(window);
        return;
    }
    if (code == BN_CLICKED && HitIdOfControl(controlId) != HitId::None) {
        RunAction(HitIdOfControl(controlId));
        return;
    }
    OnFocusNote(window, controlId, code);
}

// Apply stays the default whatever has the focus; a focused button takes
// Enter before the dialog keys ask for the default.
LRESULT DefaultButton() { return MAKELRESULT(ApplyButtonId, DC_HASDEFID); }

// As a dialog does: the focus goes back where it was when the window
// comes back, and never rests on the window itself.
LRESULT OnActivate(WPARAM wParam) {
    if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) RestoreFocus();
    return 0;
}

// Windows says to show or hide underlines or focus rings.
LRESULT OnUpdateUiState(HWND window, WPARAM wParam, LPARAM lParam) {
    const WORD action = LOWORD(wParam);
    const WORD flags = HIWORD(wParam);
    if (action == UIS_SET || action == UIS_CLEAR) {
        if (flags & UISF_HIDEACCEL) g_state.hideAccelerators = action == UIS_SET;
        if (flags & UISF_HIDEFOCUS) g_state.hideFocus = action == UIS_SET;
        InvalidateAll(window);
    }
    return DefWindowProcW(window, WM_UPDATEUISTATE, wParam, lParam);
}

// An action starts waiting, moves on, or tells its answer.
void ShowBusy() {
    ShowBusyStep();
    const wchar_t* cursor = IDC_ARROW;
    if (g_state.busy != BusyStep::None) cursor = MayStopWaiting(g_state.busy) ? IDC_APPSTARTING : IDC_WAIT;
    SetCursor(LoadCursorW(nullptr, cursor));
}

void OnStateChanged(HWND window, WPARAM changes) {
    if (changes & KeyFieldCleared) ClearKeyField();
    if (changes & StatusChanged) {
        FillKeyField();
        ShowManagedLine();
    }
    // The text first: the control that takes the focus is read as it is then.
    UpdateStatusText();
    if (changes & BusyChanged) ShowBusy();
    InvalidateAll(window);
    // Painted now: a wait follows, and the busy state must be seen.
    if (changes & BusyChanged) UpdateWindow(window);
}

// Shutting down mid-action would leave the answer unsaid: ask Windows to wait.
LRESULT OnQueryEndSession(HWND window) {
    if (!actionRunning) return TRUE;
    ShutdownBlockReasonCreate(window, BusyText(g_state.busy));
    return FALSE;
}

void OnDrawItem(const DRAWITEMSTRUCT& item) { DrawOwnerButton(item, HitIdOfControl(static_cast<int>(item.CtlID))); }

// High contrast switched on or off, or the system colours changed.
void OnColoursChanged(HWND window) {
    g_state.colours = SchemeFor(HighContrastOn());
    InvalidateAll(window);
}

}  // namespace

namespace {

WString KeyFieldText() {
    const int length = GetWindowTextLengthW(g_state.keyEdit);
    WString text(length + 1, L'\0');
    text.resize(GetWindowTextW(g_state.keyEdit, text.data(), length + 1));
    return text;
}

// Apply and Reset wait; what was typed or clicked meanwhile is dropped, not
// run after them.
void RunWaitingAction(int id) {
    if (id == HitId::Apply) RunApply(WindowDialog(), KeyFieldText());
    if (id == HitId::Reset) RunReset(WindowDialog());
    SetBusyStep(BusyStep::None);
    DropQueuedInput();
    ShutdownBlockReasonDestroy(g_state.mainHwnd);
}

void OpenClaudeDesktop() {
    if (!LaunchDesktop()) ShowBox(UiText("no_claude"), UiText("fail"), MB_OK | MB_ICONWARNING);
}

}  // namespace

void RunAction(int id) {
    // Apply, while it waits for the gateway, is the button that stops it.
    if (actionRunning) {
        if (id == HitId::Apply) RequestStopWaiting();
        return;
    }
    actionRunning = true;
    switch (id) {
        case HitId::Apply:
        case HitId::Reset: RunWaitingAction(id); break;
        case HitId::Language: ToggleLanguage(); break;
        case HitId::ShowKey: ToggleShowKey(); break;
        case HitId::OpenClaude: OpenClaudeDesktop(); break;
        default: break;
    }
    actionRunning = false;
    if (g_state.closeRequested) DestroyWindow(g_state.mainHwnd);
}

int HitTest(const MainWindowState& state, int x, int y) {
    const POINT point{x, y};
    const std::pair<const RECT*, int> areas[] = {
        {&state.languageRect, HitId::Language}, {&state.applyRect, HitId::Apply}, {&state.resetRect, HitId::Reset},
        {&state.openRect, HitId::OpenClaude},   {&state.showKeyRect, HitId::ShowKey},
    };
    for (const auto& [rect, id] : areas) {
        if (PtInRect(rect, point)) return id;
    }
    return HitId::None;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: OnCreate(window); return 0;
        case WM_CLOSE: OnClose(window); return 0;
        case WM_DESTROY:
            ForgetControls();
            PostQuitMessage(0);
            return 0;
        case WM_QUERYENDSESSION: return OnQueryEndSession(window);
        case StateChangedMessage: OnStateChanged(window, wParam); return 0;
        case CreateControlsMessage: OnCreateControls(window); return 0;
        case WM_PAINT: OnPaint(window); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_KEYDOWN: OnKeyDown(wParam); return 0;
        case WM_CTLCOLOREDIT: return EditColours(reinterpret_cast<HDC>(wParam));
        case WM_CTLCOLORSTATIC: return StaticColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_DRAWITEM: OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
        case WM_COMMAND: OnCommand(window, LOWORD(wParam), HIWORD(wParam)); return 0;
        case DM_GETDEFID: return DefaultButton();
        case WM_NEXTDLGCTL: MoveFocus(window, wParam, lParam); return 0;
        case WM_ACTIVATE: return OnActivate(wParam);
        case WM_SETFOCUS: RestoreFocus(); return 0;
        case WM_UPDATEUISTATE: return OnUpdateUiState(window, wParam, lParam);
        case WM_SYSCOLORCHANGE:
        case WM_SETTINGCHANGE: OnColoursChanged(window); return DefWindowProcW(window, message, wParam, lParam);
        case WM_MOUSEMOVE: OnMouseMove(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
        case WM_LBUTTONDOWN: OnButtonDown(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
        case WM_LBUTTONUP: OnButtonUp(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
        case WM_MOUSELEAVE: OnMouseLeave(window); return 0;
        case WM_DPICHANGED: OnDpiChanged(window, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam)); return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}
