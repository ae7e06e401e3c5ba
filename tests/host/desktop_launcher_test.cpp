#include "host/desktop_launcher.h"

#include "support/test_support.h"
#include "support/ui_fixture.h"
#include "ui/window_proc.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Puts the Claude stand-in at candidate locations and reads back which copy
// the launcher started.
class DesktopLauncherTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    HelperLog log{prefix};
    WString local = prefix.local;

    void SetUp() override {
        for (const WString& path : {local + L"\\AnthropicClaude", local + L"\\Programs\\Claude",
                                    WString(L"C:\\Program Files\\Claude"), WString(L"C:\\Program Files (x86)\\Claude"),
                                    local + L"\\Microsoft\\WindowsApps\\Claude.exe"}) {
            prefix.Track(path);
        }
    }

    // Overwriting is allowed, so the same path can be placed more than once.
    WString Place(const WString& path) {
        CreateDirectoryChain(ParentFolder(path));
        EXPECT_TRUE(CopyFileW(HelperPath(L"claude_helper.exe").c_str(), path.c_str(), FALSE)) << Narrow(path);
        return path;
    }

    // The path the stand-in recorded for the latest start, waiting briefly
    // for it to start and end.
    std::string Launched() {
        // Asking for launches_ + 1 lines makes each call wait for a new start; if that many never
        // arrive, there was no start and the result is empty.
        const auto lines = log.WaitForLines(L"launched.txt", launches_ + 1);
        if (lines.size() <= launches_) return "";
        launches_ = lines.size();
        Sleep(300);
        return lines.back();
    }

    // A started copy may still be closing; its file cannot go before that.
    static void Remove(const WString& path) {
        // Up to 50 tries 100 ms apart, about five seconds, while a closing copy still holds the
        // file.
        for (int i = 0; i < 50 && !DeleteFileW(path.c_str()); ++i) Sleep(100);
    }

private:
    size_t launches_ = 0;
};

// app-1.0.10 has to beat app-1.0.9 as a number and app-latest by being numeric; app-2 holds no
// executable and app-3 is a file, and the Programs copy loses to the versioned install.
TEST_F(DesktopLauncherTest, VersionedInstallStartsTheNewestVersion) {
    const WString expected = Place(local + L"\\AnthropicClaude\\app-1.0.10\\claude.exe");
    Place(local + L"\\AnthropicClaude\\app-1.0.9\\claude.exe");
    Place(local + L"\\AnthropicClaude\\app-latest\\claude.exe");
    prefix.MakeFolder(local + L"\\AnthropicClaude\\app-2");
    prefix.MakeFile(local + L"\\AnthropicClaude\\app-3", "a file, not a folder");
    Place(local + L"\\Programs\\Claude\\Claude.exe");
    ASSERT_TRUE(LaunchDesktop());
    EXPECT_EQ(Launched(), Narrow(expected));
}

// Traced rows: app-1.0.1 beats app-1.0 by having one more part with the rest equal, any numeric
// version beats app-latest, app-1..2 and app-1.0-beta are not newer than app-0.1, app-b counts as
// newer than app-a, and app- is not newer than app-0.
TEST(IsNewerAppFolder, ComparesVersionNumbersAsNumbers) {
    struct Case {
        const wchar_t* candidate;
        const wchar_t* choice;
        bool newer;
    } cases[] = {
        {L"app-1.0.10", L"app-1.0.9", true},  {L"app-1.0.9", L"app-1.0.10", false}, {L"app-2", L"app-1.99.99", true},
        {L"app-1.0.1", L"app-1.0", true},     {L"app-1.0", L"app-1.0", false},      {L"app-0.1", L"app-latest", true},
        {L"app-latest", L"app-0.1", false},   {L"app-1..2", L"app-0.1", false},     {L"app-1.0-beta", L"app-0.9", false},
        {L"app-b", L"app-a", true},           {L"app-", L"app-0", false},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(IsNewerAppFolder(row.candidate, row.choice), row.newer) << Narrow(row.candidate) << " vs "
                                                                            << Narrow(row.choice);
    }
}

TEST_F(DesktopLauncherTest, FixedLocationsInTheirOrder) {
    prefix.MakeFolder(local + L"\\AnthropicClaude\\app-1.0.0");  // exists, but holds no executable
    const WString candidates[] = {
        local + L"\\Programs\\Claude\\Claude.exe",
        L"C:\\Program Files\\Claude\\Claude.exe",
        L"C:\\Program Files (x86)\\Claude\\Claude.exe",
        local + L"\\Microsoft\\WindowsApps\\Claude.exe",
    };
    for (const WString& candidate : candidates) Place(candidate);
    // Each copy is removed after it starts, so the next call has to fall through to the next
    // location in the list, passing over the empty app-1.0.0 folder each time.
    for (const WString& candidate : candidates) {
        SCOPED_TRACE(Narrow(candidate));
        ASSERT_TRUE(LaunchDesktop());
        EXPECT_EQ(Launched(), Narrow(candidate));
        Remove(candidate);
    }
}

TEST_F(DesktopLauncherTest, PackagedInstalls) {
    const WString first = prefix.MakePackage(L"Claude_aaa");
    const WString second = prefix.MakePackage(L"Claude_bbb");
    const WString other = prefix.MakePackage(L"Anthropic.Claude_zzz");
    Place(first + L"\\Claude.exe");
    Place(first + L"\\LocalCache\\Local\\AnthropicClaude\\claude.exe");
    const WString expected = Place(second + L"\\Claude.exe");
    Place(other + L"\\Claude.exe");
    // Both Claude_ folders hold a top-level Claude.exe, and second's is the one returned.
    EXPECT_EQ(FindPackagedDesktopExe(L"Claude_*", local), expected);
    ASSERT_TRUE(LaunchDesktop());
    EXPECT_EQ(Launched(), Narrow(expected)) << "a Claude_ match hides Anthropic.Claude_ folders";

    Remove(expected);
    // With second's copy gone, the copy under first's LocalCache\Local\AnthropicClaude is returned
    // rather than first's top-level Claude.exe.
    EXPECT_EQ(FindPackagedDesktopExe(L"Claude_*", local), first + L"\\LocalCache\\Local\\AnthropicClaude\\claude.exe");
    // Only once both Claude_ folders are gone is the Anthropic.Claude_ folder used.
    RemoveTree(first);
    RemoveTree(second);
    ASSERT_TRUE(LaunchDesktop());
    EXPECT_EQ(Launched(), Narrow(other + L"\\Claude.exe"));
}

// The claude: protocol names the stand-in. Claude Desktop registers it for
// the user, but Wine 8's shell reads URL protocols only from the machine's
// classes, so that is where the test puts it.
class RegisteredProtocol {
public:
    explicit RegisteredProtocol(const WString& program) {
        Set(L"Software\\Classes\\claude", nullptr, L"URL:claude");
        Set(L"Software\\Classes\\claude", L"URL Protocol", L"");
        // The command passes the launch URL to the program as its single quoted argument.
        Set(L"Software\\Classes\\claude\\shell\\open\\command", nullptr, L"\"" + program + L"\" \"%1\"");
    }
    // The whole claude key is deleted on destruction, so later tests do not see the protocol.
    ~RegisteredProtocol() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\claude"); }

private:
    static void Set(const wchar_t* key, const wchar_t* name, const WString& value) {
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        // REG_SZ data includes the terminating null, so the byte count is one character more than
        // the string.
        EXPECT_EQ(RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        RegCloseKey(handle);
    }
};

TEST_F(DesktopLauncherTest, RegisteredProtocolCountsAsStarted) {
    const WString program = Place(prefix.Track(local + L"\\twk-protocol") + L"\\Claude.exe");
    RegisteredProtocol protocol(program);
    MainWindowFixture window;
    MessageBoxWatcher boxes;
    // No candidate location holds a copy, so the logged path can only come from the registered
    // protocol, and that start must raise no message box.
    RunAction(HitId::OpenClaude);
    EXPECT_EQ(Launched(), Narrow(program));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(DesktopLauncherTest, NothingStartableWarnsOnlyFromTheButton) {
    // The shell would find these by the bare name "Claude": neither counts.
    Place(prefix.Track(HelperPath(L"Claude.exe")));
    const WString working = Place(prefix.Track(local + L"\\twk-working") + L"\\Claude.exe");
    SetCurrentDirectoryW(ParentFolder(working).c_str());
    const bool launched = LaunchDesktop();
    // The directory is restored at once, so the rest of the test runs from local again.
    SetCurrentDirectoryW(local.c_str());
    EXPECT_FALSE(launched);
    MainWindowFixture window;
    MessageBoxWatcher boxes;
    RunAction(HitId::OpenClaude);
    // The warning comes only from the button; the bare LaunchDesktop call above just returned
    // false.
    ExpectOneBox(boxes.Boxes(), L"Không tìm thấy Claude Desktop.\n\nTải tại https://claude.ai/download", L"Thất bại",
                 MB_ICONWARNING);
    EXPECT_TRUE(log.Lines(L"launched.txt").empty());
}

// Claude Desktop's claude.exe against Claude Code's and other programs'.
TEST_F(DesktopLauncherTest, TellsClaudeDesktopImagesFromOthers) {
    const WString machine = L"C:\\Program Files\\Claude";
    const WString store = L"C:\\Program Files\\WindowsApps";
    prefix.Track(store + L"\\Claude_1.2.0.0_x64__pzs8sxrjxfjjc");
    prefix.Track(L"C:\\Tools");
    prefix.Track(prefix.profile + L"\\.local");
    const WString package = prefix.MakePackage(L"Anthropic.Claude_x");
    struct Case {
        const char* name;
        WString image;
        bool electron;  // resources\app.asar beside it
        bool desktop;
    } cases[] = {
        {"versioned install", local + L"\\AnthropicClaude\\app-1.0.1\\claude.exe", true, true},
        {"per-user install", local + L"\\Programs\\Claude\\Claude.exe", true, true},
        {"machine-wide install, other case", machine + L"\\CLAUDE.EXE", true, true},
        {"Store package", store + L"\\Claude_1.2.0.0_x64__pzs8sxrjxfjjc\\app\\Claude.exe", true, true},
        {"package data folder", package + L"\\LocalCache\\Local\\AnthropicClaude\\app-2\\claude.exe", true, true},
        {"install folder without Electron", local + L"\\Programs\\Claude\\Claude.exe", false, false},
        {"Claude Code's client", prefix.profile + L"\\.local\\bin\\claude.exe", false, false},
        {"Electron elsewhere", L"C:\\Tools\\Claude\\claude.exe", true, false},
        {"a Packages folder elsewhere", L"C:\\Tools\\Packages\\Claude_fork\\out\\claude.exe", true, false},
        {"a WindowsApps folder elsewhere", L"C:\\Tools\\WindowsApps\\Claude_1.0_x64\\claude.exe", true, false},
        {"other name in an install", local + L"\\Programs\\Claude\\Claude Helper.exe", true, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Clears resources left by an earlier row that used the same folder, since the per-user
        // install appears both with and without app.asar.
        RemoveTree(ParentFolder(row.image) + L"\\resources");
        if (row.electron) prefix.MakeFile(ParentFolder(row.image) + L"\\resources\\app.asar", "archive");
        EXPECT_EQ(IsClaudeDesktopImage(row.image), row.desktop);
    }
    // The machine folder under Program Files is removed after the rows that made files in it.
    RemoveTree(machine);
}

}  // namespace
