#include "host/managed_settings.h"

#include "host/config_roots.h"

#include <windows.h>

namespace {

// Where the documentation of each client puts its managed settings:
// Claude Desktop reads registry policies, and a policy present wins over
// the local configuration library
// (https://claude.com/docs/third-party/claude-desktop/configuration, "How
// keys are read"); Claude Code reads managed-settings.json in
// C:\Program Files\ClaudeCode (earlier versions: C:\ProgramData\ClaudeCode)
// and the registry value Settings, a JSON text, under the ClaudeCode
// policies (https://code.claude.com/docs/en/settings, "Settings files";
// https://code.claude.com/docs/en/managed-settings).
constexpr const wchar_t DesktopPolicyKey[] = L"SOFTWARE\\Policies\\Claude";
constexpr const wchar_t CodePolicyKey[] = L"SOFTWARE\\Policies\\ClaudeCode";
constexpr const wchar_t CodePolicyValue[] = L"Settings";
constexpr const wchar_t CodeManagedFilePiece[] = L"\\ClaudeCode\\managed-settings.json";

// Deep enough for any settings file; deeper text counts as unreadable
// rather than running the stack out.
constexpr int MaxJsonDepth = 256;

// A strict reader of one JSON text that notes the top-level names and the
// names inside the top-level "env" object.
class JsonNames {
public:
    explicit JsonNames(std::string_view text) : text_(text) {}

    bool ReadDocument() {
        SkipSpace();
        if (!Peek('{') || !ReadValue(0, false)) return false;
        SkipSpace();
        return at_ == text_.size();
    }

    std::vector<Utf8String> topNames;
    std::vector<Utf8String> envNames;

private:
    bool Peek(char c) const { return at_ < text_.size() && text_[at_] == c; }

    bool Take(char c) {
        SkipSpace();
        if (!Peek(c)) return false;
        ++at_;
        return true;
    }

    void SkipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }

    bool ReadValue(int depth, bool inEnv) {
        if (depth > MaxJsonDepth) return false;
        SkipSpace();
        if (Peek('{')) return ReadObject(depth, inEnv);
        if (Peek('[')) return ReadArray(depth);
        if (Peek('"')) return ReadString(nullptr);
        return ReadScalar();
    }

    bool ReadObject(int depth, bool isEnv) {
        ++at_;
        if (Take('}')) return true;
        do {
            SkipSpace();
            Utf8String name;
            if (!ReadString(&name) || !Take(':')) return false;
            if (depth == 0) topNames.push_back(name);
            if (isEnv) envNames.push_back(name);
            if (!ReadValue(depth + 1, depth == 0 && name == "env")) return false;
        } while (Take(','));
        return Take('}');
    }

    bool ReadArray(int depth) {
        ++at_;
        if (Take(']')) return true;
        do {
            if (!ReadValue(depth + 1, false)) return false;
        } while (Take(','));
        return Take(']');
    }

    bool ReadScalar() {
        for (std::string_view word : {"true", "false", "null"}) {
            if (text_.substr(at_, word.size()) == word) {
                at_ += word.size();
                return true;
            }
        }
        const size_t start = at_;
        if (Peek('-')) ++at_;
        const size_t digits = at_;
        while (at_ < text_.size() && ((text_[at_] >= '0' && text_[at_] <= '9') || text_[at_] == '.' ||
                                      text_[at_] == 'e' || text_[at_] == 'E' || text_[at_] == '+' || text_[at_] == '-')) {
            ++at_;
        }
        return at_ > digits && at_ > start && text_[digits] >= '0' && text_[digits] <= '9';
    }

    // Reads a string; its value, escapes undone, into out when given.
    bool ReadString(Utf8String* out) {
        if (!Peek('"')) return false;
        for (++at_; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                if (out) *out += c;
                continue;
            }
            if (++at_ == text_.size() || !ReadEscape(out)) return false;
        }
        return false;
    }

    bool ReadEscape(Utf8String* out) {
        static constexpr std::string_view Escaped = "\"\\/bfnrt";
        static constexpr std::string_view Meant = "\"\\/\b\f\n\r\t";
        const size_t kind = Escaped.find(text_[at_]);
        if (kind != std::string_view::npos) {
            if (out) *out += Meant[kind];
            return true;
        }
        if (text_[at_] != 'u' || at_ + 4 >= text_.size()) return false;
        wchar_t unit = 0;
        for (int i = 1; i <= 4; ++i) {
            const char digit = text_[at_ + i];
            const int value = digit >= '0' && digit <= '9'   ? digit - '0'
                              : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                              : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                             : -1;
            if (value < 0) return false;
            unit = static_cast<wchar_t>(unit * 16 + value);
        }
        at_ += 4;
        if (out) *out += WideToUtf8(std::wstring_view(&unit, 1));
        return true;
    }

    std::string_view text_;
    size_t at_ = 0;
};

bool IsOneOf(const Utf8String& name, std::span<const std::string_view> names) {
    const Utf8String lower = AsciiLowerCase(name);
    for (std::string_view candidate : names) {
        if (AsciiLowerCase(Utf8String(candidate)) == lower) return true;
    }
    return false;
}

struct RegistryRoot {
    HKEY key;
    const wchar_t* name;
};
const RegistryRoot PolicyRoots[] = {{HKEY_LOCAL_MACHINE, L"HKLM"}, {HKEY_CURRENT_USER, L"HKCU"}};

class RegistryKey {
public:
    // ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, or why else it could not be opened.
    LONG Open(HKEY root, const wchar_t* path) {
        return RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key_);
    }
    ~RegistryKey() {
        if (key_) RegCloseKey(key_);
    }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// A policy key with at least one value; one that cannot be opened counts.
void AddDesktopPolicies(std::vector<ManagedSource>& sources) {
    for (const RegistryRoot& root : PolicyRoots) {
        RegistryKey key;
        const LONG opened = key.Open(root.key, DesktopPolicyKey);
        if (opened == ERROR_FILE_NOT_FOUND) continue;
        DWORD values = 0;
        const bool readable = opened == ERROR_SUCCESS && RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr,
                                                                          nullptr, nullptr, &values, nullptr, nullptr,
                                                                          nullptr, nullptr) == ERROR_SUCCESS;
        if (readable && values == 0) continue;
        sources.push_back({ManagedClient::ClaudeDesktop, WString(root.name) + L"\\" + DesktopPolicyKey, readable, {}});
    }
}

void AddIfDeciding(std::vector<ManagedSource>& sources, WString where, bool read, std::string_view json,
                   std::span<const std::string_view> envNames) {
    ManagedSource source{ManagedClient::ClaudeCode, std::move(where), false, {}};
    const ManagedNames names = read ? FindManagedNames(json, envNames) : ManagedNames{};
    if (names.isObject) {
        if (names.found.empty()) return;
        source.readable = true;
        for (const Utf8String& name : names.found) source.names.push_back(Utf8ToWide(name));
    }
    sources.push_back(std::move(source));
}

// Reads the Settings value as UTF-8: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND
// when there is none, or why else it could not be read.
LONG ReadSettingsValue(HKEY root, Utf8String& json) {
    RegistryKey key;
    if (const LONG opened = key.Open(root, CodePolicyKey); opened != ERROR_SUCCESS) return opened;
    DWORD type = 0;
    DWORD size = 0;
    if (const LONG queried = RegQueryValueExW(key.Get(), CodePolicyValue, nullptr, &type, nullptr, &size);
        queried != ERROR_SUCCESS) {
        return queried;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    WString text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (const LONG read = RegQueryValueExW(key.Get(), CodePolicyValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                                           &size);
        read != ERROR_SUCCESS) {
        return read;
    }
    text.resize(wcsnlen(text.c_str(), text.size()));
    json = WideToUtf8(text);
    return ERROR_SUCCESS;
}

void AddCodePolicies(std::vector<ManagedSource>& sources, std::span<const std::string_view> envNames) {
    for (const RegistryRoot& root : PolicyRoots) {
        Utf8String json;
        const LONG read = ReadSettingsValue(root.key, json);
        if (read == ERROR_FILE_NOT_FOUND) continue;
        AddIfDeciding(sources, WString(root.name) + L"\\" + CodePolicyKey + L" (" + CodePolicyValue + L")",
                      read == ERROR_SUCCESS, json, envNames);
    }
}

// Tells when anything below the roots' policies may have changed, so that
// the registry is read again only then: a status refresh asks every time.
// Where there is no Policies key yet, the watch is on SOFTWARE, whose
// subtree it will appear in.
class PolicyWatch {
public:
    PolicyWatch() {
        for (size_t i = 0; i < std::size(PolicyRoots); ++i) {
            for (const wchar_t* path : {L"SOFTWARE\\Policies", L"SOFTWARE"}) {
                if (RegOpenKeyExW(PolicyRoots[i].key, path, 0, KEY_NOTIFY | KEY_WOW64_64KEY, &keys_[i]) == ERROR_SUCCESS) {
                    break;
                }
                keys_[i] = nullptr;
            }
            events_[i] = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        }
    }
    ~PolicyWatch() {
        for (size_t i = 0; i < std::size(PolicyRoots); ++i) {
            if (keys_[i]) RegCloseKey(keys_[i]);
            if (events_[i]) CloseHandle(events_[i]);
        }
    }
    PolicyWatch(const PolicyWatch&) = delete;
    PolicyWatch& operator=(const PolicyWatch&) = delete;

    // True when a change may have come since the last call, and always the
    // first time; the watch is set again before the caller reads.
    bool Changed() {
        for (size_t i = 0; i < std::size(PolicyRoots); ++i) {
            if (!keys_[i] || !events_[i]) return true;
        }
        // One look at both events: each wait is a trip to the system.
        if (WaitForMultipleObjects(std::size(events_), events_, FALSE, 0) == WAIT_TIMEOUT) return false;
        bool changed = false;
        for (size_t i = 0; i < std::size(PolicyRoots); ++i) {
            if (WaitForSingleObject(events_[i], 0) != WAIT_OBJECT_0) continue;
            changed = true;
            ResetEvent(events_[i]);
            const LONG set = RegNotifyChangeKeyValue(keys_[i], TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                                     events_[i], TRUE);
            if (set != ERROR_SUCCESS) SetEvent(events_[i]);
        }
        return changed;
    }

private:
    HKEY keys_[std::size(PolicyRoots)] = {};
    HANDLE events_[std::size(PolicyRoots)] = {};
};

void AddPolicies(std::vector<ManagedSource>& sources, std::span<const std::string_view> envNames) {
    static PolicyWatch watch;
    static std::vector<ManagedSource> read;
    if (watch.Changed()) {
        read.clear();
        AddDesktopPolicies(read);
        AddCodePolicies(read, envNames);
    }
    sources.insert(sources.end(), read.begin(), read.end());
}

void AddCodeFiles(std::vector<ManagedSource>& sources, std::span<const std::string_view> envNames) {
    for (const WString& base : {ProgramFilesFolder(), ProgramDataFolder()}) {
        if (base.empty()) continue;
        const WString path = base + CodeManagedFilePiece;
        if (!PathExists(path)) continue;
        const Utf8String json = ReadUtf8File(path);
        AddIfDeciding(sources, path, !json.empty(), json, envNames);
    }
}

}  // namespace

ManagedNames FindManagedNames(std::string_view json, std::span<const std::string_view> envNames) {
    ManagedNames result;
    JsonNames reader(json);
    if (!reader.ReadDocument()) return result;
    result.isObject = true;
    for (const Utf8String& name : reader.envNames) {
        if (IsOneOf(name, envNames)) result.found.push_back(name);
    }
    for (const Utf8String& name : reader.topNames) {
        if (name == ApiKeyHelperName) result.found.push_back(name);
    }
    return result;
}

std::vector<ManagedSource> FindManagedSources(std::span<const std::string_view> envNames) {
    std::vector<ManagedSource> sources;
    AddPolicies(sources, envNames);
    AddCodeFiles(sources, envNames);
    return sources;
}
