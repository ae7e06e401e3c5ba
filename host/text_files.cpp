// rand_s, the C runtime's door to the system's random numbers, is declared
// only with this defined before the first header.
#define _CRT_RAND_S
#include "host/text_files.h"

#include "host/handles.h"

#include <stdlib.h>
#include <windows.h>
#include <shellapi.h>
#include <wincrypt.h>

#include <algorithm>

WString Utf8ToWide(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
    if (units <= 0) return {};
    WString text(units, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, text.data(), units);
    return text;
}

Utf8String WideToUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int units = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    Utf8String bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), units, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

bool IsValidUtf8(std::string_view bytes) {
    // Only the size of the wide text is asked for: nothing is converted.
    return bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                                nullptr, 0) > 0;
}

DocumentRead ReadDocument(const WString& path, long long maxBytes) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.Valid()) {
        switch (GetLastError()) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND: return {ReadOutcome::Missing, {}};
            case ERROR_SHARING_VIOLATION:
            case ERROR_LOCK_VIOLATION: return {ReadOutcome::Held, {}};
            default: return {ReadOutcome::Unreadable, {}};
        }
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > maxBytes) return {ReadOutcome::Unreadable, {}};
    Utf8String bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() && !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
        return {ReadOutcome::Unreadable, {}};
    }
    bytes.resize(read);
    const bool mark = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (mark) bytes.erase(0, 3);
    return {ReadOutcome::Read, std::move(bytes), mark};
}

bool FileHolds(const WString& path, const DocumentRead& read) {
    if (read.outcome == ReadOutcome::Missing) return !PathExists(path);
    if (read.outcome != ReadOutcome::Read) return false;
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.Valid()) return false;
    char mark[3] = {};
    DWORD markRead = 0;
    if (read.byteOrderMark && (!ReadFile(file.Get(), mark, 3, &markRead, nullptr) || markRead != 3 ||
                               std::string_view(mark, 3) != "\xEF\xBB\xBF")) {
        return false;
    }
    const std::string_view bytes = read.text;
    Utf8String piece(1 << 20, '\0');
    size_t at = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr)) return false;
        if (got == 0) return at == bytes.size();
        if (bytes.substr(at, got) != std::string_view(piece.data(), got)) return false;
        at += got;
    }
}

Utf8String ReadUtf8File(const WString& path) { return ReadDocument(path).text; }

WString UnguessableName() {
    WString name;
    for (int word = 0; word < 4; ++word) {
        unsigned int random = 0;
        if (rand_s(&random) != 0) return {};
        for (int shift = 28; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(random >> shift) & 0xF];
    }
    return name;
}

bool WriteNewFile(const WString& path, std::string_view content) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return false;
    DWORD written = 0;
    if (WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size() && FlushFileBuffers(file.Get())) {
        return true;
    }
    file.Reset();
    DeleteFileW(path.c_str());
    return false;
}

namespace {

// Puts the file fresh in place of path in one step; fresh is gone either way.
bool SwapIn(const WString& fresh, const WString& path) {
    // A reader that has the old file open without sharing its deletion (a
    // scanner, an indexer) holds the swap up for a moment only.
    constexpr int SwapAttempts = 20;
    for (int attempt = 0; attempt < SwapAttempts; ++attempt) {
        if (attempt > 0) Sleep(25);
        if (MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) break;
    }
    DeleteFileW(fresh.c_str());
    return false;
}

WString FreshPathBeside(const WString& path) {
    const WString name = UnguessableName();
    return name.empty() ? WString() : path + L".twk-" + name + L".tmp";
}

}  // namespace

std::vector<WString> RemoveStaleSwapFiles(const WString& path) {
    constexpr std::wstring_view Suffix = L".tmp";
    constexpr size_t NameLength = 32;
    const WString folder = ParentFolder(path);
    const WString prefix = path.substr(folder.size() + 1) + L".twk-";
    std::vector<WString> left;
    for (const WString& name : FindFileNames(path + L".twk-*.tmp")) {
        const std::wstring_view middle = std::wstring_view(name).substr(std::min(prefix.size(), name.size()));
        const bool ours = StartsWithIgnoringCase(name, prefix) && middle.size() == NameLength + Suffix.size() &&
                          middle.substr(0, NameLength).find_first_not_of(L"0123456789abcdef") == std::wstring_view::npos;
        if (ours && !DeleteFileW((folder + L"\\" + name).c_str())) left.push_back(folder + L"\\" + name);
    }
    return left;
}

// The new content goes to a file of its own beside the old one, which is
// then swapped in: whatever fails, the old file stays whole, and readers
// see either the old content or the new, never half of it.
bool WriteUtf8File(const WString& path, std::string_view content) {
    const WString fresh = FreshPathBeside(path);
    return !fresh.empty() && WriteNewFile(fresh, content) && SwapIn(fresh, path);
}

SwapOutcome ReplaceUnchangedFile(const WString& path, std::string_view content, const DocumentRead& expected) {
    const WString fresh = FreshPathBeside(path);
    if (fresh.empty() || !WriteNewFile(fresh, content)) return SwapOutcome::Failed;
    // As late as can be: a change that lands before the swap is found.
    if (!FileHolds(path, expected)) {
        DeleteFileW(fresh.c_str());
        return SwapOutcome::Changed;
    }
    return SwapIn(fresh, path) ? SwapOutcome::Swapped : SwapOutcome::Failed;
}

void CreateDirectoryChain(const WString& directory) {
    for (size_t p = directory.find(L'\\'); p != WString::npos; p = directory.find(L'\\', p + 1)) {
        if (p > 0) CreateDirectoryW(directory.substr(0, p).c_str(), nullptr);
    }
    if (!directory.empty() && directory.back() != L'\\') CreateDirectoryW(directory.c_str(), nullptr);
}

namespace {

// The position of the quote that closes a string opened just before from;
// a backslash takes the byte after it along.
size_t ClosingQuote(std::string_view json, size_t from) {
    for (size_t at = from; at < json.size(); ++at) {
        if (json[at] == '\\') {
            ++at;
        } else if (json[at] == '"') {
            return at;
        }
    }
    return std::string_view::npos;
}

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// The code unit of the four hex digits at from, or -1.
int HexUnit(const WString& text, size_t from) {
    if (from + 4 > text.size()) return -1;
    int unit = 0;
    for (size_t i = from; i < from + 4; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// Undoes JSON string escapes; an escape it does not know stays as written.
WString JsonUnescape(const WString& text) {
    static constexpr std::wstring_view Escaped = L"\"\\/bfnrt";
    static constexpr std::wstring_view Meant = L"\"\\/\b\f\n\r\t";
    WString out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != L'\\' || at + 1 == text.size()) {
            out += text[at];
            continue;
        }
        const wchar_t next = text[at + 1];
        const size_t kind = Escaped.find(next);
        const int unit = next == L'u' ? HexUnit(text, at + 2) : -1;
        if (kind != std::wstring_view::npos) {
            out += Meant[kind];
            at += 1;
        } else if (unit >= 0) {
            out += static_cast<wchar_t>(unit);
            at += 5;
        } else {
            out += text[at];
        }
    }
    return out;
}

}  // namespace

WString FindJsonStringValue(std::string_view json, std::string_view key) {
    const Utf8String needle = '"' + Utf8String(key) + '"';
    const size_t at = json.find(needle);
    if (at == std::string_view::npos) return {};
    const size_t colon = json.find(':', at);
    if (colon == std::string_view::npos) return {};
    const size_t open = json.find('"', colon);
    if (open == std::string_view::npos) return {};
    const size_t close = ClosingQuote(json, open + 1);
    if (close == std::string_view::npos) return {};
    return JsonUnescape(Utf8ToWide(json.substr(open + 1, close - open - 1)));
}

Utf8String AsciiLowerCase(Utf8String text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool SameTextIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                        static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && SameTextIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool PathExists(const WString& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

WString TempFolder() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    return length == 0 || length >= MAX_PATH ? WString() : WString(buffer, length);
}

WString ParentFolder(const WString& path) {
    const size_t last = path.rfind(L'\\');
    return last == WString::npos ? WString() : path.substr(0, last);
}

namespace {

std::vector<WString> FindNames(const WString& searchPath, bool folders) {
    std::vector<WString> names;
    WIN32_FIND_DATAW entry{};
    FindHandle search(FindFirstFileW(searchPath.c_str(), &entry));
    if (!search.Valid()) return names;
    do {
        if (((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folders) names.emplace_back(entry.cFileName);
    } while (FindNextFileW(search.Get(), &entry));
    return names;
}

}  // namespace

std::vector<WString> FindFolderNames(const WString& searchPath) { return FindNames(searchPath, true); }

std::vector<WString> FindFileNames(const WString& searchPath) { return FindNames(searchPath, false); }

namespace {

// Answers No, on the user's behalf, to the one question a silent delete can
// still ask: whether to delete for good what the Recycle Bin cannot take.
LRESULT CALLBACK RefuseDeletingForGood(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const auto window = reinterpret_cast<HWND>(wParam);
        wchar_t className[8] = {};
        GetClassNameW(window, className, ARRAYSIZE(className));
        if (lstrcmpW(className, L"#32770") == 0) {
            reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->style &= ~WS_VISIBLE;
            PostMessageW(window, WM_CLOSE, 0, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

bool RecycleFolderTree(const WString& path) {
    const WString source = path + L'\0';  // the list ends with two NULs
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = source.c_str();
    // Without FOF_WANTNUKEWARNING, a folder the bin cannot take (turned off,
    // too small, another drive) would be deleted for good without a word
    // (SHFILEOPSTRUCT's documentation); with it, the system asks first, and
    // the hook answers No: the folder stays where it is.
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING | FOF_SILENT | FOF_NOERRORUI;
    HHOOK hook = SetWindowsHookExW(WH_CBT, RefuseDeletingForGood, nullptr, GetCurrentThreadId());
    // Without the hook, the question would wait for an answer nobody gives.
    if (hook) SHFileOperationW(&operation);
    if (hook) UnhookWindowsHookEx(hook);
    return !PathExists(path);
}

namespace {

// The number N of a backup name "<file>.bakN"; 0 for any other name.
int BackupNumber(std::wstring_view name, std::wstring_view file) {
    const WString prefix = WString(file) + L".bak";
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 || !StartsWithIgnoringCase(name, prefix)) return 0;
    int number = 0;
    for (const wchar_t c : name.substr(prefix.size())) {
        if (c < L'0' || c > L'9') return 0;
        number = number * 10 + (c - L'0');
    }
    return number;
}

}  // namespace

namespace {

std::vector<std::pair<int, WString>> FindBackups(const WString& path) {
    const WString folder = ParentFolder(path);
    const WString file = path.substr(folder.size() + 1);
    std::vector<std::pair<int, WString>> found;
    for (const WString& name : FindFileNames(path + L".bak*")) {
        if (const int number = BackupNumber(name, file); number > 0) found.emplace_back(number, folder + L"\\" + name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

WString DecimalText(unsigned long number) {
    WString digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + number % 10));
        number /= 10;
    } while (number > 0);
    return digits;
}

std::vector<WString> NumberedBackups(const WString& path) {
    std::vector<WString> backups;
    for (auto& [number, backup] : FindBackups(path)) backups.push_back(std::move(backup));
    return backups;
}

WString LatestBackup(const WString& path) {
    const auto found = FindBackups(path);
    return found.empty() ? WString() : found.back().second;
}

WString SaveBackup(const WString& path) {
    const auto found = FindBackups(path);
    const WString backup = path + L".bak" + DecimalText(found.empty() ? 1 : static_cast<unsigned long>(found.back().first) + 1);
    return CopyFileW(path.c_str(), backup.c_str(), TRUE) ? backup : WString();
}

// Through advapi32, which is one of the system's known DLLs: bcrypt is not,
// and a copy planted beside the program would be loaded in its place.
namespace {

HCRYPTPROV g_hashProvider = 0;
INIT_ONCE g_hashProviderReady = INIT_ONCE_STATIC_INIT;

// Acquiring a provider costs milliseconds, and an Apply hashes a dozen
// values: one serves the whole run, kept until the process ends.
BOOL CALLBACK AcquireHashProvider(INIT_ONCE*, void*, void**) {
    if (!CryptAcquireContextW(&g_hashProvider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) g_hashProvider = 0;
    return TRUE;
}

}  // namespace

Utf8String Sha256Hex(std::string_view bytes) {
    InitOnceExecuteOnce(&g_hashProviderReady, AcquireHashProvider, nullptr, nullptr);
    const HCRYPTPROV provider = g_hashProvider;
    if (!provider) return {};
    HCRYPTHASH hash = 0;
    BYTE digest[32] = {};
    DWORD length = sizeof digest;
    const bool hashed = CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash) &&
                        CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0) &&
                        CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0) && length == sizeof digest;
    if (hash) CryptDestroyHash(hash);
    if (!hashed) return {};
    Utf8String hex;
    for (const BYTE byte : digest) {
        hex += "0123456789abcdef"[byte >> 4];
        hex += "0123456789abcdef"[byte & 0xF];
    }
    return hex;
}
