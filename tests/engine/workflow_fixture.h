#pragma once
// What the Apply and Reset tests share: the prefix with one packaged
// install, the real window, and the files the Apply writes.
#include "engine/gateway_profile.h"
#include "support/json_document.h"
#include "support/test_support.h"
#include "support/ui_fixture.h"

#include <gtest/gtest.h>

class WorkflowTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    HelperLog log{prefix};
    WString package = prefix.MakePackage(L"Claude_pzs8sxrjxfjjc");
    RootList roots = {prefix.Track(prefix.local + L"\\Claude-3p"), package + L"\\LocalCache\\Local\\Claude-3p",
                      package + L"\\LocalState\\Claude-3p"};
    WString claudeCode = prefix.Track(prefix.profile + L"\\.claude");
    WString settings = claudeCode + L"\\settings.json";
    MainWindowFixture window;

    WorkflowTest() { prefix.TrackApplyWrites(); }

    // The ANTHROPIC_AUTH_TOKEN in the Claude Code settings, or "" without one.
    std::string ClaudeCodeToken() {
        const Utf8String bytes = ReadRawFile(settings);
        if (bytes.empty()) return "";
        const Json doc = ParseJson(bytes);
        return doc.contains("env") ? StringMember(doc["env"], "ANTHROPIC_AUTH_TOKEN") : "";
    }
};
