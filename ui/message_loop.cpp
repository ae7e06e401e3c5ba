#include "ui/message_loop.h"

#include "ui/window_state.h"

#include <utility>

namespace {

void InvalidateWindow() { InvalidateRect(g_state.mainHwnd, nullptr, FALSE); }

// As Windows does in a dialog: Alt shows the access keys, and the keys
// that move the focus, an access key among them, show the focus ring too.
void NoteKeyboardUse(const MSG& message) {
    if (message.message == WM_SYSKEYDOWN) ShowKeyboardCues(false);
    if (message.message == WM_SYSCHAR) ShowKeyboardCues(true);
    if (message.message != WM_KEYDOWN) return;
    switch (message.wParam) {
        case VK_TAB:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: ShowKeyboardCues(true); break;
        default: break;
    }
}

// Enter presses the focused button, as in a dialog. The window draws its
// buttons, and the dialog keys would press the default one, Apply, instead.
bool PressFocusedButton(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) return false;
    HWND focus = GetFocus();
    for (HWND button : {g_state.resetButton, g_state.openButton, g_state.languageButton}) {
        if (!focus || focus != button) continue;
        SendMessageW(g_state.mainHwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
        return true;
    }
    return false;
}

// Ctrl+A selects the whole key, as in any text field; the single-line
// field does not do it itself on every Windows.
bool SelectAllOfKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != 'A' || message.hwnd != g_state.keyEdit) return false;
    if (!(GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000)) return false;
    SendMessageW(g_state.keyEdit, EM_SETSEL, 0, -1);
    return true;
}

}  // namespace

void DropQueuedInput() {
    const std::pair<UINT, UINT> inputRanges[] = {
        {WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST}, {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}};
    MSG message;
    for (const auto& [first, last] : inputRanges) {
        while (PeekMessageW(&message, nullptr, first, last, PM_REMOVE)) {
            // Peeking takes the quit message whatever the range: it goes back.
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
        }
    }
}

void ShowKeyboardCues(bool focusToo) {
    if (!g_state.hideAccelerators && (!focusToo || !g_state.hideFocus)) return;
    g_state.hideAccelerators = false;
    if (focusToo) g_state.hideFocus = false;
    InvalidateWindow();
}

void ProcessMessage(const MSG& message) {
    if (g_state.mainHwnd) NoteKeyboardUse(message);
    if (g_state.mainHwnd && (PressFocusedButton(message) || SelectAllOfKey(message))) return;
    // The dialog keys: Tab, Enter for the default button, Esc, access keys.
    if (g_state.mainHwnd && IsDialogMessageW(g_state.mainHwnd, const_cast<MSG*>(&message))) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

int RunMessageLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) ProcessMessage(message);
    return static_cast<int>(message.wParam);
}

