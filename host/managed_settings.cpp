#include "host/managed_settings.h"

#include "host/config_roots.h"
#include "host/json_text.h"

#include <algorithm>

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

constexpr const wchar_t CodeDropInFolderPiece[] = L"\\ClaudeCode\\managed-settings.d";

// Notes the top-level names of one JSON object and the names inside its
// top-level "env" object, as nlohmann/json reads the text: every name as
// written, repeated ones included.
class JsonNames {
public:
    using Json = JsonValue;

    std::vector<Utf8String> topNames;
    std::vector<Utf8String> envNames;

    bool null() { return Value(); }
    bool boolean(bool) { return Value(); }
    bool number_integer(Json::number_integer_t) { return Value(); }
    bool number_unsigned(Json::number_unsigned_t) { return Value(); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return Value(); }
    bool string(Json::string_t&) { return Value(); }
    bool binary(Json::binary_t&) { return Value(); }
    bool start_object(std::size_t) {
        if (depth_ == 1 && lastTopName_ == "env") envDepth_ = depth_ + 1;
        return Enter();
    }
    bool start_array(std::size_t) { return depth_ > 0 && Enter(); }
    bool end_object() { return Leave(); }
    bool end_array() { return Leave(); }
    bool key(Json::string_t& name) {
        if (depth_ == 1) {
            topNames.push_back(name);
            lastTopName_ = name;
        }
        if (depth_ == envDepth_) envNames.push_back(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // A value outside every object: the text is not one object.
    bool Value() const { return depth_ > 0; }
    bool Enter() { return ++depth_ <= MaxJsonDepth; }
    bool Leave() {
        if (depth_ == envDepth_) envDepth_ = 0;
        --depth_;
        return true;
    }

    int depth_ = 0;
    int envDepth_ = 0;
    Utf8String lastTopName_;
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

void AddCodeFile(std::vector<ManagedSource>& sources, const WString& path, std::span<const std::string_view> envNames) {
    const Utf8String json = ReadUtf8File(path);
    AddIfDeciding(sources, path, !json.empty(), json, envNames);
}

// Claude Code reads managed-settings.json and then, in the order of their
// names, the drop-ins beside it (https://code.claude.com/docs/en/settings,
// "Settings files"): any of them may decide.
void AddCodeFiles(std::vector<ManagedSource>& sources, std::span<const std::string_view> envNames) {
    for (const WString& base : {ProgramFilesFolder(), ProgramDataFolder()}) {
        if (base.empty()) continue;
        if (const WString path = base + CodeManagedFilePiece; PathExists(path)) AddCodeFile(sources, path, envNames);
        const WString dropIns = base + CodeDropInFolderPiece;
        if (!PathExists(dropIns)) continue;
        std::vector<WString> names = FindFileNames(dropIns + L"\\*.json");
        // The pattern also matches longer endings through short names.
        std::erase_if(names, [](const WString& name) {
            return name.size() < 5 || !SameTextIgnoringCase(std::wstring_view(name).substr(name.size() - 5), L".json");
        });
        std::sort(names.begin(), names.end());
        for (const WString& name : names) AddCodeFile(sources, dropIns + L"\\" + name, envNames);
    }
}

}  // namespace

ManagedNames FindManagedNames(std::string_view json, std::span<const std::string_view> envNames) {
    ManagedNames result;
    JsonNames reader;
    if (!JsonValue::sax_parse(json, &reader)) return result;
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
