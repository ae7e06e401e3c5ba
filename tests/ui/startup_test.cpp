#include "ui/window_proc.h"

#include "host/config_roots.h"
#include "host/handles.h"
#include "support/test_support.h"
#include "support/ui_fixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <set>

namespace {

// Runs the real tarnwick.exe, finds its window and closes it again.
class StartupTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    KernelHandle process;
    HWND window = nullptr;

    void Start() {
        const WString program = ProgramPath();
        WString commandLine = L"\"" + program + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &started))
            << Narrow(program);
        CloseHandle(started.hThread);
        process = KernelHandle(started.hProcess);
        for (int i = 0; i < 200 && !window; ++i) {
            Sleep(50);
            window = FindWindowW(WindowClassName, WindowTitle);
        }
        ASSERT_NE(window, nullptr);
        Sleep(500);
    }

    DWORD Close() {
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForSingleObject(process.Get(), 10000), WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeProcess(process.Get(), &code);
        return code;
    }

    COLORREF Pixel(int x, int y) { return ScreenPixel(window, x, y); }

    std::set<WString> TempEntries() {
        std::set<WString> names;
        WIN32_FIND_DATAW entry{};
        FindHandle search(FindFirstFileW((prefix.temp + L"\\*").c_str(), &entry));
        if (!search.Valid()) return names;
        do names.insert(entry.cFileName);
        while (FindNextFileW(search.Get(), &entry));
        return names;
    }
};

TEST_F(StartupTest, StartsWithItsIconLeavesNoTempFilesAndExitsWithZero) {
    const std::set<WString> before = TempEntries();
    Start();
    EXPECT_EQ(Pixel(44, 26), RGB(255, 255, 255)) << "the icon's white square as the logo";
    EXPECT_EQ(Close(), 0u);
    EXPECT_EQ(TempEntries(), before);
}

BOOL CALLBACK CountTarnwickWindow(HWND window, LPARAM count) {
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    if (lstrcmpW(className, WindowClassName) == 0) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

TEST_F(StartupTest, ASecondStartLeavesOneWindow) {
    Start();
    const HWND first = window;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION second{};
    WString commandLine = L"\"" + ProgramPath() + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &second));
    CloseHandle(second.hThread);
    KernelHandle secondProcess(second.hProcess);
    EXPECT_EQ(WaitForSingleObject(secondProcess.Get(), 10000), WAIT_OBJECT_0) << "the second start stayed";
    DWORD code = 99;
    GetExitCodeProcess(secondProcess.Get(), &code);
    EXPECT_EQ(code, 0u);
    int windows = 0;
    EnumWindows(CountTarnwickWindow, reinterpret_cast<LPARAM>(&windows));
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(FindWindowW(WindowClassName, WindowTitle), first);
    EXPECT_EQ(Close(), 0u);
}

TEST_F(StartupTest, WithoutIconsTheFallbackLogoIsDrawn) {
    {
        ScopedVariable unwritableTemp(L"TMP", prefix.temp + L"\\no\\such\\folder");
        Start();
    }

    EXPECT_EQ(Pixel(30, 56), Palette::LogoSurface);
    EXPECT_EQ(Close(), 0u);
}

}  // namespace
