// The editors' extension storage is never deleted for good. CTest runs this
// program where Wine finds no place for its Recycle Bin, as on a Windows
// drive whose bin is turned off or too small.
#include "engine/claude_code_settings.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(WithoutARecycleBin, ExtensionStorageStaysWhereItIsAndIsNamed) {
    PrefixFixture prefix;
    prefix.Track(prefix.profile + L"\\.claude");
    prefix.Track(prefix.profile + L"\\.claude.json");
    const WString code = prefix.Track(prefix.roaming + L"\\Code");
    const WString storage = prefix.roaming + ExtensionStorageFolders[0];
    prefix.MakeFile(storage + L"\\state\\data.json", "{\"history\": 1}");

    const ClaudeCodeWriteResult first = ApplyClaudeCodeSettings(L"sk-no-recycle-bin", true);
    ASSERT_EQ(first.outcome, ClaudeCodeWrite::Written);
    EXPECT_EQ(first.storageLeft, std::vector<WString>{storage});
    EXPECT_EQ(ReadRawFile(storage + L"\\state\\data.json"), "{\"history\": 1}") << "deleted for good";

    EXPECT_EQ(RemoveExtensionStorage().left, std::vector<WString>{storage});
    EXPECT_TRUE(PathExists(storage + L"\\state\\data.json"));
}

}  // namespace
