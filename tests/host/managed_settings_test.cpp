/*
 * Checks how managed settings are found. FindManagedNames parses one JSON text, says whether it is
 * an object and lists the gateway variable names and key-helper setting it sets.
 * FindManagedSources looks through six registry and file places and returns one ManagedSource for
 * each place that touches those names or cannot be read. The fixture tracks both file folders in a
 * prefix and requires that no source exists beforehand, so each row sees only what it made.
 */
#include "host/managed_settings.h"

#include "engine/claude_code_settings.h"
#include "host/config_roots.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>

namespace {

// Asserts that the text parsed as an object, then copies the found names in the order their
// container keeps, which the expected lists below follow.
std::vector<std::string> Found(std::string_view json) {
    const ManagedNames names = FindManagedNames(json, GatewayEnvNames);
    EXPECT_TRUE(names.isObject) << json;
    return {names.found.begin(), names.found.end()};
}

TEST(FindManagedNames, OnlyGatewayEntriesOfEnvAndTheKeyHelperMatter) {
    struct Case {
        const char* name;
        std::string json;
        std::vector<std::string> found;
    } cases[] = {
        {"nothing of ours", "{\"permissions\": {\"deny\": [\"Read(./.env)\"]}, \"env\": {\"HTTPS_PROXY\": \"x\"}}", {}},
        {"base URL", "{\"env\": {\"ANTHROPIC_BASE_URL\": \"https://llm.corp.example\"}}", {"ANTHROPIC_BASE_URL"}},
        {"any case, as Windows reads variables", "{\"env\": {\"anthropic_auth_token\": \"x\"}}", {"anthropic_auth_token"}},
        {"escaped name", "{\"env\": {\"API_TIMEOUT_\\u004dS\": \"1\"}}", {"API_TIMEOUT_MS"}},
        {"key helper", "{\"apiKeyHelper\": \"C:\\\\bin\\\\key.cmd\", \"model\": \"x\"}", {"apiKeyHelper"}},
        {"names below env's level do not count",
         "{\"mcpServers\": {\"s\": {\"env\": {\"ANTHROPIC_API_KEY\": \"x\"}}}, \"x\": {\"apiKeyHelper\": 1}}", {}},
        {"both", "{\"env\": {\"CLAUDE_CODE_USE_GATEWAY\": \"0\"}, \"apiKeyHelper\": \"k\"}",
         {"CLAUDE_CODE_USE_GATEWAY", "apiKeyHelper"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Found(row.json), row.found);
    }
}

// Each of these leaves isObject false: empty text, an array, an unclosed object, a bad literal, a
// second object after the first, a raw control character in a string, and 300 nested arrays.
TEST(FindManagedNames, TextThatIsNoObjectIsNotRead) {
    const std::string texts[] = {"", "[]", "{\"env\": {\"ANTHROPIC_BASE_URL\": \"x\"}", "{\"a\": tru}", "{} {}",
                                   "{\"a\": \"\x01\"}",
                                 "{\"too deep\": " + std::string(300, '[') + std::string(300, ']') + "}"};
    for (const std::string& json : texts) {
        EXPECT_FALSE(FindManagedNames(json, GatewayEnvNames).isObject) << json;
    }
}

// Each of the six places, made present in the prefix for one row.
class ManagedSourcesTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    WString programFilesFile = ProgramFilesFolder() + L"\\ClaudeCode\\managed-settings.json";
    WString programDataFile = ProgramDataFolder() + L"\\ClaudeCode\\managed-settings.json";

    // Tracking hands both folders to the prefix. The check keeps a source already in the prefix
    // from being counted as one a row made.
    void SetUp() override {
        prefix.Track(ParentFolder(programFilesFile));
        prefix.Track(ParentFolder(programDataFile));
        ASSERT_TRUE(FindManagedSources(GatewayEnvNames).empty()) << "the prefix already holds managed settings";
    }
};

// Makes one source present; what it returns keeps it so.
using MakeSource = std::function<std::shared_ptr<void>()>;

// Returning shared_ptr<void> lets registry rows and file rows share one MakeSource type; the value
// stays set while the pointer lives.
std::shared_ptr<void> Registry(HKEY root, const wchar_t* key, const wchar_t* name, const WString& value) {
    return std::make_shared<ScopedRegistryValue>(root, key, name, value);
}

// Desktop rows expect no names, because the policy key's presence alone makes the source. Code
// registry sources are named by their key with (Settings) after it, and file sources by their
// path. The ProgramData file starts with a byte-order mark and must still be readable.
TEST_F(ManagedSourcesTest, EachSourceIsFoundAndNamed) {
    const WString codeSettings = L"{\"env\": {\"ANTHROPIC_BASE_URL\": \"https://llm.corp.example\"}}";
    struct Case {
        const char* name;
        MakeSource make;
        ManagedClient client;
        WString where;
        std::vector<WString> names;
    } cases[] = {
        {"Desktop, machine", [] { return Registry(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies\\Claude", L"inferenceProvider", L"vertex"); },
         ManagedClient::ClaudeDesktop, L"HKLM\\SOFTWARE\\Policies\\Claude", {}},
        {"Desktop, user", [] { return Registry(HKEY_CURRENT_USER, L"SOFTWARE\\Policies\\Claude", L"inferenceProvider", L"gateway"); },
         ManagedClient::ClaudeDesktop, L"HKCU\\SOFTWARE\\Policies\\Claude", {}},
        {"Code, machine value", [&] { return Registry(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies\\ClaudeCode", L"Settings", codeSettings); },
         ManagedClient::ClaudeCode, L"HKLM\\SOFTWARE\\Policies\\ClaudeCode (Settings)", {L"ANTHROPIC_BASE_URL"}},
        {"Code, user value", [] { return Registry(HKEY_CURRENT_USER, L"SOFTWARE\\Policies\\ClaudeCode", L"Settings", L"{\"apiKeyHelper\": \"k.cmd\"}"); },
         ManagedClient::ClaudeCode, L"HKCU\\SOFTWARE\\Policies\\ClaudeCode (Settings)", {L"apiKeyHelper"}},
        {"Code, Program Files", [this] {
             // The file stays until the loop removes it, so the lambda returns an empty keeper.
             prefix.MakeFile(programFilesFile, "{\"env\": {\"ANTHROPIC_MODEL\": \"x\", \"API_TIMEOUT_MS\": \"1\"}}");
             return std::shared_ptr<void>();
         },
         ManagedClient::ClaudeCode, programFilesFile, {L"ANTHROPIC_MODEL", L"API_TIMEOUT_MS"}},
        {"Code, ProgramData", [this] {
             prefix.MakeFile(programDataFile, "\xEF\xBB\xBF{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk-corp\"}}");
             return std::shared_ptr<void>();
         },
         ManagedClient::ClaudeCode, programDataFile, {L"ANTHROPIC_AUTH_TOKEN"}},
    };
    for (Case& row : cases) {
        SCOPED_TRACE(row.name);
        // made holds any registry value until the end of this iteration.
        const std::shared_ptr<void> made = row.make();
        const std::vector<ManagedSource> sources = FindManagedSources(GatewayEnvNames);
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(sources[0].client, row.client);
        EXPECT_EQ(Narrow(sources[0].where), Narrow(row.where));
        EXPECT_TRUE(sources[0].readable);
        EXPECT_EQ(sources[0].names, row.names);
        // Removing both files after each row leaves the next row with only its own source.
        RemoveTree(programFilesFile);
        RemoveTree(programDataFile);
    }
}

// None of these counts: a file whose env holds only a proxy, a machine Settings value without our
// names, and a user key whose only value is not Settings.
TEST_F(ManagedSourcesTest, SettingsThatLeaveOursAloneDoNotCount) {
    prefix.MakeFile(programFilesFile, "{\"permissions\": {\"deny\": [\"Bash(curl:*)\"]}, \"env\": {\"HTTPS_PROXY\": \"p\"}}");
    ScopedRegistryValue value(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies\\ClaudeCode", L"Settings", L"{\"model\": \"x\"}");
    ScopedRegistryValue emptyKey(HKEY_CURRENT_USER, L"SOFTWARE\\Policies\\ClaudeCode", L"Other", L"1");
    EXPECT_TRUE(FindManagedSources(GatewayEnvNames).empty());
}

// Broken JSON in a file and in a value still counts, with readable false; the user registry value
// is listed before the ProgramData file.
TEST_F(ManagedSourcesTest, WhatCannotBeReadIsNamedAsPresent) {
    prefix.MakeFile(programDataFile, "{\"env\": {\"ANTHROPIC_BASE_URL\": ");
    ScopedRegistryValue value(HKEY_CURRENT_USER, L"SOFTWARE\\Policies\\ClaudeCode", L"Settings", L"not json");
    const std::vector<ManagedSource> sources = FindManagedSources(GatewayEnvNames);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(Narrow(sources[0].where), "HKCU\\SOFTWARE\\Policies\\ClaudeCode (Settings)");
    EXPECT_EQ(Narrow(sources[1].where), Narrow(programDataFile));
    for (const ManagedSource& source : sources) EXPECT_FALSE(source.readable);
}

}  // namespace
