#pragma once
// The record beside Claude Code's settings of what Apply did to each gateway
// name: the value that stood before the first Apply, and the fingerprint of
// the value Apply wrote, never the key itself. While an Apply replaces the
// settings, the record also holds the fingerprint of what it is about to
// write (pending): a stop at any point leaves either value known as ours.
#include "host/json_text.h"
#include "host/text_files.h"

#include <map>
#include <optional>
#include <string_view>
#include <vector>

// Every name the record speaks for, in the order it keeps them.
inline constexpr std::string_view RecordedNames[] = {
    "ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_API_KEY", "ANTHROPIC_BASE_URL", "ANTHROPIC_MODEL",
    "ANTHROPIC_DEFAULT_OPUS_MODEL", "ANTHROPIC_DEFAULT_SONNET_MODEL", "ANTHROPIC_DEFAULT_HAIKU_MODEL",
    "ANTHROPIC_SMALL_FAST_MODEL", "CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY", "CLAUDE_CODE_USE_GATEWAY",
    "CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK", "API_TIMEOUT_MS", "HTTPS_PROXY", "CLAUDE_CODE_MAX_CONTEXT_TOKENS",
};
// Written only when the user takes the Windows proxy for Claude Code; the
// record knows it only then.
inline constexpr std::string_view ProxyName = "HTTPS_PROXY";
inline constexpr std::string_view ApiKeyName = "ANTHROPIC_API_KEY";
inline constexpr std::string_view ContextWindowName = "CLAUDE_CODE_MAX_CONTEXT_TOKENS";
// Whether name is one of RecordedNames, as Windows compares environment
// names: without case.
bool IsRecordedName(std::string_view name);

// The API-key entries of Claude Code's state file that would be sent in
// place of ours; Apply takes them out, and the record keeps them.
inline constexpr std::string_view StoredKeyNames[] = {"primaryApiKey", "customApiKeyResponses"};

struct RecordEntry {
    // The value before the first Apply; none where there was none.
    std::optional<JsonValue> original;
    // The fingerprint of what Apply wrote; none where it removed the name.
    std::optional<Utf8String> written;
    std::optional<Utf8String> pending;
    // False in a record of the first form, which knows originals only.
    bool known = true;
};

enum class RecordState { None, Readable, Unreadable };

struct ClaudeCodeRecord {
    RecordState state = RecordState::None;
    // The first form: only originals, under "env".
    bool firstForm = false;
    std::map<Utf8String, RecordEntry> entries;
    // The user's stored API-key entries taken from Claude Code's state
    // file, by name, with the text of their values.
    std::vector<JsonMemberText> stored;
};

ClaudeCodeRecord ReadRecord(const WString& path);

// What a record entry is about to hold, and what stands now while it is
// ours (before), which the pending record names as written.
struct NewEntry {
    std::optional<JsonValue> original;
    std::optional<Utf8String> written;
    std::optional<Utf8String> before;
};
using NewEntries = std::map<Utf8String, NewEntry>;

// pending: each name records what stands now as written, and what is
// about to be written as pending; otherwise what was written.
bool WriteRecord(const WString& path, const NewEntries& entries, bool pending,
                 const std::vector<JsonMemberText>& stored);

// The SHA-256 of a value's UTF-8 bytes, in lower-case hex.
Utf8String Fingerprint(std::string_view value);

// Whether the env member (null when absent) still holds what Apply left
// there, or what an Apply that stopped was about to write.
bool StillOurs(const RecordEntry& entry, const JsonValue* member);
