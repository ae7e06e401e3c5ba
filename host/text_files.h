#pragma once
// Text conversion and whole-file reads and writes. Paths and window texts are
// WString (UTF-16); file contents, scripts and JSON are Utf8String (bytes).
#include <string>
#include <string_view>
#include <vector>

using WString = std::wstring;
using Utf8String = std::string;

// Largest file ReadUtf8File reads; anything bigger reads as empty.
constexpr long long MaxReadFileSize = 4194304;

WString Utf8ToWide(std::string_view bytes);
Utf8String WideToUtf8(std::wstring_view text);

Utf8String ReadUtf8File(const WString& path);
bool WriteUtf8File(const WString& path, std::string_view content);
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

// Deletes a folder and everything in it for good (no recycle bin), silently.
void DeleteFolderTree(const WString& path);
