#pragma once
// Settings of higher rank than what Apply writes, which an administrator
// puts in place: read only, never changed.
#include "host/text_files.h"

#include <span>
#include <string_view>
#include <vector>

enum class ManagedClient { ClaudeDesktop, ClaudeCode };

struct ManagedSource {
    ManagedClient client = ManagedClient::ClaudeDesktop;
    // The registry key (with the value's name for Claude Code) or the file.
    WString where;
    // False when it is there but could not be read or understood.
    bool readable = true;
    // Claude Code only: the entries it takes from here, as written there.
    std::vector<WString> names;
};

// Claude Code's setting that supplies the key by running a program.
inline constexpr std::string_view ApiKeyHelperName = "apiKeyHelper";

// The sources present that decide over what Apply writes: every Claude
// Desktop policy, and each Claude Code managed source whose env sets one of
// envNames (compared without case, as Windows compares variable names) or
// that sets apiKeyHelper. A source that cannot be read counts as deciding.
// The registry is read again only after a change below the policies, so
// envNames must be the same on every call.
std::vector<ManagedSource> FindManagedSources(std::span<const std::string_view> envNames);

// What a JSON object says of these names: its top-level names that matter
// here. Empty and false when the text is not one JSON object.
struct ManagedNames {
    bool isObject = false;
    std::vector<Utf8String> found;
};
ManagedNames FindManagedNames(std::string_view json, std::span<const std::string_view> envNames);
