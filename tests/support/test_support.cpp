/*
 * Test helpers that build real folders, files, environment variables, registry values and proxy
 * settings, and undo them when their owning object ends. PrefixFixture owns a Cleanup, and every
 * path passed to Track is removed at once and again, newest first, when the fixture ends.
 * HelperLog names its folder to child programs through a ScopedVariable. Those programs append
 * lines with RecordLine, and the test reads them back with Lines or WaitForLines. StartProgram and
 * ArgumentAfter connect the two sides.
 */
#include "support/test_support.h"

#include "host/config_roots.h"
#include "host/handles.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <windows.h>

void RemoveTree(const WString& path) {
    // Paths shorter than four characters are refused, so a drive root such as "C:\" (three
    // characters) is never removed.
    if (path.size() < 4 || !PathExists(path)) return;
    // Only the top path's attributes are reset; items below it keep theirs.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    const WString source = path + L'\0';  // the list ends with two NULs
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = source.c_str();
    // No prompt, progress window or error dialog appears; the result is not checked, so a failed
    // removal goes unnoticed.
    operation.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    SHFileOperationW(&operation);
}

bool IsDirectory(const WString& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Utf8String ReadRawFile(const WString& path) {
    // Write sharing lets the file open while a helper program still has it open for appending.
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr));
    if (!file.Valid()) return {};
    Utf8String bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    return bytes;
}

void WriteTestFile(const WString& path, std::string_view bytes) {
    CreateDirectoryChain(ParentFolder(path));
    ASSERT_TRUE(WriteUtf8File(path, bytes)) << Narrow(path);
}

Cleanup::~Cleanup() {
    for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) RemoveTree(*it);
}

const WString& Cleanup::Add(const WString& path) {
    // Leftovers from an earlier run go first. The returned reference stays valid only until the
    // next Add, because the vector may grow and move its elements.
    RemoveTree(path);
    paths_.push_back(path);
    return paths_.back();
}

WString EnvironmentValue(const wchar_t* name) {
    // The first call reports the size including the terminating NUL, and the second reports the
    // length without it. For "abc" that is 4, then 3, and resize trims the extra character.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    WString value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

ScopedVariable::ScopedVariable(const wchar_t* name, const WString& value)
    : name_(name), saved_(EnvironmentValue(name)) {
    SetEnvironmentVariableW(name, value.c_str());
}

// A variable that was unset or empty before is removed at the end rather than set back to an empty
// value.
ScopedVariable::~ScopedVariable() { SetEnvironmentVariableW(name_, saved_.empty() ? nullptr : saved_.c_str()); }

ScopedRegistryValue::ScopedRegistryValue(HKEY root, const WString& key, const wchar_t* name, const WString& value)
    : root_(root), key_(key) {
    // The size is in bytes and includes the NUL: "ab" gives (2 + 1) * 2 = 6.
    const LSTATUS set = RegSetKeyValueW(root, key.c_str(), name, REG_SZ, value.c_str(),
                                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(set, ERROR_SUCCESS) << Narrow(key);
}

// The whole key goes, including any values it held before. Results are ignored, so a key that is
// already gone causes no failure.
ScopedRegistryValue::~ScopedRegistryValue() { RegDeleteTreeW(root_, key_.c_str()); RegDeleteKeyW(root_, key_.c_str()); }

namespace {

const wchar_t ConnectionsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

void AppendCounted(std::string& blob, const std::string& text) {
    const DWORD length = static_cast<DWORD>(text.size());
    // Each text is stored as a four-byte length in this machine's byte order followed by its
    // bytes, with no terminator. An empty text leaves four zero bytes.
    blob.append(reinterpret_cast<const char*>(&length), sizeof length);
    blob += text;
}

void PutConnectionSettings(const std::string& blob) {
    const LSTATUS set = RegSetKeyValueW(HKEY_CURRENT_USER, ConnectionsKey, L"DefaultConnectionSettings", REG_BINARY,
                                        blob.data(), static_cast<DWORD>(blob.size()));
    EXPECT_EQ(set, ERROR_SUCCESS);
}

}  // namespace

ScopedWindowsProxy::ScopedWindowsProxy(const WindowsProxySettings& settings) {
    char saved[4096];
    DWORD size = sizeof saved;
    // When the value is missing, or does not fit the buffer, saved_ stays empty, and the
    // destructor then deletes the value instead of restoring it.
    if (RegGetValueW(HKEY_CURRENT_USER, ConnectionsKey, L"DefaultConnectionSettings", RRF_RT_REG_BINARY, nullptr,
                     saved, &size) == ERROR_SUCCESS) {
        saved_.assign(saved, size);
    }
    // The layout that Internet Settings keep: a magic number, a counter and
    // flags (1 direct, 2 proxy, 4 PAC, 8 auto-detect), then counted texts.
    const DWORD flags = 1 | (settings.proxy.empty() ? 0 : 2) | (settings.pacUrl.empty() ? 0 : 4) |
                        (settings.autoDetect ? 8 : 0);
    const DWORD header[] = {0x46, 0, flags};
    // The three DWORDs make a 12-byte header, and the counted texts follow it in the order proxy,
    // bypass, PAC.
    std::string blob(reinterpret_cast<const char*>(header), sizeof header);
    AppendCounted(blob, settings.proxy);
    AppendCounted(blob, settings.bypass);
    AppendCounted(blob, settings.pacUrl);
    blob.append(32, '\0');
    PutConnectionSettings(blob);
}

ScopedWindowsProxy::~ScopedWindowsProxy() {
    if (saved_.empty()) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, ConnectionsKey, L"DefaultConnectionSettings");
    } else {
        PutConnectionSettings(saved_);
    }
}

void RecordLine(const WString& file, std::string_view line) {
    const WString folder = EnvironmentValue(L"TWK_TEST_LOG");
    // Without TWK_TEST_LOG, the line is dropped.
    if (folder.empty()) return;
    const WString record = folder + L"\\" + file;
    const Utf8String bytes = Utf8String(line) + "\n";
    // A test may be reading the record at this moment: wait for it rather
    // than lose the line.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // FILE_APPEND_DATA puts each write at the end of the file. There are 100 tries 20 ms
        // apart, about two seconds, after which the line is lost without any report.
        FileHandle out(CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (out.Valid() && WriteFile(out.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
            return;
        }
        Sleep(20);
    }
}

namespace {

WString TempFolderWithoutBackslash() {
    WString folder = TempFolder();
    // The last character, the trailing backslash of the temp path, is removed.
    if (!folder.empty()) folder.pop_back();
    return folder;
}

}  // namespace

PrefixFixture::PrefixFixture()
    : local(LocalAppDataFolder()),
      roaming(RoamingAppDataFolder()),
      profile(EnvironmentValue(L"USERPROFILE")),
      temp(TempFolderWithoutBackslash()) {}

const WString& PrefixFixture::Track(const WString& path) { return cleanup_.Add(path); }

void PrefixFixture::TrackApplyWrites() {
    // Tracking also removes anything left at these paths now, so the writes a test checks are
    // fresh.
    for (const WString& path : {local + L"\\Claude-3p", roaming + L"\\Claude", roaming + L"\\Claude-3p",
                                local + L"\\Claude", roaming + L"\\Code", profile + L"\\.claude.json"}) {
        Track(path);
    }
}

WString PrefixFixture::MakeFolder(const WString& path) {
    CreateDirectoryChain(path);
    EXPECT_TRUE(IsDirectory(path)) << Narrow(path);
    return path;
}

WString PrefixFixture::MakeFile(const WString& path, std::string_view bytes) {
    WriteTestFile(path, bytes);
    return path;
}

WString PrefixFixture::MakePackage(const WString& name) {
    // The package folder is tracked before it is made, so a leftover copy goes first.
    return MakeFolder(Track(local + L"\\Packages\\" + name));
}

std::string Narrow(const WString& text) { return WideToUtf8(text); }

WString HelperPath(const WString& name) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return ParentFolder(self) + L"\\" + name;
}

WString ProgramPath() { return ParentFolder(ParentFolder(HelperPath(L""))) + L"\\tarnwick.exe"; }

HelperLog::HelperLog(PrefixFixture& prefix)
    : folder(prefix.MakeFolder(prefix.Track(prefix.local + L"\\twk-helper-log"))), variable_(L"TWK_TEST_LOG", folder) {}

std::vector<std::string> HelperLog::Lines(const WString& file) const {
    std::vector<std::string> lines;
    const Utf8String bytes = ReadRawFile(folder + L"\\" + file);
    size_t start = 0;
    // A last line without its newline is not returned, so a line still being written is never
    // counted.
    for (size_t end = bytes.find('\n'); end != Utf8String::npos; end = bytes.find('\n', start)) {
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> HelperLog::WaitForLines(const WString& file, size_t count) const {
    std::vector<std::string> lines = Lines(file);
    // Up to 100 rereads 50 ms apart, about five seconds. The caller gets whatever was there, even
    // if there are fewer than count lines.
    for (int i = 0; i < 100 && lines.size() < count; ++i) {
        Sleep(50);
        lines = Lines(file);
    }
    return lines;
}

WString ArgumentAfter(const wchar_t* flag) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    WString value;
    // The loop starts at 1 to skip the program name. A flag given as the last argument has no
    // value and is ignored, and a later repeat of the flag wins.
    for (int i = 1; i + 1 < count; ++i) {
        if (lstrcmpiW(args[i], flag) == 0) value = args[i + 1];
    }
    LocalFree(args);
    return value;
}

KernelHandle StartProgram(WString commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command-line buffer, so the line is taken by value and
    // passed as a writable copy.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        return KernelHandle();
    }
    // Only the process handle is kept, for the caller to wait on and read the exit code from.
    CloseHandle(started.hThread);
    return KernelHandle(started.hProcess);
}
