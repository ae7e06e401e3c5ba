#include "engine/claude_code_settings.h"

#include "engine/gateway_profile.h"
#include "host/handles.h"
#include "support/json_document.h"
#include "support/test_support.h"
#include "support/wine_unix.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

namespace {

const std::vector<std::string> GatewayKeys = {
    "ANTHROPIC_BASE_URL",
    "ANTHROPIC_AUTH_TOKEN",
    "ANTHROPIC_MODEL",
    "ANTHROPIC_DEFAULT_OPUS_MODEL",
    "ANTHROPIC_DEFAULT_SONNET_MODEL",
    "ANTHROPIC_DEFAULT_HAIKU_MODEL",
    "ANTHROPIC_SMALL_FAST_MODEL",
    "CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY",
    "CLAUDE_CODE_USE_GATEWAY",
    "CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK",
    "API_TIMEOUT_MS",
};

class ClaudeCodeSettingsTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    WString folder = prefix.Track(prefix.profile + L"\\.claude");
    WString settings = folder + L"\\settings.json";
    WString state = prefix.Track(prefix.profile + L"\\.claude.json");

    Json Parsed(const WString& path) { return ParseJson(ReadRawFile(path)); }

    Json Env() {
        const Json doc = Parsed(settings);
        EXPECT_TRUE(doc.contains("env")) << doc.dump();
        return doc.contains("env") ? doc["env"] : Json();
    }

    void ExpectGatewayKeys(const Json& env, const std::string& key) {
        const std::string model(GatewayModelId);
        const std::map<std::string, std::string> expected = {
            {"ANTHROPIC_BASE_URL", std::string(GatewayBaseUrl)},
            {"ANTHROPIC_AUTH_TOKEN", key},
            {"ANTHROPIC_MODEL", model},
            {"ANTHROPIC_DEFAULT_OPUS_MODEL", model},
            {"ANTHROPIC_DEFAULT_SONNET_MODEL", model},
            {"ANTHROPIC_DEFAULT_HAIKU_MODEL", model},
            {"ANTHROPIC_SMALL_FAST_MODEL", model},
            {"CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY", "1"},
            {"CLAUDE_CODE_USE_GATEWAY", "1"},
            {"CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK", "1"},
            {"API_TIMEOUT_MS", "600000"},
        };
        for (const auto& [name, value] : expected) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(env.contains(name));
            EXPECT_TRUE(env[name].is_string());
            EXPECT_EQ(StringMember(env, name), value);
        }
        EXPECT_FALSE(env.contains("ANTHROPIC_API_KEY"));
    }
};

TEST_F(ClaudeCodeSettingsTest, CreatesTheFolderAndAnEnvOnlyDocument) {
    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-first-key", false));
    const Json doc = Parsed(settings);
    EXPECT_EQ(MemberNames(doc), std::vector<std::string>{"env"});
    EXPECT_EQ(MemberNames(Env()), GatewayKeys);
    ExpectGatewayKeys(Env(), "sk-first-key");
    EXPECT_NE(ReadRawFile(settings).substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(ClaudeCodeSettingsTest, KeepsEverythingItDoesNotName) {
    prefix.MakeFile(settings,
                    "\xEF\xBB\xBF{\"theme\": \"tối\", \"permissions\": {\"allow\": [\"Bash(ls:*)\"]},\n"
                    " \"env\": {\"EDITOR\": \"vim\", \"ANTHROPIC_API_KEY\": \"old\", \"ANTHROPIC_MODEL\": \"x\"}}");
    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"khoá-mới-123", false));

    const Json doc = Parsed(settings);
    EXPECT_EQ(StringMember(doc, "theme"), "tối");
    EXPECT_EQ(doc["permissions"]["allow"], Json::array({"Bash(ls:*)"}));
    EXPECT_EQ(StringMember(Env(), "EDITOR"), "vim");
    ExpectGatewayKeys(Env(), "khoá-mới-123");
}

TEST_F(ClaudeCodeSettingsTest, NullEnvBecomesAnObject) {
    prefix.MakeFile(settings, "{\"env\": null, \"model\": \"opus\"}");
    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-null-env", false));
    ExpectGatewayKeys(Env(), "sk-null-env");
    EXPECT_EQ(StringMember(Parsed(settings), "model"), "opus");
}

TEST_F(ClaudeCodeSettingsTest, SecondWriteChangesOnlyTheToken) {
    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-key-number-one", false));
    const Utf8String first = ReadRawFile(settings);
    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-key-number-two", false));
    Utf8String second = ReadRawFile(settings);
    ExpectGatewayKeys(Env(), "sk-key-number-two");
    second.replace(second.find("sk-key-number-two"), 17, "sk-key-number-one");
    EXPECT_EQ(second, first);
}

std::string Nested(int objects) {
    std::string json = "1";
    for (int i = 0; i < objects; ++i) json = "{\"a\": " + json + "}";
    return json;
}

TEST_F(ClaudeCodeSettingsTest, WhatCannotBeCarriedOverIsBackedUpNotLost) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"half-edited", "{ \"env\": { \"EDITOR\": \"vim\", } // half-edited"},
        {"Windows code page, not UTF-8", "{\"theme\": \"t\xF4i\", \"env\": {}}"},
        {"array of objects", "[{\"env\": {\"EDITOR\": \"vim\"}}]"},
        {"empty array", "[]"},
        {"number array", "[1, 2]"},
        {"string", "\"just text\""},
        {"null", "null"},
        {"deeper than can be written back", "{\"deep\": " + Nested(101) + "}"},
    };
    int backups = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        prefix.MakeFile(settings, row.bytes);
        ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-after-unreadable", false));
        ++backups;
        EXPECT_EQ(ReadRawFile(settings + L".bak" + std::to_wstring(backups)), row.bytes);
        EXPECT_FALSE(PathExists(settings + L".bak" + std::to_wstring(backups + 1)));
        EXPECT_EQ(MemberNames(Parsed(settings)), std::vector<std::string>{"env"});
        ExpectGatewayKeys(Env(), "sk-after-unreadable");
    }
}

TEST_F(ClaudeCodeSettingsTest, DocumentsAtTheDepthLimitAreCarriedOverWhole) {
    const std::string deep = "{\"deep\": " + Nested(100) + "}";
    prefix.MakeFile(settings, deep);
    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-deep-but-whole", false));
    EXPECT_FALSE(PathExists(settings + L".bak1"));
    Json expected = ParseJson(deep);
    Json written = Parsed(settings);
    written.erase("env");
    EXPECT_EQ(written, expected);
}

TEST_F(ClaudeCodeSettingsTest, EnvThatIsNotAnObjectIsReplacedAfterABackup) {
    for (const std::string env : {"\"text\"", "42", "true", "[\"ANTHROPIC_MODEL=x\"]"}) {
        SCOPED_TRACE(env);
        RemoveTree(folder);
        const std::string original = "{\"model\": \"opus\", \"env\": " + env + ", \"theme\": \"dark\"}";
        prefix.MakeFile(settings, original);
        ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-env-replaced", false));
        EXPECT_EQ(ReadRawFile(settings + L".bak1"), original);
        EXPECT_EQ(StringMember(Parsed(settings), "model"), "opus");
        EXPECT_EQ(StringMember(Parsed(settings), "theme"), "dark");
        EXPECT_EQ(MemberNames(Env()), GatewayKeys);
        ExpectGatewayKeys(Env(), "sk-env-replaced");
    }
}

TEST_F(ClaudeCodeSettingsTest, NamesThatRepeatOrDifferInCaseLeaveTheFileAsItIs) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"env in capitals", "{\"ENV\": {\"EDITOR\": \"vim\"}}"},
        {"env and Env", "{\"env\": {}, \"Env\": {}}"},
        {"hooks and Hooks", "{\"hooks\": {\"a\": 1}, \"Hooks\": {\"b\": 2}, \"env\": {}}"},
        {"env twice", "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"OLD\"}, \"env\": {}}"},
        {"deep inside", "{\"permissions\": {\"allow\": [{\"tool\": 1, \"Tool\": 2}]}}"},
        {"inside env", "{\"env\": {\"EDITOR\": \"vim\", \"editor\": \"nano\"}}"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        RemoveTree(folder);
        prefix.MakeFile(settings, row.bytes);
        EXPECT_EQ(ApplyClaudeCodeSettings(L"sk-ambiguous", false), ClaudeCodeWrite::Refused);
        EXPECT_EQ(ReadRawFile(settings), row.bytes);
        EXPECT_EQ(FindFileNames(folder + L"\\*"), std::vector<WString>{L"settings.json"}) << "no backup, no record";
    }
}

TEST_F(ClaudeCodeSettingsTest, ResetGivesBackTheUsersOwnValues) {
    const std::string env = "{\"EDITOR\": \"vim\", \"ANTHROPIC_API_KEY\": \"sk-user-own\", "
                            "\"ANTHROPIC_BASE_URL\": \"https://llm.corp.example\", \"API_TIMEOUT_MS\": 300000}";
    prefix.MakeFile(settings, "{\"theme\": \"dark\", \"env\": " + env + "}");
    const WString record = folder + L"\\tarnwick-originals.json";

    ASSERT_EQ(ApplyClaudeCodeSettings(L"sk-first-apply", false), ClaudeCodeWrite::Written);
    ExpectGatewayKeys(Env(), "sk-first-apply");
    const Utf8String recorded = ReadRawFile(record);
    Json originals = ParseJson(env);
    originals.erase("EDITOR");
    EXPECT_EQ(ParseJson(recorded)["env"], originals);

    ASSERT_EQ(ApplyClaudeCodeSettings(L"sk-second-apply", false), ClaudeCodeWrite::Written);
    EXPECT_EQ(ReadRawFile(record), recorded) << "a later Apply keeps the first record";

    EXPECT_TRUE(CleanClaudeCodeSettings());
    Json restored = Env();
    EXPECT_EQ(restored, ParseJson(env)) << restored.dump();
    EXPECT_EQ(StringMember(Parsed(settings), "theme"), "dark");
    EXPECT_FALSE(PathExists(record));
}

TEST_F(ClaudeCodeSettingsTest, OnlyTheUsersOwnValuesAreRecorded) {
    // As an Apply of an earlier version left it: our gateway, our key.
    ASSERT_EQ(ApplyClaudeCodeSettings(L"sk-earlier-version", false), ClaudeCodeWrite::Written);
    EXPECT_FALSE(PathExists(folder + L"\\tarnwick-originals.json"));

    Json doc = Parsed(settings);
    doc["env"]["ANTHROPIC_API_KEY"] = "sk-added-later";
    prefix.MakeFile(settings, doc.dump());
    ASSERT_EQ(ApplyClaudeCodeSettings(L"sk-next", false), ClaudeCodeWrite::Written);
    EXPECT_EQ(ParseJson(ReadRawFile(folder + L"\\tarnwick-originals.json"))["env"],
              Json({{"ANTHROPIC_API_KEY", "sk-added-later"}}));

    EXPECT_TRUE(CleanClaudeCodeSettings());
    EXPECT_EQ(Env(), Json({{"ANTHROPIC_API_KEY", "sk-added-later"}}));
}

TEST_F(ClaudeCodeSettingsTest, EmptySettingsFileIsSimplyReplaced) {
    prefix.MakeFile(settings, "");
    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-empty-file", false));
    EXPECT_FALSE(PathExists(settings + L".bak1"));
    ExpectGatewayKeys(Env(), "sk-empty-file");
}

TEST_F(ClaudeCodeSettingsTest, BlankKeyFails) {
    EXPECT_EQ(ClaudeCodeWrite::Failed, ApplyClaudeCodeSettings(L"   ", false));
    EXPECT_FALSE(PathExists(settings));
}

TEST_F(ClaudeCodeSettingsTest, UnwritableSettingsFail) {
    const std::string original = "{\"env\": {}}";
    prefix.MakeFile(settings, original);
    // Tests run as root on Linux, where only the immutable flag stops a write.
    if (RunUnixProgram({"chattr", "+i", UnixPath(settings)}) != 0) GTEST_SKIP() << "chattr +i is not available";
    const ClaudeCodeWrite written = ApplyClaudeCodeSettings(L"sk-read-only", false);
    RunUnixProgram({"chattr", "-i", UnixPath(settings)});
    EXPECT_EQ(written, ClaudeCodeWrite::Failed);
    EXPECT_EQ(ReadRawFile(settings), original);
    EXPECT_EQ(FindFileNames(folder + L"\\*"), std::vector<WString>{L"settings.json"}) << "the new file is removed again";
}

TEST_F(ClaudeCodeSettingsTest, FolderThatCannotBeCreatedFails) {
    prefix.MakeFile(folder, "a file where the folder belongs");
    EXPECT_EQ(ClaudeCodeWrite::Failed, ApplyClaudeCodeSettings(L"sk-no-folder", false));
}

TEST_F(ClaudeCodeSettingsTest, StateFileLosesOnlyItsApiKeyEntries) {
    const std::string original =
        "{\"numStartups\": 12345678901234567890, \"firstStartTime\": \"2025-06-01T08:30:00.000Z\",\n"
        " \"primaryApiKey\": \"sk-old\", \"customApiKeyResponses\": {\"approved\": [\"abc\"], \"rejected\": []},\n"
        " \"projects\": {\"C:\\\\dự án\": {\"lastCost\": 0.25, \"history\": [{\"display\": \"xin chào\", "
        "\"at\": \"2026-01-02T03:04:05+07:00\"}], \"trusted\": true, \"nothing\": null}},\n"
        " \"tên\": \"giá trị\", \"nested\": {\"a\": {\"b\": {\"c\": {\"d\": [1, [2, [3]]]}}}}}";
    prefix.MakeFile(state, original);
    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-state-file", false));

    Json expected = ParseJson(original);
    expected.erase("primaryApiKey");
    expected.erase("customApiKeyResponses");
    EXPECT_EQ(Parsed(state), expected) << ReadRawFile(state);
}

TEST_F(ClaudeCodeSettingsTest, StateFileKeepsEveryOtherByte) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"first", "{\"primaryApiKey\": \"sk\", \"a\": 1}", "{ \"a\": 1}"},
        {"last", "{\"a\": 1, \"customApiKeyResponses\": {\"x\": [1, {\"y\": \"}\"}]}}", "{\"a\": 1}"},
        {"both, laid out", "{\n  \"a\": [1, 2],\n  \"primaryApiKey\": \"sk\",\n  \"b\": \"\\\"{\",\n"
                           "  \"customApiKeyResponses\": null\n}\n",
         "{\n  \"a\": [1, 2],\n  \"b\": \"\\\"{\"\n}\n"},
        {"only below the top", "{\"note\": \"\\\"primaryApiKey\\\": 1\", \"p\": {\"primaryApiKey\": \"x\"}}",
         "{\"note\": \"\\\"primaryApiKey\\\": 1\", \"p\": {\"primaryApiKey\": \"x\"}}"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        prefix.MakeFile(state, row.before);
        ASSERT_EQ(ApplyClaudeCodeSettings(L"sk-state-bytes", false), ClaudeCodeWrite::Written);
        EXPECT_EQ(ReadRawFile(state), row.after);
    }
}

// Claude Code's state grows with every project; tens of megabytes are common.
TEST_F(ClaudeCodeSettingsTest, LargeStateFileLosesOnlyTheStoredKey) {
    std::string projects;
    for (int i = 0; projects.size() < 12 * 1024 * 1024; ++i) {
        if (i > 0) projects += ",\n";
        projects += "    \"C:\\\\dự án\\\\" + std::to_string(i) +
                    "\": {\"history\": [{\"display\": \"xin chào {[\\\"\", \"at\": 1}], \"trusted\": true}";
    }
    const std::string head = "{\n  \"numStartups\": 3,\n";
    const std::string tail = "  \"projects\": {\n" + projects + "\n  },\n  \"userID\": \"u1\"\n}\n";
    prefix.MakeFile(state, head + "  \"primaryApiKey\": \"sk-old\",\n" + tail);
    ASSERT_EQ(ApplyClaudeCodeSettings(L"sk-large-state", false), ClaudeCodeWrite::Written);
    EXPECT_TRUE(ReadRawFile(state) == head + tail) << "more than the stored key changed";
    EXPECT_EQ(FindFileNames(prefix.profile + L"\\.claude.json*").size(), 1u) << "a new file stayed behind";
}

TEST_F(ClaudeCodeSettingsTest, UnreadableStateFileIsLeftAlone) {
    for (const std::string bytes : {"{\"primaryApiKey\": \"sk\", not json", "{\"primaryApiKey\": \"kh\xF3" "a\"}",
                                    "[{\"primaryApiKey\": \"sk\"}]"}) {
        SCOPED_TRACE(bytes);
        prefix.MakeFile(state, bytes);
        ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-bad-state", false));
        EXPECT_EQ(ReadRawFile(state), bytes);
    }
}

// Claude Code rewrites its state file while it runs: a file without stored
// keys is not read back and written, so nothing it wrote in between is lost.
TEST_F(ClaudeCodeSettingsTest, StateFileWithoutStoredKeysKeepsItsBytesAndTime) {
    const std::string original = "{\"numStartups\":   3, \"projects\": {}}";
    prefix.MakeFile(state, original);
    FILETIME old{};
    old.dwHighDateTime = 0x01D00000;
    FileHandle file(CreateFileW(state.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &old));
    file.Reset();

    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-keep-state", false));
    EXPECT_TRUE(CleanClaudeCodeSettings());

    EXPECT_EQ(ReadRawFile(state), original);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(state.c_str(), GetFileExInfoStandard, &data);
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &old), 0);
}

TEST_F(ClaudeCodeSettingsTest, CleanRemovesOnlyTheGatewayKeys) {
    std::string env = "\"EDITOR\": \"vim\", \"ANTHROPIC_API_KEY\": \"x\"";
    for (const std::string& name : GatewayKeys) env += ", \"" + name + "\": \"v\"";
    prefix.MakeFile(settings, "{\"theme\": \"dark\", \"env\": {" + env + "}}");
    prefix.MakeFile(state, "{\"primaryApiKey\": \"sk\", \"userID\": \"u1\"}");
    EXPECT_TRUE(CleanClaudeCodeSettings());

    EXPECT_EQ(StringMember(Parsed(settings), "theme"), "dark");
    EXPECT_EQ(MemberNames(Env()), std::vector<std::string>{"EDITOR"});
    EXPECT_EQ(MemberNames(Parsed(state)), std::vector<std::string>{"userID"});
}

TEST_F(ClaudeCodeSettingsTest, CleanLeavesAnEmptyEnvObject) {
    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-only-ours", false));
    EXPECT_TRUE(CleanClaudeCodeSettings());
    const Json env = Env();
    EXPECT_TRUE(env.is_object());
    EXPECT_TRUE(env.empty());
}

TEST_F(ClaudeCodeSettingsTest, CleanSaysWhetherClaudeCodeStillHoldsAGatewayEntry) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // no value: no settings file
        bool cleaned;
        bool untouched;
    } cases[] = {
        {"no settings file", {}, true, true},
        {"no env", "{\"theme\":   \"dark\"}", true, true},
        {"env without gateway entries", "{\"env\": {\"EDITOR\":   \"vim\"}}", true, true},
        {"env of gateway entries", "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk\", \"API_TIMEOUT_MS\": \"1\"}}", true, false},
        {"unreadable, with an entry", "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"kh\xF3" "a\"}}", false, true},
        {"unreadable, without entries", "{\"theme\": \"t\xF4i\"}", true, true},
        {"env is a string", "{\"env\": \"EDITOR=vim\"}", true, true},
        {"env is an array holding an entry", "{\"env\": [{\"ANTHROPIC_BASE_URL\": \"x\"}]}", false, true},
        // PowerShell keeps one of two equal names and ignores case; Claude Code does neither.
        {"env twice, the first with a token",
         "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"OLD\"}, \"env\": {\"EDITOR\": \"vim\"}}", false, true},
        {"ENV with a token", "{\"ENV\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk\"}}", false, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        RemoveTree(folder);
        if (row.bytes) prefix.MakeFile(settings, *row.bytes);
        EXPECT_EQ(CleanClaudeCodeSettings(), row.cleaned);
        if (row.bytes && row.untouched) {
            EXPECT_EQ(ReadRawFile(settings), *row.bytes);
        } else if (row.bytes) {
            EXPECT_TRUE(Env().empty());
        }
        EXPECT_EQ(FindFileNames(folder + L"\\*").size(), row.bytes ? 1u : 0u) << "no backup, no new file left behind";
    }
}

TEST_F(ClaudeCodeSettingsTest, ExtensionStorageGoesOnlyOnAFirstApply) {
    std::vector<WString> present;
    for (size_t i = 0; i < std::size(ExtensionStorageFolders); i += 2) {
        const WString suffix = ExtensionStorageFolders[i];
        prefix.Track(prefix.roaming + suffix.substr(0, suffix.find(L'\\', 1)));
        const WString path = prefix.roaming + suffix;
        prefix.MakeFile(path + L"\\state\\data.json", "{}");
        present.push_back(path);
    }
    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-update", false));
    for (const WString& path : present) EXPECT_TRUE(PathExists(path + L"\\state\\data.json")) << Narrow(path);

    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-first", true));
    for (const WString& path : present) {
        EXPECT_FALSE(PathExists(path)) << Narrow(path);
        EXPECT_TRUE(IsDirectory(ParentFolder(path))) << "the editor's own folder stays";
    }
}

}  // namespace
