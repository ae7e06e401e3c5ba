#include "engine/status.h"

#include "engine/gateway_profile.h"
#include "host/config_roots.h"
#include "ui/text_catalogue.h"
#include "ui/window_state.h"

WString FindSavedKey() {
    RootList roots;
    FindConfigRoots(roots);
    for (const WString& root : roots) {
        WString key = FindJsonStringValue(ReadUtf8File(StatePath(root)), "key");
        if (key.empty()) key = FindJsonStringValue(ReadUtf8File(ProfilePath(root)), "inferenceGatewayApiKey");
        if (!key.empty()) return key;
    }
    return {};
}

WString MaskedKey(const WString& key) {
    const WString bullets(6, L'\u25CF');
    // The ten characters shown may be at most a third of the key.
    if (key.size() < 30) return bullets;
    return key.substr(0, 6) + bullets + key.substr(key.size() - 4);
}

WString ShownKeyLine(const WString& keyLine, bool showKey) {
    if (showKey || keyLine.empty()) return keyLine;
    return KeyLinePrefix + MaskedKey(keyLine.substr(std::size(KeyLinePrefix) - 1));
}

void RefreshStatus() {
    const WString key = FindSavedKey();
    g_state.configured = !key.empty();
    g_state.statusText = UiText(g_state.configured ? "signed" : "idle");
    g_state.keyLine = g_state.configured ? KeyLinePrefix + key : WString();
    if (g_state.configured && GetWindowTextLengthW(g_state.keyEdit) == 0) SetWindowTextW(g_state.keyEdit, key.c_str());
    InvalidateRect(g_state.mainHwnd, nullptr, FALSE);
}
