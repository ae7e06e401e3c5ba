/*
 * Checks a typed key in two steps. ScreenKey refuses, locally, keys no header could carry.
 * CheckKeyWithGateway then runs AskGateway on a detached thread to fetch the gateway's model list
 * with the key, and ReadKeyCheck turns the exchange into an outcome. The KeyCheck is held by
 * shared_ptr by both the thread and the caller, so a thread left running after the caller returns
 * still owns valid memory. ReportedContextWindow reads the model's window from the same body.
 */
#include "engine/key_verification.h"

#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "host/json_text.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <memory>

namespace {

// A model list of a few hundred models with their details stays below this.
constexpr size_t MaxModelListBytes = 4 * 1024 * 1024;

// 0x21 to 0x7E is printable ASCII without space, so space and tab are allowed separately.
bool IsSendableKeyCharacter(wchar_t c) { return (c >= 0x21 && c <= 0x7E) || c == L' ' || c == L'\t'; }

struct KeyCheck {
    WString key;
    RouteLookup route;
    HttpExchange exchange;
};

// Runs on the detached thread, so the route lookup's wait happens there. Its deadline is taken at
// start, and the reply body is capped at 4 MiB.
void AskGateway(void* context) {
    KeyCheck& check = *static_cast<KeyCheck*>(context);
    const HttpRoute route = check.route.Route();
    // The key goes in its header alone: nothing is logged or kept.
    check.exchange = GetFromGateway(Utf8ToWide(Utf8String(GatewayBaseUrl) + "/v1/models"),
                                    {{L"x-api-key", check.key}, {L"anthropic-version", L"2023-06-01"}}, route,
                                    GetTickCount64() + KeyCheckTimeLimitMs, MaxModelListBytes);
}

// A case-insensitive substring test on each data[].id; a missing or non-array data yields false.
bool NamesDeepSeekModel(const JsonValue& list) {
    const auto data = list.find("data");
    if (data == list.end() || !data->is_array()) return false;
    return std::any_of(data->begin(), data->end(), [](const JsonValue& model) {
        return AsciiLowerCase(JsonStringMember(model, "id")).find("deepseek") != Utf8String::npos;
    });
}

}  // namespace

WString TrimKeyText(const WString& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Checks in this order: empty, placeholder anywhere, fewer than 8 UTF-16 units, then characters.
// For example, "abc" gives Malformed.
KeyCheckOutcome ScreenKey(const WString& key) {
    if (key.empty()) return KeyCheckOutcome::Empty;
    if (key.find(KeyPlaceholder) != WString::npos) return KeyCheckOutcome::Malformed;
    if (key.size() < MinKeyLength) return KeyCheckOutcome::Malformed;
    if (!std::all_of(key.begin(), key.end(), IsSendableKeyCharacter)) return KeyCheckOutcome::Malformed;
    return KeyCheckOutcome::Accepted;
}

// Only 401 or 403, or a JSON list without DeepSeek, refuses the key. A 500 or a transport error
// with a status gives Accepted, as does a 2xx body that is not JSON.
KeyCheckOutcome ReadKeyCheck(const HttpExchange& exchange) {
    if (exchange.status == 0) return KeyCheckOutcome::Unanswered;
    if (exchange.status == 401 || exchange.status == 403) return KeyCheckOutcome::Denied;
    if (exchange.status >= 300 || exchange.error != 0) return KeyCheckOutcome::Accepted;
    // Only a JSON reply is an answer: a proxy's or portal's page is not.
    const std::optional<JsonValue> list = ParseJsonObject(exchange.body);
    if (!list || NamesDeepSeekModel(*list)) return KeyCheckOutcome::Accepted;
    return KeyCheckOutcome::NotDeepSeek;
}

// The four names are tried in order, and the first unsigned integer wins; a fractional or negative
// number is skipped. A later entry with the same id is still searched when an earlier one has no
// window.
unsigned long long ReportedContextWindow(std::string_view modelList, std::string_view model) {
    const std::optional<JsonValue> list = ParseJsonObject(modelList);
    if (!list || !list->contains("data") || !(*list)["data"].is_array()) return 0;
    for (const JsonValue& entry : (*list)["data"]) {
        if (JsonStringMember(entry, "id") != model) continue;
        for (const char* name : {"max_input_tokens", "context_window", "context_length", "max_model_len"}) {
            const auto window = entry.find(name);
            if (window != entry.end() && window->is_number_unsigned()) return window->get<unsigned long long>();
        }
    }
    return 0;
}

KeyCheckOutcome CheckKeyWithGateway(const WString& key, const RouteLookup& route, const WaitStop& stop,
                                    unsigned long long* contextWindow) {
    auto check = std::make_shared<KeyCheck>(KeyCheck{key, route, {}});
    const KernelHandle thread = StartDetached(AskGateway, check);
    // The route and the answer end by their own times; the margin is for the
    // thread to hand the answer over.
    constexpr unsigned long HandOverMs = 8000;
    // Waits up to 23000 ms; a false return means stop ended the wait, and the outcome is then
    // Stopped.
    if (thread.Valid() && !WaitResponsively(thread.Get(), KeyCheckTimeLimitMs + HandOverMs, stop)) {
        // The request ends alone by its time limit, and its answer is dropped.
        return KeyCheckOutcome::Stopped;
    }
    // A thread still running is never read from, because it may still be writing exchange.
    if (thread.Valid() && WaitForSingleObject(thread.Get(), 0) != WAIT_OBJECT_0) return KeyCheckOutcome::Unanswered;
    if (contextWindow) *contextWindow = ReportedContextWindow(check->exchange.body, GatewayModelId);
    return ReadKeyCheck(check->exchange);
}
