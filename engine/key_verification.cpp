#include "engine/key_verification.h"

#include "engine/gateway_profile.h"
#include "engine/scripts/embedded_scripts.h"
#include "host/script_runner.h"

#include <windows.h>

#include <cwctype>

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
    return KeyCheckOutcome::Accepted;
}

void SetGatewayVariables(const WString& key) {
    SetEnvironmentVariableW(L"TWK_APIKEY", key.c_str());
    SetEnvironmentVariableW(L"TWK_BASE_URL", Utf8ToWide(GatewayBaseUrl).c_str());
}

KeyCheckOutcome CheckKeyWithGateway(const WString& key) {
    SetGatewayVariables(key);
    switch (RunScript(KeyCheckScript)) {
        case 4: return KeyCheckOutcome::Denied;
        case 3: return KeyCheckOutcome::NotDeepSeek;
        default: return KeyCheckOutcome::Accepted;
    }
}

const char* OutcomeMessageKey(KeyCheckOutcome outcome) {
    switch (outcome) {
        case KeyCheckOutcome::Empty: return "empty";
        case KeyCheckOutcome::Malformed: return "bad";
        case KeyCheckOutcome::NotDeepSeek: return "not_ds";
        case KeyCheckOutcome::Denied: return "denied";
        case KeyCheckOutcome::Accepted: break;
    }
    return nullptr;
}
