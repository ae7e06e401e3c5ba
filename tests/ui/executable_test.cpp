// What the built tarnwick.exe carries: its imports and its version.
#include "support/test_support.h"
#include "ui/text_catalogue.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace {

template <typename T>
const T* At(const Utf8String& image, size_t offset) {
    // Every header read goes through this helper: it gives null when a T at offset would run past
    // the image's end.
    return offset + sizeof(T) <= image.size() ? reinterpret_cast<const T*>(image.data() + offset) : nullptr;
}

// File offset of a relative virtual address, through the section table.
size_t FileOffset(const Utf8String& image, const IMAGE_NT_HEADERS64& headers, size_t headersAt, DWORD rva) {
    // Section headers follow the optional header, whose size the file header gives.
    const size_t sections = headersAt + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                            headers.FileHeader.SizeOfOptionalHeader;
    for (WORD i = 0; i < headers.FileHeader.NumberOfSections; ++i) {
        const auto* section = At<IMAGE_SECTION_HEADER>(image, sections + i * sizeof(IMAGE_SECTION_HEADER));
        // Maps an RVA through its section as rva − VirtualAddress + PointerToRawData. For example,
        // 0x3010 in a section at 0x3000 with raw data at 0x1200 gives 0x1210. An RVA in no section
        // gives image.size(), which At refuses.
        if (section && rva >= section->VirtualAddress && rva < section->VirtualAddress + section->SizeOfRawData) {
            return rva - section->VirtualAddress + section->PointerToRawData;
        }
    }
    return image.size();
}

std::set<std::string> ImportedDlls(const Utf8String& image) {
    std::set<std::string> names;
    const auto* dos = At<IMAGE_DOS_HEADER>(image, 0);
    if (!dos) return names;
    // The headers are read with the 64-bit layout.
    const auto* headers = At<IMAGE_NT_HEADERS64>(image, dos->e_lfanew);
    if (!headers) return names;
    const DWORD importRva = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    size_t at = FileOffset(image, *headers, dos->e_lfanew, importRva);
    // Reading stops at a descriptor whose Name is 0, the end of the table, or when At finds no
    // room for another.
    for (const IMAGE_IMPORT_DESCRIPTOR* entry; (entry = At<IMAGE_IMPORT_DESCRIPTOR>(image, at)) && entry->Name;
         at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        // A name RVA outside every section maps to image.size(), where c_str() holds its
        // terminator, so the name reads as empty.
        std::string name = image.c_str() + FileOffset(image, *headers, dos->e_lfanew, entry->Name);
        // Lower-cased so the comparison with the known list ignores case.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        names.insert(name);
    }
    return names;
}

TEST(Executable, ImportsOnlyKnownSystemDlls) {
    const std::set<std::string> known = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll",
                                         "advapi32.dll", "msvcrt.dll", "ole32.dll", "shlwapi.dll"};
    const std::set<std::string> imports = ImportedDlls(ReadRawFile(ProgramPath()));
    // An empty set means the import table could not be read, since the program must import
    // something.
    ASSERT_FALSE(imports.empty()) << "no import table read from " << Narrow(ProgramPath());
    for (const std::string& name : imports) EXPECT_TRUE(known.count(name)) << name << " is not a known DLL";
    EXPECT_FALSE(imports.count("comctl32.dll"));
}

WString VersionString(const std::vector<BYTE>& block, const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT length = 0;
    // Only this one string table is looked up; the Translation check at the end expects the same
    // language.
    const WString path = WString(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) return {};
    // The value is copied out, so the result stays valid after block is gone.
    return WString(value);
}

TEST(Executable, VersionInformationMatchesTheWindow) {
    const WString program = ProgramPath();
    DWORD ignored = 0;
    // A size of 0 means there is no version resource, which the empty check catches.
    std::vector<BYTE> block(GetFileVersionInfoSizeW(program.c_str(), &ignored));
    ASSERT_FALSE(block.empty());
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));

    EXPECT_EQ(L"v" + VersionString(block, L"ProductVersion"), VersionText);
    EXPECT_EQ(L"v" + VersionString(block, L"FileVersion"), VersionText);
    EXPECT_EQ(VersionString(block, L"ProductName"), L"Tarnwick");
    EXPECT_FALSE(VersionString(block, L"FileDescription").empty());

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG(0, 1) puts 1 in the high word and 0 in the low word, so with LS 0 the fixed version
    // is 1.0.0.0.
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);

    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                               &length));
    EXPECT_EQ(translation->language, 0x0409);
}

}  // namespace
