#include "host/script_runner.h"

#include "host/handles.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

class ScriptRunnerTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    WString scriptFile = prefix.temp + L"\\twk_script.ps1";
    void TearDown() override { DeleteFileW(scriptFile.c_str()); }
};

TEST_F(ScriptRunnerTest, ReturnsTheExitCodeAndDeletesTheScript) {
    for (int code : {0, 3, 4, 42}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(RunScript("exit " + std::to_string(code) + "\n"), code);
        EXPECT_FALSE(PathExists(scriptFile));
    }
}

TEST_F(ScriptRunnerTest, AFailingScriptGivesOne) {
    EXPECT_EQ(RunScript("$ErrorActionPreference = 'Stop'\nthrow 'broken'\n"), 1);
}

TEST_F(ScriptRunnerTest, EmptyScriptStillRuns) { EXPECT_EQ(RunScript(""), 0); }

TEST_F(ScriptRunnerTest, LeftoverScriptIsReplacedNotAppended) {
    WriteTestFile(scriptFile, "exit 9\n" + std::string(5000, '#'));
    EXPECT_EQ(RunScript("exit 5\n"), 5);
    EXPECT_FALSE(PathExists(scriptFile));
}

TEST_F(ScriptRunnerTest, ChildSeesVariablesSetJustBefore) {
    ScopedVariable probe(L"TWK_PROBE", L"khoá 1");
    EXPECT_EQ(RunScript("if ($env:TWK_PROBE -eq \"kho$([char]0xE1) 1\") { exit 7 }\nexit 8\n"), 7);
}

TEST_F(ScriptRunnerTest, CommandLineStartsPowerShellByFullPath) {
    const WString line = ScriptCommandLine(L"C:\\t\\twk_script.ps1");
    EXPECT_EQ(line, L"\"" + SystemProgramPath(L"WindowsPowerShell\\v1.0\\powershell.exe") +
                        L"\" -NoProfile -ExecutionPolicy Bypass -WindowStyle Hidden -File \"C:\\t\\twk_script.ps1\"");
    EXPECT_EQ(line.find(L"\"C:\\windows\\system32\\"), 0u) << Narrow(line);
}

TEST_F(ScriptRunnerTest, NonAsciiTemporaryFolderWorks) {
    const WString folder = prefix.MakeFolder(prefix.Track(prefix.temp + L"\\thư mục tạm"));
    ScopedVariable temp(L"TMP", folder);
    EXPECT_EQ(RunScript("if ($PSCommandPath.Contains(\"t$([char]0x1EA1)m\")) { exit 6 }\nexit 2\n"), 6);
    EXPECT_FALSE(PathExists(folder + L"\\twk_script.ps1"));
}

TEST_F(ScriptRunnerTest, UnwritableScriptFileGivesMinusOne) {
    // A folder where the file should be makes the write fail.
    prefix.MakeFolder(prefix.Track(scriptFile));
    EXPECT_EQ(RunScript("exit 0\n"), ScriptNotRun);
}

TEST_F(ScriptRunnerTest, MissingPowerShellGivesMinusOneAndNoFile) {
    const WString powershell = SystemProgramPath(L"WindowsPowerShell\\v1.0\\powershell.exe");
    const WString parked = powershell + L".parked";
    ASSERT_TRUE(MoveFileW(powershell.c_str(), parked.c_str()));
    const int result = RunScript("exit 0\n");
    MoveFileW(parked.c_str(), powershell.c_str());
    EXPECT_EQ(result, ScriptNotRun);
    EXPECT_FALSE(PathExists(scriptFile));
}

TEST_F(ScriptRunnerTest, PlantedPowerShellBesideTheProgramIsNotRun) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const WString planted = prefix.Track(ParentFolder(self) + L"\\powershell.exe");
    ASSERT_TRUE(CopyFileW(HelperPath(L"claude_helper.exe").c_str(), planted.c_str(), FALSE));  // exits with 0
    EXPECT_EQ(RunScript("exit 11\n"), 11);
}

TEST_F(ScriptRunnerTest, ScriptOutlivingTheWaitGives259) {
    const DWORD start = GetTickCount();
    EXPECT_EQ(RunScript("Start-Sleep -Seconds 33\nexit 0\n"), ScriptStillRunning);
    EXPECT_GE(GetTickCount() - start, 29000u);
}

}  // namespace
