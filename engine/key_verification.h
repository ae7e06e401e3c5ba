#pragma once
// Local screening of a typed key, then the gateway's verdict on it.
#include "host/gateway_request.h"
#include "host/responsive_wait.h"
#include "host/text_files.h"

// Stopped: the user ended the wait for the gateway. Unanswered: the check
// got no answer; the Apply goes on all the same.
enum class KeyCheckOutcome { Accepted, Unanswered, Empty, Malformed, NotDeepSeek, Denied, Stopped };

inline constexpr size_t MinKeyLength = 8;
inline constexpr wchar_t KeyPlaceholder[] = L"YOUR_API_KEY";
// The gateway's answer to the key check is awaited this long.
inline constexpr unsigned long KeyCheckTimeLimitMs = 15000;

WString TrimKeyText(const WString& text);
// Refuses a key with a character outside printable ASCII, space and tab:
// no HTTP header could carry it, so no client could ever use it.
KeyCheckOutcome ScreenKey(const WString& key);
// Asks the gateway for its model list with the key, by the Windows route,
// and blocks until it answers or stop ends the wait. Only a definite
// refusal or a model list without DeepSeek stops the Apply.
// With contextWindow, the window the list reports for Claude Code's model
// goes there; 0 where it reports none.
KeyCheckOutcome CheckKeyWithGateway(const WString& key, const RouteLookup& route, const WaitStop& stop = {},
                                    unsigned long long* contextWindow = nullptr);
// What a model-list exchange says of the key.
KeyCheckOutcome ReadKeyCheck(const HttpExchange& exchange);
// The context window that a model list reports for model, under any of the
// names gateways give it; 0 where it reports none.
unsigned long long ReportedContextWindow(std::string_view modelList, std::string_view model);
