/*
 * Checks UiText and UiTextWith, which look up a text by key in the language held in
 * g_state.UiLanguage. In sets that language and then looks the key up, and TearDown puts
 * UiLanguage back to 1, so later tests start from the same state. The cases pin the Vietnamese
 * texts unit by unit, show which language values choose which column, tie the gateway address in
 * the texts to GatewayBaseUrl, expect empty text for unknown keys, and require every mark to be
 * filled.
 */
#include "ui/text_catalogue.h"

#include "engine/gateway_profile.h"
#include "support/test_support.h"
#include "ui/window_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class TextCatalogueTest : public ::testing::Test {
protected:
    void TearDown() override { g_state.UiLanguage = 1; }
    static WString In(BYTE language, const char* key) {
        g_state.UiLanguage = language;
        return UiText(key);
    }
};

// The units are given as numbers, so the expectation does not depend on how the test source is
// decoded. A wrongly decoded literal in the catalogue changes at least one unit.
TEST_F(TextCatalogueTest, VietnameseTextsSurviveTheCompilerCodeUnitForCodeUnit) {
    struct Case {
        const char* key;
        std::vector<wchar_t> units;
    } cases[] = {
        {"signed", {0x0110, 0x00E3, 0x0020, 0x0063, 0x1EA5, 0x0075, 0x0020, 0x0068, 0x00EC, 0x006E, 0x0068}},
        {"status", {0x0054, 0x0052, 0x1EA0, 0x004E, 0x0047, 0x0020, 0x0054, 0x0048, 0x00C1, 0x0049}},
        {"login", {0x00C1, 0x0070, 0x0020, 0x0064, 0x1EE5, 0x006E, 0x0067}},
        {"fail", {0x0054, 0x0068, 0x1EA5, 0x0074, 0x0020, 0x0062, 0x1EA1, 0x0069}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(In(1, row.key), WString(row.units.begin(), row.units.end()));
    }
    // Unit 13 of "sub" must be U+2192, the rightwards arrow.
    EXPECT_EQ(In(1, "sub")[13], 0x2192);
}

TEST_F(TextCatalogueTest, LanguageSelectsTheColumn) {
    struct Case {
        const char* key;
        const wchar_t* vietnamese;
        const wchar_t* english;
    } cases[] = {
        {"lang", L"EN", L"VI"},
        {"reset", L"Reset", L"Reset"},
        {"rst_t", L"Reset", L"Reset"},
        {"key", L"API KEY", L"API KEY"},
        {"idle", L"Chưa cấu hình", L"Not configured"},
        {"signed", L"Đã cấu hình", L"Configured"},
        {"show", L"Hiện key", L"Show key"},
        {"fail_w", L"Không ghi được cấu hình.\n\nĐóng Claude Desktop rồi thử lại.",
         L"Could not write config.\n\nQuit Claude Desktop and try again."},
        {"rst_ok", L"Đã reset.\n\nKhởi động lại Claude Desktop / reload VS Code nếu đang mở.",
         L"Reset done.\n\nRestart Claude Desktop / reload VS Code if open."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(In(1, row.key), row.vietnamese);
        EXPECT_EQ(In(0, row.key), row.english);
        // 7, which is neither 0 nor 1, also gets the English column.
        EXPECT_EQ(In(7, row.key), row.english);
    }
}

TEST_F(TextCatalogueTest, AddressesComeFromTheGatewayConstant) {
    const WString origin = Utf8ToWide(GatewayBaseUrl);
    WString host = origin.substr(origin.find(L"//") + 2);
    host = host.substr(0, host.find(L':'));
    EXPECT_EQ(In(1, "gw"), L"Gateway: " + host + L" · x-api-key");
    EXPECT_EQ(In(0, "gw"), In(1, "gw"));
    EXPECT_EQ(In(0, "denied"), L"Key is wrong, disabled or expired.\n\nCheck it at " + origin + L"/check");
    EXPECT_EQ(In(0, "no_claude"), L"Claude Desktop not found.\n\nDownload: https://claude.ai/download");
    EXPECT_EQ(In(1, "no_claude"), L"Không tìm thấy Claude Desktop.\n\nTải tại https://claude.ai/download");
}

TEST_F(TextCatalogueTest, UnknownKeysGiveEmptyTextNeverNull) {
    // Lookups are case-sensitive, so "Show" and "SIGNED" count as unknown, as does the empty key.
    for (const char* key : {"Show", "", "nope", "SIGNED"}) {
        SCOPED_TRACE(key);
        ASSERT_NE(UiText(key), nullptr);
        EXPECT_EQ(In(1, key), L"");
        EXPECT_EQ(In(0, key), L"");
    }
}

// Every mark of every text is filled, in both languages: a text shown with
// a "%" left in it reads as a fault. Values are made apart from every word
// of the catalogue, so that a mark left over cannot pass for one.
TEST_F(TextCatalogueTest, EveryMarkIsFilledInBothLanguages) {
    for (const char* key : CatalogueKeys()) {
        for (const BYTE language : {BYTE{0}, BYTE{1}}) {
            SCOPED_TRACE(std::string(key) + (language ? " (vi)" : " (en)"));
            g_state.UiLanguage = language;
            // U+2460 and U+2461 are circled digits, which appear in no text of the catalogue.
            const WString filled = UiTextWith(key, L"\u2460", L"\u2461");
            EXPECT_EQ(filled.find(L'%'), WString::npos) << Narrow(filled);
            const WString text = UiText(key);
            // The first value has to appear in the filled text exactly when the unfilled text
            // holds "%1".
            EXPECT_EQ(filled.find(L"\u2460") != WString::npos, text.find(L"%1") != WString::npos);
        }
    }
}

}  // namespace
