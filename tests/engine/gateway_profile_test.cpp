/*
 * Tests the gateway profile engine: JSON escaping of a key, the exact bytes and lengths of the
 * profile, meta, state and developer-settings documents, detection of the gateway provider, and
 * the edits that apply and remove the profile in another program's meta and developer settings
 * files. Each edit function takes a DocumentRead, which is a read outcome plus text, and returns a
 * DocumentEdit saying whether the input was readable, whether it changed, the new text and any
 * previously applied id. The developer-tools tests chain EnableDevTools, BuildDevToolsRecord and
 * RestoreDevTools in that order, so the record made at apply time is what restore later reads. The
 * last tests pin which ids may name a file and where each file sits under a root.
 */
#include "engine/gateway_profile.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

#include <optional>
#include <vector>

namespace {

// Each row pairs a raw key with its expected JSON-escaped form, and the same rows drive both the
// escaping test and the document-length test.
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
        // The loop runs every row in one test, so the trace labels a failure with its row name.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(JsonEscape(row.key), row.escaped);
    }
}

TEST(GatewayProfile, DocumentsCarryTheEscapedKeyAndStatedLengths) {
    for (const KeyCase& row : KeyCases) {
        SCOPED_TRACE(row.name);
        // The builders take the already-escaped key and insert it verbatim, so escaping is the
        // caller's job.
        const Utf8String profile = BuildGatewayProfileDocument(row.escaped);
        const Utf8String state = BuildStateDocument(row.escaped);
        // The fixed text around the URL and key is 419 bytes in the profile and 55 in the state.
        // For key "K", the state is 24 bytes of braces and version line, plus 10 before the key, 1
        // for K, 3 after it, 14 before the URL and 4 after it, which makes 56 plus the URL.
        EXPECT_EQ(profile.size(), 419 + GatewayBaseUrl.size() + row.escaped.size());
        EXPECT_EQ(state.size(), 55 + GatewayBaseUrl.size() + row.escaped.size());
        // Finding the member followed by comma and newline shows that the key sits in its own
        // member, unaltered.
        EXPECT_NE(profile.find("\"inferenceGatewayApiKey\": \"" + row.escaped + "\",\n"), std::string::npos);
        EXPECT_NE(state.find("\"key\": \"" + row.escaped + "\",\n"), std::string::npos);
    }
}

TEST(GatewayProfile, ProfileBytes) {
    // This is the byte-exact profile for key "K": two-space indent, one member per line and a
    // trailing newline. Any change to the builder's layout has to be mirrored here.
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
    // The length is pinned as well as the text, so a change in layout shows up in two places.
    EXPECT_EQ(BuildMetaDocument().size(), 175u);
    // With one argument, the state document has no previousAppliedId member and "gateway" is its
    // last member.
    EXPECT_EQ(BuildStateDocument("K"), "{\n  \"version\": \"1.0.0\",\n  \"key\": \"K\",\n  \"gateway\": \"" +
                                           Utf8String(GatewayBaseUrl) + "\"\n}\n");
    EXPECT_EQ(DeveloperSettingsDocument, "{\n  \"allowDevTools\": true\n}\n");
    EXPECT_EQ(DeveloperSettingsDocument.size(), 28u);
}

// The base URL holds nothing JSON escapes, so the builders can insert it raw, and it must not end
// in a slash.
TEST(GatewayProfile, BaseUrlNeedsNoEscaping) {
    EXPECT_EQ(JsonEscape(GatewayBaseUrl), GatewayBaseUrl);
    EXPECT_NE(GatewayBaseUrl.back(), '/');
}

// HasGatewayProvider matches text rather than parsing it. The name must be followed directly by
// the colon, zero or one space after the colon both match, the value is compared case-sensitively,
// and the whole value must be present.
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

TEST(GatewayProfile, StateFileKeepsTheProfileAppliedBefore) {
    // The second argument is appended as a last member after "gateway", with a comma moved onto
    // the gateway line.
    EXPECT_EQ(BuildStateDocument("K", "work"), "{\n  \"version\": \"1.0.0\",\n  \"key\": \"K\",\n  \"gateway\": \"" +
                                                   Utf8String(GatewayBaseUrl) + "\",\n  \"previousAppliedId\": \"work\"\n}\n");
}

// This is copied into a std::string so it can be concatenated into the expected texts.
const std::string Ours(GatewayProfileId);

// These helpers cover the four read outcomes; TooLarge is the Unreadable outcome, named for the
// rows that use it.
DocumentRead Text(Utf8String text) { return {ReadOutcome::Read, std::move(text)}; }
const DocumentRead Missing{ReadOutcome::Missing, {}};
const DocumentRead Held{ReadOutcome::Held, {}};
const DocumentRead TooLarge{ReadOutcome::Unreadable, {}};

// previous is the expected previousAppliedId and defaults to empty; after is compared only where
// changed is true.
struct EditCase {
    const char* name;
    DocumentRead before;
    bool readable;
    bool changed;
    std::string after;  // the whole text, where changed
    std::string previous = "";
};

// The expected text is checked only where changed is true, because the text of an unchanged edit
// is not specified.
void ExpectEdits(const std::vector<EditCase>& cases, DocumentEdit (*edit)(const DocumentRead&)) {
    for (const EditCase& row : cases) {
        SCOPED_TRACE(row.name);
        const DocumentEdit result = edit(row.before);
        EXPECT_EQ(result.readable, row.readable);
        EXPECT_EQ(result.changed, row.changed);
        if (row.changed) {
            EXPECT_EQ(result.text, row.after);
        }
        EXPECT_EQ(result.previousAppliedId, row.previous);
    }
}

// ApplyToMeta writes the fresh meta document for a missing, blank or empty-object file. Malformed
// or unreadable input is also replaced, but reported as not readable, while a held file is left
// alone and still counts as readable. Otherwise appliedId becomes ours, the id it replaced is
// returned as previous, and other members and entries stay. On one-line input the rewritten
// entries array has no spaces, and an existing entry of ours is renamed in place with its other
// members kept.
TEST(DesktopDocuments, ApplyToMetaKeepsEveryOtherEntryAndMember) {
    const std::string entry = "{\"id\":\"" + Ours + "\",\"name\":\"Velmora DeepSeek\"}";
    ExpectEdits(
        {
            {"missing", Missing, true, true, BuildMetaDocument()},
            {"empty", Text(" \r\n"), true, true, BuildMetaDocument()},
            {"held by another program", Held, true, false, ""},
            {"too large to read", TooLarge, false, true, BuildMetaDocument()},
            {"a byte-order mark alone", Text(""), true, true, BuildMetaDocument()},
            {"an empty object", Text("{}"), true, true, BuildMetaDocument()},
            {"ours already", Text(BuildMetaDocument()), true, false, ""},
            {"another applied",
             Text("{\"sortOrder\": 1, \"appliedId\": \"work\", \"entries\": [{\"id\": \"work\", \"pinned\": true}]}"),
             true, true,
             "{\"sortOrder\": 1, \"appliedId\": \"" + Ours + "\", \"entries\": [{\"id\":\"work\",\"pinned\":true}," +
                 entry + "]}",
             "work"},
            {"ours renamed and not applied",
             Text("{\"appliedId\": \"\", \"entries\": [{\"id\": \"" + Ours + "\", \"name\": \"Old\", \"x\": 2}]}"),
             true, true,
             "{\"appliedId\": \"" + Ours + "\", \"entries\": [{\"id\":\"" + Ours +
                 "\",\"name\":\"Velmora DeepSeek\",\"x\":2}]}"},
            {"not JSON", Text("{\"entries\": ["), false, true, BuildMetaDocument()},
            {"an array", Text("[]"), false, true, BuildMetaDocument()},
            {"entries not a list", Text("{\"entries\": {}}"), false, true, BuildMetaDocument()},
            {"applied id not a string", Text("{\"appliedId\": 7}"), false, true, BuildMetaDocument()},
            {"not UTF-8", Text("{\"entries\": [{\"name\": \"t\xF4i\"}]}"), false, true, BuildMetaDocument()},
        },
        ApplyToMeta);
}

// An existing true leaves the file unchanged. A false value or the string "true" is replaced by
// literal true with the other settings kept, a missing file gets DeveloperSettingsDocument, and
// unparseable text is replaced and reported as not readable.
TEST(DesktopDocuments, EnableDevToolsKeepsEveryOtherSetting) {
    const std::string document(DeveloperSettingsDocument);
    ExpectEdits(
        {
            {"missing", Missing, true, true, document},
            {"held by another program", Held, true, false, ""},
            {"too large to read", TooLarge, false, true, document},
            {"already on", Text("{\"a\":1,\"allowDevTools\":true}"), true, false, ""},
            {"off, with another setting", Text("{\"allowDevTools\": false, \"zoom\": 1.25}"), true, true,
             "{\"allowDevTools\": true, \"zoom\": 1.25}"},
            {"\"true\" as text", Text("{\"allowDevTools\": \"true\"}"), true, true, "{\"allowDevTools\": true}"},
            {"not JSON", Text("allowDevTools=1"), false, true, document},
        },
        EnableDevTools);
}

// RemoveFromMeta drops our entry. If appliedId is still ours, it becomes the restored id, and
// Apply's own document becomes ClearedMetaDocument; if another id is applied, that id stays.
// Unlike ApplyToMeta, held and too-large files are left unchanged and count as readable, and
// malformed text naming ours is replaced but reported as not readable.
TEST(DesktopDocuments, RemoveFromMetaTakesOnlyOurEntry) {
    const std::string other = "{\"id\": \"work\"}";
    struct Case {
        const char* name;
        DocumentRead before;
        std::string restored;
        bool readable;
        bool changed;
        std::string after;
    } cases[] = {
        {"as Apply wrote it", Text(BuildMetaDocument()), "", true, true, std::string(ClearedMetaDocument)},
        {"another entry, the earlier one applied again",
         Text("{\"appliedId\": \"" + Ours + "\", \"entries\": [" + other + ", {\"id\": \"" + Ours + "\"}]}"), "work",
         true, true, "{\"appliedId\": \"work\", \"entries\": [{\"id\":\"work\"}]}"},
        {"another applied by the user since",
         Text("{\"appliedId\": \"mine\", \"entries\": [{\"id\": \"" + Ours + "\"}]}"), "work", true, true,
         "{\"appliedId\": \"mine\", \"entries\": []}"},
        {"not ours", Text("{\"appliedId\": \"mine\"}"), "", true, false, ""},
        {"held by another program", Held, "", true, false, ""},
        {"too large to read", TooLarge, "", true, false, ""},
        {"naming ours, not JSON", Text("{\"appliedId\": \"" + Ours + "\""), "", false, true,
         std::string(ClearedMetaDocument)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // ExpectEdits is not used here, because this function also takes the id to restore.
        const DocumentEdit result = RemoveFromMeta(row.before, row.restored);
        EXPECT_EQ(result.readable, row.readable);
        EXPECT_EQ(result.changed, row.changed);
        if (row.changed) {
            EXPECT_EQ(result.text, row.after);
        }
    }
}

// What Apply switched on, Reset gives back while it is still Apply's: the
// record beside the file knows how it was.
TEST(DesktopDocuments, DeveloperToolsComeBackAsTheyWere) {
    // same leaves the file exactly as Apply wrote it.
    const auto same = [](const Utf8String& written) { return written; };
    struct Case {
        const char* name;
        DocumentRead before;
        // This simulates whatever happens to the file between Apply and Reset.
        std::function<Utf8String(const Utf8String&)> meanwhile;
        bool deleted;
        std::string after;  // "" where the file stays as it is
    } cases[] = {
        {"a file Apply made, unchanged since", Missing, same, true, ""},
        {"a file Apply made, with a setting added since", Missing,
         [](const Utf8String&) { return Utf8String("{\"allowDevTools\": true, \"zoom\": 2}"); }, false,
         "{\"zoom\": 2}"},
        {"off before", Text("{\"allowDevTools\": false, \"zoom\": 1.25}"), same, false,
         "{\"allowDevTools\": false, \"zoom\": 1.25}"},
        {"absent before", Text("{\"zoom\": 1}"), same, false, "{\"zoom\": 1}"},
        {"switched off since by the user", Text("{\"allowDevTools\": false}"),
         [](const Utf8String&) { return Utf8String("{\"allowDevTools\": false, \"mine\": 1}"); }, false, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const DocumentEdit edit = EnableDevTools(row.before);
        ASSERT_TRUE(edit.changed);
        // Missing stands for no earlier record, as on a first Apply.
        const Utf8String record = BuildDevToolsRecord(row.before, edit.text, Missing);
        // If Apply created the file and it is unchanged, the file is deleted; if settings were
        // added since, only allowDevTools is removed. If the file existed before, its earlier text
        // comes back, and if the user switched tools off since, nothing changes.
        const DevToolsRestore restore = RestoreDevTools(Text(row.meanwhile(edit.text)), Text(record));
        EXPECT_EQ(restore.deleteFile, row.deleted);
        EXPECT_EQ(restore.edit.changed, !row.after.empty());
        if (!row.after.empty()) {
            EXPECT_EQ(restore.edit.text, row.after);
        }
    }
}

TEST(DesktopDocuments, ALaterApplyKeepsWhatStoodBeforeTheFirst) {
    const DocumentRead off = Text("{\"allowDevTools\": false}");
    const Utf8String first = BuildDevToolsRecord(off, EnableDevTools(off).text, Missing);
    // The user switched it off again; the next Apply switches it on.
    const Utf8String second = BuildDevToolsRecord(off, EnableDevTools(off).text, Text(first));
    // An existing record wins over the new before-state, so a repeated Apply never records its own
    // "on" as the original.
    EXPECT_EQ(second, first);
    const DocumentRead made = Missing;
    const Utf8String created = BuildDevToolsRecord(made, EnableDevTools(made).text, Missing);
    // The earlier record says Apply created the file, but the user has since added x; the record
    // built later still carries "created" from the earlier one.
    const Utf8String later = BuildDevToolsRecord(Text("{\"allowDevTools\": false, \"x\": 1}"),
                                                 "{\n  \"allowDevTools\": true,\n  \"x\": 1\n}\n", Text(created));
    const DevToolsRestore restore = RestoreDevTools(Text("{\n  \"allowDevTools\": true,\n  \"x\": 1\n}\n"), Text(later));
    // Because the file now holds x, it is kept and only allowDevTools is removed, instead of being
    // deleted.
    EXPECT_FALSE(restore.deleteFile) << "the file Apply made holds the user's setting since";
    EXPECT_EQ(restore.edit.text, "{\n  \"x\": 1\n}\n");
}

// Another program's numbers, escapes and layout stay as it wrote them, where
// a reader would read them otherwise once rewritten.
TEST(DesktopDocuments, MembersWeDoNotChangeKeepTheirText) {
    const std::string odd =
        "\t\"big\": 12345678901234567890123,\r\n\t\"negativeZero\": -0,\r\n\t\"ratio\": 1.50,\r\n"
        "\t\"name\": \"caf\\u00e9 \\/ \\\"x\\\"\",\r\n\t\"nested\": {\"a\" : [1, {\"b\": \"}\"}]}";
    // A changed value is indented two spaces a level below its member.
    const std::string entry = "\r\n\t  {\r\n\t    \"id\": \"" + Ours + "\",\r\n\t    \"name\": \"Velmora DeepSeek\"\r\n\t  }";
    // A new member follows the document's own indent and line endings and goes after the last
    // member; ApplyToMeta appends appliedId when it is absent. A name given twice forces a full
    // rewrite in two-space, line-feed layout that keeps the last value.
    struct Case {
        const char* name;
        std::function<DocumentEdit(const DocumentRead&)> edit;
        std::string before;
        std::string after;
    } cases[] = {
        {"developer tools switched on", EnableDevTools, "{\r\n" + odd + "\r\n}\r\n",
         "{\r\n" + odd + ",\r\n\t\"allowDevTools\": true\r\n}\r\n"},
        {"developer tools off before, on one line", EnableDevTools, "{\"allowDevTools\":false, \"n\": 1.0}",
         "{\"allowDevTools\":true, \"n\": 1.0}"},
        {"our profile applied", ApplyToMeta, "{\r\n" + odd + ",\r\n\t\"entries\": []\r\n}\r\n",
         "{\r\n" + odd + ",\r\n\t\"entries\": [" + entry + "\r\n\t],\r\n\t\"appliedId\": \"" + Ours + "\"\r\n}\r\n"},
        {"our profile taken out", [](const DocumentRead& read) { return RemoveFromMeta(read, "work"); },
         "{\r\n\t\"appliedId\": \"" + Ours + "\",\r\n" + odd + ",\r\n\t\"entries\": [{\"id\": \"" + Ours + "\"}]\r\n}",
         "{\r\n\t\"appliedId\": \"work\",\r\n" + odd + ",\r\n\t\"entries\": []\r\n}"},
        {"the same name twice", EnableDevTools, "{\"a\": 1.0, \"a\": 2.0}",
         "{\n  \"a\": 2.0,\n  \"allowDevTools\": true\n}\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const DocumentEdit edit = row.edit(Text(row.before));
        EXPECT_TRUE(edit.readable);
        EXPECT_EQ(edit.text, row.after);
    }
    // What Reset gives back is the file as it was, byte for byte.
    const std::string oneLine = "{\"allowDevTools\":false, \"n\": 1.0}";
    // For both layouts, restoring from the record gives back the original text byte for byte.
    for (const std::string& before : {"{\r\n" + odd + "\r\n}\r\n", oneLine}) {
        const DocumentEdit on = EnableDevTools(Text(before));
        const Utf8String record = BuildDevToolsRecord(Text(before), on.text, Missing);
        const DevToolsRestore restore = RestoreDevTools(Text(on.text), Text(record));
        EXPECT_EQ(restore.edit.text, before);
    }
}

TEST(DesktopDocuments, OnlyPlainProfileIdsNameAFile) {
    // Narrow only turns the wide id into text for the failure message.
    for (const wchar_t* id : {L"work", L"c9d4012c-87b9", L"a_b.c"}) EXPECT_TRUE(IsProfileFileStem(id)) << Narrow(id);
    // An id used as a file stem must be non-empty, must not start with a dot, and must hold no
    // separator, colon or non-ASCII character.
    for (const wchar_t* id : {L"", L"..", L".hidden", L"..\\..\\x", L"a/b", L"a:b", L"tệp"}) {
        EXPECT_FALSE(IsProfileFileStem(id)) << Narrow(id);
    }
}

TEST(GatewayProfile, PathsInsideARoot) {
    // Paths are joined with backslashes: the profile is named by its id under configLibrary, the
    // meta file is _meta.json beside it, and the state file sits directly in the root.
    EXPECT_EQ(ProfilePath(L"R"), L"R\\configLibrary\\c9d4012c-87b9-7f89-c3e1-2598782c88cd.json");
    EXPECT_EQ(MetaPath(L"R"), L"R\\configLibrary\\_meta.json");
    EXPECT_EQ(StatePath(L"R"), L"R\\.tarnwick.json");
}

}  // namespace
