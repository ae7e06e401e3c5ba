/*
 * Keeps the one window state and its helpers: a state change reaches the window through a message
 * it handles before returning, and the key line is masked before it is shown.
 */
#include "ui/window_state.h"

MainWindowState g_state;

void ShowStateChange(WPARAM changes) {
    if (g_state.mainHwnd) SendMessageW(g_state.mainHwnd, StateChangedMessage, changes, 0);
}

void SetBusyStep(BusyStep step) {
    // An unchanged step sends no message.
    if (step == g_state.busy) return;
    g_state.busy = step;
    ShowStateChange(BusyChanged);
}

WString MaskedKey(const WString& key) {
    const WString bullets(6, L'\u25CF');
    if (key.size() < MaskedKeyMinimum) return bullets;
    return key.substr(0, 6) + bullets + key.substr(key.size() - 4);
}

WString ShownKeyLine(const WString& keyLine, bool showKey) {
    if (showKey || keyLine.empty()) return keyLine;
    // size minus one drops the terminating null, so the five prefix characters are skipped; a
    // 30-character key becomes 6 + 6 bullets + 4 = 16 characters.
    return KeyLinePrefix + MaskedKey(keyLine.substr(std::size(KeyLinePrefix) - 1));
}
