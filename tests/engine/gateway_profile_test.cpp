#include "engine/gateway_profile.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    const char* name;
    std::string key;
    std::string escaped;
};

const KeyCase KeyCases[] = {
    {"plain", "sk-abc_123", "sk-abc_123"},
    {"double quote", "a\"b", "a\\\"b"},
    {"backslash", "a\\b", "a\\\\b"},
    {"tab, line feed, carriage return", "a\tb\nc\rd", "a\\tb\\nc\\rd"},
    {"control bytes", std::string("\x01\x08\x1B\x1F", 4), "\\u0001\\u0008\\u001b\\u001f"},
    {"nul byte", std::string("a\0b", 3), "a\\u0000b"},
    {"solidus and DEL stay", "a/b\x7F", "a/b\x7F"},
    {"non-ASCII stays raw UTF-8", "kh\xC3\xB3\xC3\xA1", "kh\xC3\xB3\xC3\xA1"},
    {"empty", "", ""},
};

TEST(JsonEscape, EscapesOnlyWhatJsonNeeds) {
    for (const KeyCase& row : KeyCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(JsonEscape(row.key), row.escaped);
    }
}

TEST(GatewayProfile, DocumentsCarryTheEscapedKeyAndStatedLengths) {
    for (const KeyCase& row : KeyCases) {
        SCOPED_TRACE(row.name);
        const Utf8String profile = BuildGatewayProfileDocument(row.escaped);
        const Utf8String state = BuildStateDocument(row.escaped);
        EXPECT_EQ(profile.size(), 419 + GatewayBaseUrl.size() + row.escaped.size());
        EXPECT_EQ(state.size(), 55 + GatewayBaseUrl.size() + row.escaped.size());
        EXPECT_NE(profile.find("\"inferenceGatewayApiKey\": \"" + row.escaped + "\",\n"), std::string::npos);
        EXPECT_NE(state.find("\"key\": \"" + row.escaped + "\",\n"), std::string::npos);
    }
}

TEST(GatewayProfile, ProfileBytes) {
    const Utf8String expected = "{\n"
                                "  \"inferenceProvider\": \"gateway\",\n"
                                "  \"inferenceGatewayBaseUrl\": \"" + Utf8String(GatewayBaseUrl) + "\",\n"
                                "  \"inferenceGatewayApiKey\": \"K\",\n"
                                "  \"inferenceGatewayAuthScheme\": \"x-api-key\",\n"
                                "  \"inferenceCredentialKind\": \"static\",\n"
                                "  \"modelDiscoveryEnabled\": true,\n"
                                "  \"inferenceModels\": [\n"
                                "    {\"name\": \"velm/deepseek-v4.1-flash\"},\n"
                                "    {\"name\": \"velm/glm-5.3-flash\"}\n"
                                "  ],\n"
                                "  \"chatTabEnabled\": true,\n"
                                "  \"coworkTabEnabled\": true,\n"
                                "  \"isClaudeCodeForDesktopEnabled\": true\n"
                                "}\n";
    EXPECT_EQ(BuildGatewayProfileDocument("K"), expected);
}

TEST(GatewayProfile, MetaStateAndDeveloperSettingsBytes) {
    EXPECT_EQ(BuildMetaDocument(),
              "{\n"
              "  \"appliedId\": \"c9d4012c-87b9-7f89-c3e1-2598782c88cd\",\n"
              "  \"entries\": [\n"
              "    {\n"
              "      \"id\": \"c9d4012c-87b9-7f89-c3e1-2598782c88cd\",\n"
              "      \"name\": \"Velmora DeepSeek\"\n"
              "    }\n"
              "  ]\n"
              "}\n");
    EXPECT_EQ(BuildMetaDocument().size(), 175u);
    EXPECT_EQ(BuildStateDocument("K"), "{\n  \"version\": \"1.0.0\",\n  \"key\": \"K\",\n  \"gateway\": \"" +
                                           Utf8String(GatewayBaseUrl) + "\"\n}\n");
    EXPECT_EQ(DeveloperSettingsDocument, "{\n  \"allowDevTools\": true\n}\n");
    EXPECT_EQ(DeveloperSettingsDocument.size(), 28u);
}

TEST(GatewayProfile, BaseUrlNeedsNoEscaping) {
    EXPECT_EQ(JsonEscape(GatewayBaseUrl), GatewayBaseUrl);
    EXPECT_NE(GatewayBaseUrl.back(), '/');
}

TEST(HasGatewayProvider, RecognisesOnlyTheProviderMember) {
    struct Case {
        const char* name;
        std::string bytes;
        bool expected;
    } cases[] = {
        {"written profile", BuildGatewayProfileDocument("k"), true},
        {"no space after colon", "{\"inferenceProvider\":\"gateway\"}", true},
        {"space before colon", "{\"inferenceProvider\" : \"gateway\"}", false},
        {"other case", "{\"inferenceProvider\": \"Gateway\"}", false},
        {"other provider", "{\"inferenceProvider\": \"direct\"}", false},
        {"empty", "", false},
        {"truncated pattern", "\"inferenceProvider\":\"gatewa", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HasGatewayProvider(row.bytes), row.expected);
    }
}

TEST(GatewayProfile, PathsInsideARoot) {
    EXPECT_EQ(ProfilePath(L"R"), L"R\\configLibrary\\c9d4012c-87b9-7f89-c3e1-2598782c88cd.json");
    EXPECT_EQ(MetaPath(L"R"), L"R\\configLibrary\\_meta.json");
    EXPECT_EQ(StatePath(L"R"), L"R\\.tarnwick.json");
}

}  // namespace
