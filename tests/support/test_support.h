#pragma once
// Fixtures shared by the tests: real folders and files in the test prefix,
// created by a test and taken down again when it ends.
#include "host/handles.h"
#include "host/text_files.h"

#include <windows.h>

#include <string>
#include <vector>

// Removes a file or a whole folder tree; quiet when it is not there.
void RemoveTree(const WString& path);
bool IsDirectory(const WString& path);

// The exact bytes of a file, byte-order mark included; empty when missing.
Utf8String ReadRawFile(const WString& path);
// Creates the parent folders and writes the bytes; fails the test on error.
void WriteTestFile(const WString& path, std::string_view bytes);

// Remembers paths to remove when the owning test ends, newest first.
class Cleanup {
public:
    Cleanup() = default;
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;
    ~Cleanup();
    const WString& Add(const WString& path);

private:
    std::vector<WString> paths_;
};

// Folders and files a test prepares in the prefix's real application-data
// folders, removed again when it ends.
class PrefixFixture {
public:
    PrefixFixture();
    WString local;    // CSIDL_LOCAL_APPDATA
    WString roaming;  // CSIDL_APPDATA
    WString profile;  // USERPROFILE
    WString temp;     // GetTempPathW without the trailing backslash

    WString MakeFolder(const WString& path);
    WString MakeFile(const WString& path, std::string_view bytes);
    // A package folder below local\Packages.
    WString MakePackage(const WString& name);
    // Removes path at the end of the test (and now, if left over).
    const WString& Track(const WString& path);
    // Tracks what an Apply writes besides Claude Code's settings folder:
    // Claude Desktop's folders, the editors' storage and Claude Code's
    // state file.
    void TrackApplyWrites();

private:
    Cleanup cleanup_;
};

// Sets an environment variable for as long as the object lives.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const WString& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* name_;
    WString saved_;
};

// A string value in the registry for as long as the object lives; the key
// is deleted, with all below it, when the object ends.
class ScopedRegistryValue {
public:
    ScopedRegistryValue(HKEY root, const WString& key, const wchar_t* name, const WString& value);
    ~ScopedRegistryValue();
    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

private:
    HKEY root_;
    WString key_;
};

// The Windows proxy settings (Internet Settings' DefaultConnectionSettings)
// for as long as the object lives: a fixed proxy with its bypass list, a PAC
// address, auto-detect. What stood before comes back at the end.
struct WindowsProxySettings {
    std::string proxy;
    std::string bypass;
    std::string pacUrl;
    bool autoDetect = false;
};
class ScopedWindowsProxy {
public:
    explicit ScopedWindowsProxy(const WindowsProxySettings& settings);
    ~ScopedWindowsProxy();
    ScopedWindowsProxy(const ScopedWindowsProxy&) = delete;
    ScopedWindowsProxy& operator=(const ScopedWindowsProxy&) = delete;

private:
    std::string saved_;
};

// A folder that the helper programs record into,
// named to them by TWK_TEST_LOG for as long as the object lives.
class HelperLog {
public:
    explicit HelperLog(PrefixFixture& prefix);
    // The lines of one record file, without their line ends.
    std::vector<std::string> Lines(const WString& file) const;
    // Lines, once there are at least count of them or five seconds passed.
    std::vector<std::string> WaitForLines(const WString& file, size_t count) const;
    WString folder;

private:
    ScopedVariable variable_;
};

// A variable of this process's environment; empty when unset.
WString EnvironmentValue(const wchar_t* name);

// For the helper programs: appends a line to a record file in the folder that
// TWK_TEST_LOG names; does nothing when it names none.
void RecordLine(const WString& file, std::string_view line);

// The argument after flag (compared without case) on this process's command
// line; empty when there is none.
WString ArgumentAfter(const wchar_t* flag);

// A helper program built beside the tests.
WString HelperPath(const WString& name);
// The tarnwick.exe of the same build.
WString ProgramPath();

// GoogleTest prints wide strings poorly; this gives readable failures.
std::string Narrow(const WString& text);

// Starts a program by its command line; an empty handle when it could not
// be started.
KernelHandle StartProgram(WString commandLine);
