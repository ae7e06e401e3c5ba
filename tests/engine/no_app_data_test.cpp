// Without application-data folders every path would start at the drive's
// root, where any user of the machine could read the key. CTest runs this
// program while the prefix's shell gives neither folder.
#include "engine/apply_workflow.h"

#include "engine/status.h"
#include "ui/window_dialog.h"
#include "host/desktop_launcher.h"
#include "support/test_support.h"
#include "support/ui_fixture.h"
#include "ui/window_proc.h"

#include <gtest/gtest.h>

namespace {

// Both folder lookups must be empty for this test to mean anything. Then no config roots are found
// and no developer settings paths are collected. Apply shows one error box. None of the
// root-relative or drive-root paths that an empty folder prefix would produce exists afterwards,
// and the status stays unconfigured.
TEST(WithoutApplicationDataFolders, ApplyWritesNothingAndSaysSo) {
    ASSERT_TRUE(LocalAppDataFolder().empty()) << "run with the folders taken away";
    ASSERT_TRUE(RoamingAppDataFolder().empty());
    MainWindowFixture window;
    RootList roots;
    FindConfigRoots(roots);
    EXPECT_TRUE(roots.empty());
    EXPECT_EQ(CollectDeveloperSettingsPaths().count, 0);

    window.TypeKey(L"sk-no-folders-at-all");
    MessageBoxWatcher boxes;
    RunApply(WindowDialog(), window.KeyFieldText());
    ExpectOneBox(boxes.Boxes(), L"Không ghi được cấu hình.\n\nĐóng Claude Desktop rồi thử lại.", L"Thất bại",
                 MB_ICONERROR);
    for (const wchar_t* path : {L"\\Claude-3p", L"\\Claude", L"\\Code", L"C:\\Claude-3p"}) {
        EXPECT_FALSE(PathExists(path)) << Narrow(path);
    }
    RefreshStatus();
    EXPECT_FALSE(g_state.configured);
}

// With no per-user folder, the install under Program Files (x86) is still found. A helper copied
// there logs its launch, and no missing-install box appears.
TEST(WithoutApplicationDataFolders, OpenClaudeStartsAMachineWideInstall) {
    ASSERT_TRUE(LocalAppDataFolder().empty()) << "run with the folders taken away";
    PrefixFixture prefix;
    HelperLog log{prefix};
    const WString install = prefix.Track(L"C:\\Program Files (x86)\\Claude") + L"\\Claude.exe";
    CreateDirectoryChain(ParentFolder(install));
    ASSERT_TRUE(CopyFileW(HelperPath(L"claude_helper.exe").c_str(), install.c_str(), FALSE));
    MainWindowFixture window;
    MessageBoxWatcher boxes;
    RunAction(HitId::OpenClaude);
    EXPECT_TRUE(boxes.Boxes().empty()) << "no warning that Claude Desktop is missing";
    // Blocks until the helper has written one line to launched.txt, which holds the path it was
    // started from.
    const auto launched = log.WaitForLines(L"launched.txt", 1);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_NE(launched[0].find("Program Files (x86)"), std::string::npos) << launched[0];
    Sleep(300);
}

}  // namespace
