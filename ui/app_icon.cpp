/*
 * Builds an HICON from the compiled-in .ico bytes by going through a temporary file. LoadAppIcon
 * reserves a unique name in the temp folder, deletes the empty file made for it, writes the image
 * under the same name ending in .ico, loads it at the requested size and deletes it again.
 */
#include "ui/app_icon.h"

#include "host/handles.h"
#include "host/text_files.h"

namespace {

// Cuts at the last dot and appends .ico, or appends it when there is no dot; twk1A.tmp becomes
// twk1A.ico.
WString IconPathFor(const WString& tempName) {
    const size_t dot = tempName.rfind(L'.');
    return (dot == WString::npos ? tempName : tempName.substr(0, dot)) + L".ico";
}

bool WriteIconFile(const WString& path) {
    FileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!file.Valid()) return false;
    DWORD written = 0;
    WriteFile(file.Get(), AppIconImage.data(), static_cast<DWORD>(AppIconImage.size()), &written, nullptr);
    return true;
}

}  // namespace

HICON LoadAppIcon(int width, int height) {
    const WString folder = TempFolder();
    if (folder.empty()) return nullptr;
    wchar_t name[MAX_PATH] = {};
    if (GetTempFileNameW(folder.c_str(), L"twk", 0, name) == 0) return nullptr;
    // Only the unique name is wanted; the icon file itself is made next to it with CREATE_ALWAYS.
    DeleteFileW(name);

    const WString path = IconPathFor(name);
    if (!WriteIconFile(path)) return nullptr;
    const auto icon = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, width, height, LR_LOADFROMFILE));
    // LoadImageW has read the file by now, so the file can go while the icon stays valid.
    DeleteFileW(path.c_str());
    return icon;
}
