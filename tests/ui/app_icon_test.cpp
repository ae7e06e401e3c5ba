/*
 * Checks the embedded icon image against the ICO and PNG layouts. It then checks that LoadAppIcon
 * returns icons at the sizes asked, and null when TMP names a folder that does not exist. The last
 * test checks that the built program's icon resources carry the same frames. Entry and Frame read
 * the ICO directory straight out of AppIconImage, and the resource test compares every RT_ICON
 * with the matching frame.
 */
#include "ui/app_icon.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

namespace {

#pragma pack(push, 2)
// Packing to 2 keeps the 16-byte file entry and the 14-byte group entry free of padding, so both
// match their stored layouts.
struct IconDirEntry {  // one entry of an .ico file's directory
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes, offset;
};
struct GroupIconEntry {  // the same entry in an icon group resource
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

const IconDirEntry& Entry(int i) {
    // Entries follow the 6-byte header at 16 bytes each; entry 2, for example, starts at 6 + 32 =
    // 38. There is no bounds check, so i must be below the count.
    return *reinterpret_cast<const IconDirEntry*>(AppIconImage.data() + 6 + 16 * i);
}

std::string_view Frame(int i) { return AppIconImage.substr(Entry(i).offset, Entry(i).bytes); }

uint32_t BigEndian(std::string_view bytes, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    // PNG stores lengths and sizes most significant byte first.
    return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

TEST(AppIconImage, SevenPngFramesThatAgreeWithTheDirectory) {
    const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    ASSERT_EQ(std::memcmp(AppIconImage.data(), "\0\0\1\0\7\0", 6), 0);
    // Frames start after the header and seven entries, at 6 + 112 = 118.
    size_t end = 6 + 16 * 7;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(sizes[i]);
        // The width and height fields are one byte each, so 256 is stored as 0.
        EXPECT_EQ(Entry(i).width, sizes[i] % 256);
        EXPECT_EQ(Entry(i).height, sizes[i] % 256);
        EXPECT_EQ(Entry(i).bitCount, 32);
        EXPECT_EQ(Entry(i).offset, end) << "frames stand back to back";
        end += Entry(i).bytes;

        const std::string_view png = Frame(i);
        ASSERT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
        std::vector<std::string> chunks;
        // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the next
        // chunk starts 12 + length further on.
        for (size_t at = 8; at + 8 <= png.size(); at += 12 + BigEndian(png, at)) chunks.emplace_back(png.substr(at + 4, 4));
        EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        // IHDR's width sits at 16: after the 8-byte signature, the chunk's length and its type.
        EXPECT_EQ(BigEndian(png, 16), static_cast<uint32_t>(sizes[i]));
        EXPECT_EQ(png.substr(24, 5), std::string_view("\x08\x06\x00\x00\x00", 5)) << "8-bit RGBA, not interlaced";
    }
    // The last frame ends exactly where the image ends, so nothing trails it.
    EXPECT_EQ(end, AppIconImage.size());
}

TEST(LoadAppIcon, LoadsEverySizeStartUpAsksFor) {
    // 40 matches no frame, so this also checks that a size between frames comes back at the width
    // asked.
    for (int size : {16, 32, 40, 48}) {
        SCOPED_TRACE(size);
        HICON icon = LoadAppIcon(size, size);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST(LoadAppIcon, UnwritableTemporaryFolderGivesNull) {
    PrefixFixture prefix;
    ScopedVariable unwritableTemp(L"TMP", prefix.temp + L"\\no\\such\\folder");
    EXPECT_EQ(LoadAppIcon(32, 32), nullptr);
}

TEST(ExecutableResources, IconsMatchTheIcoFile) {
    const WString program = ProgramPath();
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << Narrow(program);
    const WORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    // The test looks for the icon group with ID 0 in US English.
    HRSRC group = FindResourceExW(module, RT_GROUP_ICON, MAKEINTRESOURCEW(0), english);
    ASSERT_NE(group, nullptr);
    const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
    // The third WORD of the group header is its entry count.
    ASSERT_EQ(reinterpret_cast<const WORD*>(directory)[2], 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Group entries are 14 bytes each: the 16-byte file entry with its offset replaced by a
        // WORD resource ID.
        const auto* entry = reinterpret_cast<const GroupIconEntry*>(directory + 6 + 14 * i);
        // IDs run from 1 to 7 in frame order, which the RT_ICON lookup below relies on.
        EXPECT_EQ(entry->id, i + 1);
        EXPECT_EQ(entry->width, Entry(i).width);
        EXPECT_EQ(entry->bytes, Entry(i).bytes);
        HRSRC icon = FindResourceExW(module, RT_ICON, MAKEINTRESOURCEW(i + 1), english);
        ASSERT_NE(icon, nullptr);
        const std::string_view data(static_cast<const char*>(LockResource(LoadResource(module, icon))),
                                    SizeofResource(module, icon));
        EXPECT_EQ(data, Frame(i));
    }
    FreeLibrary(module);
}

}  // namespace
