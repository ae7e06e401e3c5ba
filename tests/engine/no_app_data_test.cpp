// Without application-data folders every path would start at the drive's
// root, where any user of the machine could read the key. CTest runs this
// program while the prefix's shell gives neither folder.
#include "engine/apply_workflow.h"

#include "engine/status.h"
#include "support/test_support.h"
#include "support/ui_fixture.h"

#include <gtest/gtest.h>

namespace {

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
    RunApply();
    ExpectOneBox(boxes.Boxes(), L"Không ghi được cấu hình.\n\nĐóng Claude Desktop rồi thử lại.", L"Thất bại",
                 MB_ICONERROR);
    for (const wchar_t* path : {L"\\Claude-3p", L"\\Claude", L"\\Code", L"C:\\Claude-3p"}) {
        EXPECT_FALSE(PathExists(path)) << Narrow(path);
    }
    RefreshStatus();
    EXPECT_FALSE(g_state.configured);
}

}  // namespace
