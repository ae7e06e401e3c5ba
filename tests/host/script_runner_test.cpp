/*
 * Exercises RunScript. It writes the given PowerShell text to a twk_*.ps1 file in the folder named
 * by TMP, starts PowerShell with the line from ScriptCommandLine, waits, deletes the file and
 * returns the exit code. When the script could not start it returns ScriptNotRun, and when it
 * outlives the wait it returns ScriptStillRunning. The fixture points TMP at a folder of its own
 * in the prefix, so ScriptFiles can show that no script file was left behind.
 */
#include "host/script_runner.h"

#include "host/handles.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <regex>
#include <thread>

namespace {

class ScriptRunnerTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    // A temporary folder of the test's own, so that nothing left by other
    // programs counts.
    WString temp = prefix.MakeFolder(prefix.Track(prefix.temp + L"\\twk-runner-test"));
    // Held for the whole test, so each RunScript writes into temp.
    ScopedVariable tempVariable{L"TMP", temp};

    // The script files RunScript left in a folder.
    static std::vector<WString> ScriptFiles(const WString& folder) { return FindFileNames(folder + L"\\twk_*.ps1"); }
};

// Exit codes come back unchanged, and the file is gone after each run.
TEST_F(ScriptRunnerTest, ReturnsTheExitCodeAndDeletesTheScript) {
    for (int code : {0, 3, 4, 42}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(RunScript("exit " + std::to_string(code) + "\n"), code);
        EXPECT_TRUE(ScriptFiles(temp).empty());
    }
}

TEST_F(ScriptRunnerTest, EveryRunHasAFreshUnguessableName) {
    HelperLog log(prefix);
    RunScript("exit 0\n");
    RunScript("exit 0\n");
    // The name must be twk_ followed by 32 lowercase hex digits and closed by the command line's
    // quote; the two runs must give different names.
    const std::regex name(R"(\\twk_[0-9a-f]{32}\.ps1")");
    std::vector<std::string> names;
    for (const std::string& line : log.Lines(L"powershell_commands.txt")) {
        std::smatch match;
        ASSERT_TRUE(std::regex_search(line, match, name)) << line;
        names.push_back(match.str());
    }
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
}

// A second thread looks 1500 ms into a four-second script, when exactly one script file should
// exist; otherwise found stays false and the test fails. It then tries to write with full sharing,
// to delete, and to read while sharing reading only. Only the read must succeed.
TEST_F(ScriptRunnerTest, ScriptIsHeldAgainstWritersAndDeletionWhileItRuns) {
    std::atomic<bool> found{false}, writable{true}, deletable{true}, readable{false};
    std::thread other([&] {
        Sleep(1500);
        const std::vector<WString> files = ScriptFiles(temp);
        if (files.size() != 1) return;
        found = true;
        const WString path = temp + L"\\" + files[0];
        FileHandle writer(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
        writable = writer.Valid();
        deletable = DeleteFileW(path.c_str());
        FileHandle reader(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        readable = reader.Valid();
    });
    EXPECT_EQ(RunScript("Start-Sleep -Seconds 4\nexit 0\n"), 0);
    other.join();
    ASSERT_TRUE(found);
    EXPECT_FALSE(writable);
    EXPECT_FALSE(deletable);
    EXPECT_TRUE(readable) << "PowerShell opens it for reading, sharing reading only";
    EXPECT_TRUE(ScriptFiles(temp).empty());
}

// An uncaught throw under Stop ends PowerShell with 1.
TEST_F(ScriptRunnerTest, AFailingScriptGivesOne) {
    EXPECT_EQ(RunScript("$ErrorActionPreference = 'Stop'\nthrow 'broken'\n"), 1);
}

TEST_F(ScriptRunnerTest, EmptyScriptStillRuns) { EXPECT_EQ(RunScript(""), 0); }

TEST_F(ScriptRunnerTest, VariablesReachTheScriptAndLeaveWithIt) {
    // The expected value spells á as [char]0xE1 so the script text stays ASCII. Exit code 7 means
    // the value arrived intact, and afterwards this process has no such variable.
    EXPECT_EQ(RunScript("if ($env:TWK_PROBE -eq \"kho$([char]0xE1) 1\") { exit 7 }\nexit 8\n", {{L"TWK_PROBE", L"khoá 1"}}),
              7);
    EXPECT_EQ(EnvironmentValue(L"TWK_PROBE"), L"");
}

TEST_F(ScriptRunnerTest, CommandLineStartsPowerShellByFullPath) {
    const WString line = ScriptCommandLine(L"C:\\t\\twk_script.ps1");
    EXPECT_EQ(line, L"\"" + SystemProgramPath(L"WindowsPowerShell\\v1.0\\powershell.exe") +
                        L"\" -NoProfile -ExecutionPolicy Bypass -WindowStyle Hidden -File \"C:\\t\\twk_script.ps1\"");
    // The second check ties the PowerShell path to the system folder, quoted, at the very start of
    // the line.
    EXPECT_EQ(line.find(L"\"C:\\windows\\system32\\"), 0u) << Narrow(line);
}

TEST_F(ScriptRunnerTest, NonAsciiTemporaryFolderWorks) {
    const WString folder = prefix.MakeFolder(prefix.Track(temp + L"\\thư mục tạm"));
    ScopedVariable nonAscii(L"TMP", folder);
    // The script checks that its own path holds the folder name, spelled with [char]0x1EA1.
    EXPECT_EQ(RunScript("if ($PSCommandPath.Contains(\"t$([char]0x1EA1)m\")) { exit 6 }\nexit 2\n"), 6);
    EXPECT_TRUE(ScriptFiles(folder).empty());
}

TEST_F(ScriptRunnerTest, UnwritableTemporaryFolderGivesMinusOne) {
    // A TMP folder that does not exist leaves nowhere to write the script.
    ScopedVariable unwritable(L"TMP", temp + L"\\no\\such\\folder");
    EXPECT_EQ(RunScript("exit 0\n"), ScriptNotRun);
}

TEST_F(ScriptRunnerTest, MissingPowerShellGivesMinusOneAndNoFile) {
    const WString powershell = SystemProgramPath(L"WindowsPowerShell\\v1.0\\powershell.exe");
    const WString parked = powershell + L".parked";
    ASSERT_TRUE(MoveFileW(powershell.c_str(), parked.c_str()));
    const int result = RunScript("exit 0\n");
    // PowerShell is put back right after the call, before any check.
    MoveFileW(parked.c_str(), powershell.c_str());
    EXPECT_EQ(result, ScriptNotRun);
    EXPECT_TRUE(ScriptFiles(temp).empty());
}

TEST_F(ScriptRunnerTest, PlantedPowerShellBesideTheProgramIsNotRun) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const WString planted = prefix.Track(ParentFolder(self) + L"\\powershell.exe");
    ASSERT_TRUE(CopyFileW(HelperPath(L"claude_helper.exe").c_str(), planted.c_str(), FALSE));  // exits with 0
    // An exit code of 11 can only come from the system PowerShell, so the copy beside the program
    // was passed over.
    EXPECT_EQ(RunScript("exit 11\n"), 11);
}

TEST(WaitResponsively, AQuitMessageEndsTheWaitAndStaysForTheLoop) {
    PostQuitMessage(7);
    const ULONGLONG start = GetTickCount64();
    WaitResponsively(nullptr, 5000);
    EXPECT_LT(GetTickCount64() - start, 4000u) << "the wait went on";
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "the quit message was swallowed";
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
}

TEST_F(ScriptRunnerTest, ScriptOutlivingTheWaitGives259AndIsEnded) {
    const WString late = prefix.Track(prefix.profile + L"\\twk-late.txt");
    const DWORD start = GetTickCount();
    // The script sleeps 33 s and then writes a file, and RunScript must give up after at least 29
    // s. The test then waits until 37 s after the start, for example 7 s more if RunScript
    // returned at 30 s, and the file must still be missing.
    EXPECT_EQ(RunScript("Start-Sleep -Seconds 33\n"
                        "Set-Content -LiteralPath (Join-Path $env:USERPROFILE 'twk-late.txt') -Value late\n"),
              ScriptStillRunning);
    EXPECT_GE(GetTickCount() - start, 29000u);
    EXPECT_TRUE(ScriptFiles(temp).empty());
    Sleep(37000 - (GetTickCount() - start));
    EXPECT_FALSE(PathExists(late)) << "the script went on after RunScript had returned";
}

}  // namespace
