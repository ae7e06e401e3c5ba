#include "engine/key_verification.h"

#include "engine/gateway_profile.h"
#include "engine/scripts/embedded_scripts.h"
#include "host/script_runner.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace {

bool IsSendableKeyCharacter(wchar_t c) { return (c >= 0x21 && c <= 0x7E) || c == L' ' || c == L'\t'; }

}  // namespace

WString TrimKeyText(const WString& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

KeyCheckOutcome ScreenKey(const WString& key) {
    if (key.empty()) return KeyCheckOutcome::Empty;
    if (key.find(KeyPlaceholder) != WString::npos) return KeyCheckOutcome::Malformed;
    if (key.size() < MinKeyLength) return KeyCheckOutcome::Malformed;
    if (!std::all_of(key.begin(), key.end(), IsSendableKeyCharacter)) return KeyCheckOutcome::Malformed;
    return KeyCheckOutcome::Accepted;
}

KeyCheckOutcome CheckKeyWithGateway(const WString& key, const WaitStop& stop) {
    switch (RunScript(KeyCheckScript, {{L"TWK_APIKEY", key}, {L"TWK_BASE_URL", Utf8ToWide(GatewayBaseUrl)}}, stop)) {
        case 4: return KeyCheckOutcome::Denied;
        case 3: return KeyCheckOutcome::NotDeepSeek;
        case ScriptStopped: return KeyCheckOutcome::Stopped;
        case 0: return KeyCheckOutcome::Accepted;
        default: return KeyCheckOutcome::Unanswered;
    }
}
