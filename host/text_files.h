#pragma once
// Text conversion and whole-file reads and writes. Paths and window texts are
// WString (UTF-16); file contents and JSON are Utf8String (bytes).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using WString = std::wstring;
using Utf8String = std::string;

// Largest file ReadUtf8File reads; anything bigger reads as empty.
constexpr long long MaxReadFileSize = 4194304;

WString Utf8ToWide(std::string_view bytes);
Utf8String WideToUtf8(std::wstring_view text);
// Whether bytes are strict UTF-8.
bool IsValidUtf8(std::string_view bytes);
// The number in decimal digits. std::to_wstring would bring in the C
// library's whole wide formatter for so little.
WString DecimalText(unsigned long number);

// What reading a whole file found.
enum class ReadOutcome {
    Missing,
    Read,
    // Another program keeps it open for writing: it cannot be read now.
    Held,
    // Larger than MaxReadFileSize, a folder in its place, or no access.
    Unreadable,
};
struct DocumentRead {
    ReadOutcome outcome = ReadOutcome::Missing;
    // The bytes, without a UTF-8 byte-order mark; empty unless Read.
    Utf8String text;
    // Whether the file started with that mark.
    bool byteOrderMark = false;
};
// Reads the file sharing it with readers only, as a writer would expect;
// one larger than maxBytes is Unreadable.
DocumentRead ReadDocument(const WString& path, long long maxBytes = MaxReadFileSize);
// Whether the file still holds what read found (a missing file: that it is
// still missing), compared a piece at a time: the file is never held twice.
bool FileHolds(const WString& path, const DocumentRead& read);
// The text of ReadDocument; empty for a file that is missing or unreadable.
Utf8String ReadUtf8File(const WString& path);
// Replaces the file in one step: it holds the old content or the new.
bool WriteUtf8File(const WString& path, std::string_view content);
// Deletes the new files of WriteUtf8File beside path that a stop (a crash,
// a logoff) left before their swap; they may hold a key. Those that could
// not be deleted.
std::vector<WString> RemoveStaleSwapFiles(const WString& path);
// WriteUtf8File while the file still holds what expected found: another
// program's change since then is never written over.
enum class SwapOutcome { Swapped, Changed, Failed };
SwapOutcome ReplaceUnchangedFile(const WString& path, std::string_view content, const DocumentRead& expected);
// Creates the file and fills it; never opens one that is there already,
// and deletes what it created but could not fill.
bool WriteNewFile(const WString& path, std::string_view content);
// 32 hexadecimal digits from the system's random numbers, which no other
// program can guess; empty when the system has none to give.
WString UnguessableName();
void CreateDirectoryChain(const WString& directory);

// Byte scan for the first quoted value after "key", with its JSON escapes
// undone; no JSON parsing. Empty when the key or a closed string after it
// is missing.
WString FindJsonStringValue(std::string_view json, std::string_view key);

// Lower case of the ASCII letters only, as JSON member names compare here.
Utf8String AsciiLowerCase(Utf8String text);

// Ordinal comparisons without case, as the file system compares names.
bool SameTextIgnoringCase(std::wstring_view a, std::wstring_view b);
bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix);

// True when something (file or folder) stands at path.
bool PathExists(const WString& path);

// The temporary folder with its trailing backslash; empty when the system
// cannot supply it in MAX_PATH characters.
WString TempFolder();

// Everything before the last backslash; empty when there is none.
WString ParentFolder(const WString& path);

// Names of the folders, or of the plain files, that match a FindFirstFileW
// search path, in the order the file system reports them.
std::vector<WString> FindFolderNames(const WString& searchPath);
std::vector<WString> FindFileNames(const WString& searchPath);

// The backups "<path>.bak1", "<path>.bak2", ... that stand beside path, by
// number; LatestBackup is the highest, or empty.
std::vector<WString> NumberedBackups(const WString& path);
WString LatestBackup(const WString& path);
// Copies the file to the backup numbered after the highest; its path, or
// empty when the copy failed.
WString SaveBackup(const WString& path);

// SHA-256 in lower-case hexadecimal; empty when the system cannot hash.
Utf8String Sha256Hex(std::string_view bytes);

// Moves a folder and everything in it to the Recycle Bin. Where the bin
// cannot take it, nothing is deleted for good: it stays where it is. True
// when the folder is gone.
bool RecycleFolderTree(const WString& path);
