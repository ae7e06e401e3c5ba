#include "host/text_files.h"

#include "host/handles.h"

#include <windows.h>
#include <shellapi.h>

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

Utf8String ReadUtf8File(const WString& path) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.Valid()) return {};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > MaxReadFileSize) return {};

    Utf8String bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
    bytes.resize(read);
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    return bytes;
}

bool WriteUtf8File(const WString& path, std::string_view content) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    return ok && written == content.size();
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

void DeleteFolderTree(const WString& path) {
    const WString source = path + L'\0';  // the list ends with two NULs
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = source.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    SHFileOperationW(&operation);
}
