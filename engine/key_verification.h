#pragma once
// Local screening of a typed key, then the gateway's verdict on it.
#include "host/script_runner.h"
#include "host/text_files.h"

// Stopped: the user ended the wait for the gateway. Unanswered: the check
// got no answer (or could not run); the Apply goes on all the same.
enum class KeyCheckOutcome { Accepted, Unanswered, Empty, Malformed, NotDeepSeek, Denied, Stopped };

inline constexpr size_t MinKeyLength = 8;
inline constexpr wchar_t KeyPlaceholder[] = L"YOUR_API_KEY";

WString TrimKeyText(const WString& text);
// Refuses a key with a character outside printable ASCII, space and tab:
// no HTTP header could carry it, so no client could ever use it.
KeyCheckOutcome ScreenKey(const WString& key);
// Blocks while the key-check script runs, or until stop ends the wait.
// Only a definite refusal or a model list without DeepSeek stops the Apply.
KeyCheckOutcome CheckKeyWithGateway(const WString& key, const WaitStop& stop = {});
