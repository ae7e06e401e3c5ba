#include "engine/status.h"

#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "host/config_roots.h"
#include "ui/text_catalogue.h"
#include "ui/window_state.h"

WString FindSavedKey() {
    RootList roots;
    FindConfigRoots(roots);
    for (const WString& root : roots) {
        // Most package roots do not exist: one look at the folder is cheaper
        // than two files that cannot be opened.
        if (!PathExists(root)) continue;
        WString key = FindJsonStringValue(ReadUtf8File(StatePath(root)), "key");
        if (key.empty()) key = FindJsonStringValue(ReadUtf8File(ProfilePath(root)), "inferenceGatewayApiKey");
        if (!key.empty()) return key;
    }
    return {};
}

std::vector<ManagedSource> FindDecidingSources() { return FindManagedSources(GatewayEnvNames); }

namespace {

bool AnyFor(const std::vector<ManagedSource>& sources, ManagedClient client) {
    for (const ManagedSource& source : sources) {
        if (source.client == client) return true;
    }
    return false;
}

WString Joined(const std::vector<WString>& names) {
    WString joined;
    for (const WString& name : names) joined += (joined.empty() ? L"" : L", ") + name;
    return joined;
}

WString SourceSentence(const ManagedSource& source) {
    const bool desktop = source.client == ManagedClient::ClaudeDesktop;
    if (!source.readable) return UiTextWith(desktop ? "mg_desk_bad" : "mg_code_bad", source.where);
    return desktop ? UiTextWith("mg_desk", source.where) : UiTextWith("mg_code", source.where, Joined(source.names));
}

}  // namespace

WString ManagedStatusLine(const std::vector<ManagedSource>& sources) {
    const bool desktop = AnyFor(sources, ManagedClient::ClaudeDesktop);
    const bool code = AnyFor(sources, ManagedClient::ClaudeCode);
    if (desktop && code) return UiText("mg_line_b");
    if (desktop) return UiText("mg_line_d");
    if (code) return UiText("mg_line_c");
    return {};
}

WString ManagedSourcesText(const std::vector<ManagedSource>& sources) {
    WString text;
    for (const ManagedSource& source : sources) text += SourceSentence(source) + L"\n\n";
    return sources.empty() ? text : text + UiText("mg_ask");
}

void RefreshStatus() {
    const WString key = FindSavedKey();
    g_state.configured = !key.empty();
    g_state.statusText = UiText(g_state.configured ? "signed" : "idle");
    g_state.keyLine = g_state.configured ? KeyLinePrefix + key : WString();
    g_state.savedKey = key;
    g_state.managedLine = ManagedStatusLine(FindDecidingSources());
    ShowStateChange(StatusChanged);
}
