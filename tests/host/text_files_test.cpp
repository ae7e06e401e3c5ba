/*
 * Checks the text-file helpers against real files. It covers conversion between UTF-8 and wide
 * text, reading with byte-order-mark stripping and a size cap, and whole-file writes. It also
 * covers a replace that writes only over the content a read saw, numbered backups, and the path
 * and JSON-scanning helpers. File tests work in a folder the prefix tracks, made in SetUp, and
 * several count the names left in it to show that a refused write left nothing behind.
 */
#include "host/text_files.h"

#include "host/handles.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class TextFilesTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    WString folder = prefix.Track(prefix.local + L"\\twk-files-test");
    WString file = folder + L"\\data.json";
    void SetUp() override { prefix.MakeFolder(folder); }
};

TEST(Utf8Conversion, RoundTripsNonAsciiText) {
    // Includes a character outside the basic plane, which takes a surrogate pair in wide text.
    const WString text = L"Đã cấu hình → ✓ \U0001F600";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    EXPECT_EQ(WideToUtf8(L"é"), "\xC3\xA9");
    EXPECT_EQ(Utf8ToWide(""), L"");
    EXPECT_EQ(WideToUtf8(L""), "");
}

TEST(Utf8Conversion, InvalidBytesBecomeReplacementCharacters) {
    // The invalid byte alone becomes U+FFFD; the letters around it survive.
    EXPECT_EQ(Utf8ToWide("a\xFF" "b"), L"a\uFFFDb");
}

TEST(Utf8Conversion, EmbeddedNulIsKept) {
    // The explicit length keeps the NUL inside the view.
    EXPECT_EQ(Utf8ToWide(std::string_view("a\0b", 3)), WString(L"a\0b", 3));
}

// Only all three mark bytes are removed; one or two of them at the start are data and stay.
TEST_F(TextFilesTest, ReadStripsOnlyAWholeByteOrderMark) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"plain", "{\"a\": 1}", "{\"a\": 1}"},
        {"bom and text", "\xEF\xBB\xBF{}", "{}"},
        {"bom alone", "\xEF\xBB\xBF", ""},
        {"one byte of a bom", "\xEF", "\xEF"},
        {"two bytes of a bom", "\xEF\xBB", "\xEF\xBB"},
        {"empty", "", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        WriteTestFile(file, row.bytes);
        EXPECT_EQ(ReadUtf8File(file), row.expected);
    }
}

// A file of exactly MaxReadFileSize bytes is read whole; one byte more gives empty text, not a cut
// one.
TEST_F(TextFilesTest, ReadStopsAtFourMebibytes) {
    WriteTestFile(file, std::string(MaxReadFileSize, 'x'));
    EXPECT_EQ(ReadUtf8File(file).size(), static_cast<size_t>(MaxReadFileSize));
    WriteTestFile(file, std::string(MaxReadFileSize + 1, 'x'));
    EXPECT_EQ(ReadUtf8File(file), "");
}

TEST_F(TextFilesTest, ReadOfMissingFileOrFolderIsEmpty) {
    EXPECT_EQ(ReadUtf8File(folder + L"\\missing.json"), "");
    // A folder read as a file also gives empty text.
    EXPECT_EQ(ReadUtf8File(folder), "");
}

// The shorter second write must leave no tail of the first, and an empty write keeps a zero-byte
// file.
TEST_F(TextFilesTest, WriteReplacesContentExactly) {
    ASSERT_TRUE(WriteUtf8File(file, "first, and longer"));
    ASSERT_TRUE(WriteUtf8File(file, "second\n"));
    EXPECT_EQ(ReadRawFile(file), "second\n");
    ASSERT_TRUE(WriteUtf8File(file, ""));
    EXPECT_TRUE(PathExists(file));
    EXPECT_EQ(ReadRawFile(file), "");
}

TEST_F(TextFilesTest, WriteFailsWithoutParentFolderOrWhileFileIsHeld) {
    EXPECT_FALSE(WriteUtf8File(folder + L"\\no\\such\\file.json", "x"));
    ASSERT_TRUE(WriteUtf8File(file, "kept"));
    {
        // Share mode 0 shuts out every other opener, so the write is refused and "kept" stays.
        FileHandle held(CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.Valid());
        EXPECT_FALSE(WriteUtf8File(file, "lost"));
    }
    EXPECT_EQ(ReadRawFile(file), "kept");
}

TEST_F(TextFilesTest, WriteLeavesNoNewFileBehindWhenItFails) {
    ASSERT_TRUE(WriteUtf8File(file, "kept"));
    {
        // This reader shares reading and writing but not deletion. The write fails, and only
        // data.json stays in the folder.
        FileHandle held(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    0, nullptr));
        ASSERT_TRUE(held.Valid());
        EXPECT_FALSE(WriteUtf8File(file, "lost")) << "a reader that does not share deletion holds the name";
    }
    EXPECT_EQ(ReadRawFile(file), "kept");
    EXPECT_EQ(FindFileNames(folder + L"\\*").size(), 1u) << "the new file was removed again";
}

// What another program wrote after the read is never written over: the
// file is compared once the new content stands beside it.
TEST_F(TextFilesTest, ReplaceUnchangedFileLeavesAChangeMadeSinceTheRead) {
    struct Case {
        const char* name;
        std::optional<std::string> before;  // no value: no file when read
        std::optional<std::string> since;   // what another program left since; no value: nothing changed
        SwapOutcome outcome;
    } cases[] = {
        {"unchanged", "{\"a\": 1}", std::nullopt, SwapOutcome::Swapped},
        {"changed since", "{\"a\": 1}", "{\"a\": 2}", SwapOutcome::Changed},
        {"same length, other bytes", "{\"a\": 1}", "{\"a\": 3}", SwapOutcome::Changed},
        {"a byte-order mark added", "{\"a\": 1}", "\xEF\xBB\xBF{\"a\": 1}", SwapOutcome::Changed},
        {"missing, still missing", std::nullopt, std::nullopt, SwapOutcome::Swapped},
        {"missing, then made", std::nullopt, "{}", SwapOutcome::Changed},
    };
    // Each row starts without the file, makes the before content if any, reads, lets another
    // writer leave the since content if any, then replaces. Swapped means "ours" was written;
    // Changed leaves the since content in place. The same length with other bytes still counts as
    // a change, so content is compared and not size, and an added byte-order mark counts even
    // though the read stripped it.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        DeleteFileW(file.c_str());
        if (row.before) prefix.MakeFile(file, *row.before);
        const DocumentRead read = ReadDocument(file);
        if (row.since) prefix.MakeFile(file, *row.since);
        EXPECT_EQ(ReplaceUnchangedFile(file, "ours", read), row.outcome);
        const std::string expected = row.outcome == SwapOutcome::Swapped ? "ours" : *row.since;
        EXPECT_EQ(ReadRawFile(file), expected);
        EXPECT_EQ(FindFileNames(folder + L"\\*").size(), 1u) << "a new file stayed behind";
    }
}

// A missing parent folder also gives Missing, and an empty file is still Read. A folder, or a file
// over the cap, is Unreadable. A writer sharing read and write makes the file Held, and
// ReadUtf8File then gives empty text.
TEST_F(TextFilesTest, ReadDocumentTellsMissingHeldAndUnreadable) {
    const auto outcome = [](const WString& path) { return ReadDocument(path).outcome; };
    EXPECT_EQ(outcome(folder + L"\\missing.json"), ReadOutcome::Missing);
    EXPECT_EQ(outcome(folder + L"\\no-folder\\missing.json"), ReadOutcome::Missing);
    ASSERT_TRUE(WriteUtf8File(file, ""));
    EXPECT_EQ(outcome(file), ReadOutcome::Read);
    ASSERT_TRUE(WriteUtf8File(file, "\xEF\xBB\xBFtext"));
    EXPECT_EQ(ReadDocument(file).text, "text") << "without its byte-order mark";
    EXPECT_EQ(outcome(folder), ReadOutcome::Unreadable) << "a folder in its place";
    ASSERT_TRUE(WriteUtf8File(file, Utf8String(static_cast<size_t>(MaxReadFileSize) + 1, ' ')));
    EXPECT_EQ(outcome(file), ReadOutcome::Unreadable) << "too large";
    FileHandle held(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr));
    ASSERT_TRUE(held.Valid());
    EXPECT_EQ(outcome(file), ReadOutcome::Held) << "a writer that lets others read and write";
    EXPECT_EQ(ReadUtf8File(file), "");
}

TEST_F(TextFilesTest, BackupsAreNumberedAfterTheHighest) {
    ASSERT_TRUE(WriteUtf8File(file, "one"));
    EXPECT_TRUE(NumberedBackups(file).empty());
    EXPECT_EQ(SaveBackup(file), file + L".bak1");
    for (const wchar_t* other : {L".bak7", L".bak", L".bak2x", L".backup"}) ASSERT_TRUE(WriteUtf8File(file + other, "x"));
    EXPECT_EQ(NumberedBackups(file), (std::vector<WString>{file + L".bak1", file + L".bak7"}));
    EXPECT_EQ(SaveBackup(file), file + L".bak8");
    EXPECT_EQ(LatestBackup(file), file + L".bak8");
    EXPECT_EQ(ReadRawFile(file + L".bak8"), "one");
}

TEST(Sha256Hex, KnownDigests) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(TextFilesTest, CreateDirectoryChainBuildsEveryLevel) {
    CreateDirectoryChain(folder + L"\\a\\b\\c");
    EXPECT_TRUE(IsDirectory(folder + L"\\a\\b\\c"));
    // A trailing backslash is accepted; an empty path only has to return.
    CreateDirectoryChain(folder + L"\\x\\y\\");
    EXPECT_TRUE(IsDirectory(folder + L"\\x\\y"));
    CreateDirectoryChain(L"");
}

TEST_F(TextFilesTest, NonAsciiPathsWork) {
    const WString path = folder + L"\\thư mục\\tệp.json";
    CreateDirectoryChain(ParentFolder(path));
    ASSERT_TRUE(WriteUtf8File(path, "ok"));
    EXPECT_EQ(ReadUtf8File(path), "ok");
}

TEST(FindJsonStringValue, ScansBytesWithoutParsing) {
    struct Case {
        const char* name;
        const char* json;
        const char* key;
        const wchar_t* expected;
    } cases[] = {
        {"compact", "{\"key\":\"abc\"}", "key", L"abc"},
        {"blanks around the colon", "{\"key\" :\n  \"abc\"}", "key", L"abc"},
        {"number value takes the next key", "{\"key\": 12, \"next\": \"v\"}", "key", L"next"},
        {"escaped quote is part of the value", "{\"key\": \"ab\\\"cd\"}", "key", L"ab\"cd"},
        {"escaped backslash", "{\"key\": \"a\\\\b\"}", "key", L"a\\b"},
        {"escaped backslash before the closing quote", "{\"key\": \"a\\\\\", \"n\": \"x\"}", "key", L"a\\"},
        {"control escapes", "{\"key\": \"\\t\\n\\r\\u0001\\u001b\"}", "key", L"\t\n\r\x01\x1b"},
        {"unicode escape of a non-ASCII letter", "{\"key\": \"\\u0110\"}", "key", L"\u0110"},
        {"unknown or cut escapes stay", "{\"key\": \"\\x\\u12\"}", "key", L"\\x\\u12"},
        {"unquoted tail of a longer name", "{\"apikey\": \"x\"}", "key", L""},
        {"first occurrence wins, nested", "{\"o\": {\"key\": \"in\"}, \"key\": \"out\"}", "key", L"in"},
        {"missing key", "{\"other\": \"x\"}", "key", L""},
        {"no colon", "\"key\"", "key", L""},
        {"value not closed", "{\"key\": \"abc", "key", L""},
        {"non-ASCII value", "{\"key\": \"Đà\"}", "key", L"Đà"},
        {"empty value", "{\"key\": \"\"}", "key", L""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FindJsonStringValue(row.json, row.key), row.expected);
    }
}

TEST(ParentFolder, TakesEverythingBeforeTheLastBackslash) {
    EXPECT_EQ(ParentFolder(L"C:\\a\\b.json"), L"C:\\a");
    // With no backslash the parent is empty.
    EXPECT_EQ(ParentFolder(L"b.json"), L"");
}

}  // namespace
