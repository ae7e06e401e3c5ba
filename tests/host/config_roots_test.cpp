/*
 * Checks FindConfigRoots against package folders made in the prefix: the classic root comes first,
 * then two roots for each package folder matching a name pattern. Also covered are AddUnique's
 * duplicate rule and the developer-settings path list, which has a fixed capacity.
 */
#include "host/config_roots.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class ConfigRootsTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    void SetUp() override {
        // Other tests' package folders must not leak in here.
        ASSERT_TRUE(FindPackageFolders(LocalAppDataFolder(), L"*Claude_*").empty())
            << "the prefix's Packages folder is not empty";
    }
    // A fresh list on each call, so roots from one call never carry into the next.
    RootList Roots() {
        RootList roots;
        FindConfigRoots(roots);
        return roots;
    }
};

TEST_F(ConfigRootsTest, WithoutPackagesOnlyTheClassicRoot) {
    EXPECT_EQ(Roots(), RootList{prefix.local + L"\\Claude-3p"});
}

// claude_pzs8sxrjxfjjc is matched despite its case and listed before Anthropic.Claude_1.0.0_x64,
// which was made first, so order follows the patterns; ClaudeHelper_1 and My.Claude_1 match
// neither pattern, and Claude_file is skipped for being a file.
TEST_F(ConfigRootsTest, PackagedInstallsFollowInPatternOrder) {
    const WString second = prefix.MakePackage(L"Anthropic.Claude_1.0.0_x64");
    const WString first = prefix.MakePackage(L"claude_pzs8sxrjxfjjc");
    prefix.MakePackage(L"ClaudeHelper_1");
    prefix.MakePackage(L"My.Claude_1");
    prefix.MakeFile(prefix.Track(prefix.local + L"\\Packages\\Claude_file"), "not a folder");

    const RootList expected = {
        prefix.local + L"\\Claude-3p",
        first + L"\\LocalCache\\Local\\Claude-3p",
        first + L"\\LocalState\\Claude-3p",
        second + L"\\LocalCache\\Local\\Claude-3p",
        second + L"\\LocalState\\Claude-3p",
    };
    EXPECT_EQ(Roots(), expected);
}

TEST_F(ConfigRootsTest, RootsAreUniqueAndNeedNotExist) {
    for (int i = 0; i < 3; ++i) prefix.MakePackage(L"Claude_" + std::to_wstring(i));
    const RootList roots = Roots();
    // Seven is the classic root plus two roots for each of three packages; roots[2] is the first
    // package's LocalState root.
    EXPECT_EQ(roots.size(), 7u);
    EXPECT_EQ(std::set<WString>(roots.begin(), roots.end()).size(), roots.size());
    EXPECT_FALSE(PathExists(roots[2]));
}

// The comparison is exact, so C:\A is kept beside C:\a.
TEST(AddUnique, SkipsEmptyAndExactDuplicatesOnly) {
    RootList roots;
    AddUnique(roots, L"");
    AddUnique(roots, L"C:\\a");
    AddUnique(roots, L"C:\\a");
    AddUnique(roots, L"C:\\A");
    EXPECT_EQ(roots, (RootList{L"C:\\a", L"C:\\A"}));
}

// Four fixed paths plus three for each of ten packages would make 34; the list stops at 32, so
// indexes 4 to 6 belong to the first package, index 31 is the tenth package's first path, its
// other two are dropped, and the Anthropic.Claude_* call adds nothing.
TEST_F(ConfigRootsTest, DeveloperSettingsPathsStopAtThirtyTwo) {
    for (int i = 0; i < 10; ++i) prefix.MakePackage(L"Claude_" + std::to_wstring(i));
    DeveloperSettingsPaths list;
    for (int i = 0; i < 4; ++i) AddDeveloperSettingsPath(list, L"fixed" + std::to_wstring(i));
    AddPackageDeveloperSettingsPaths(list, LocalAppDataFolder(), L"Claude_*");
    AddPackageDeveloperSettingsPaths(list, LocalAppDataFolder(), L"Anthropic.Claude_*");

    ASSERT_EQ(list.count, 32);
    const std::vector<WString> folders = FindPackageFolders(LocalAppDataFolder(), L"Claude_*");
    ASSERT_EQ(folders.size(), 10u);
    EXPECT_EQ(list.paths[4], folders[0] + L"\\LocalCache\\Roaming\\Claude\\developer_settings.json");
    EXPECT_EQ(list.paths[5], folders[0] + L"\\LocalCache\\Local\\Claude-3p\\developer_settings.json");
    EXPECT_EQ(list.paths[6], folders[0] + L"\\LocalState\\Claude-3p\\developer_settings.json");
    EXPECT_EQ(list.paths[31], folders[9] + L"\\LocalCache\\Roaming\\Claude\\developer_settings.json");
}

}  // namespace
