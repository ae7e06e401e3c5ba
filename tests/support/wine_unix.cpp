/*
 * Looks up two Wine exports at run time and wraps them. One maps a Windows path to its Linux path,
 * and the other spawns a Linux program and waits for it. Each wrapper gives an empty string or -1
 * when the export is missing.
 */
#include "support/wine_unix.h"

#include <windows.h>

namespace {

using SpawnFunction = LONG(CDECL*)(char* const argv[], int wait);
using UnixNameFunction = char*(CDECL*)(const WCHAR* path);

// Wine's own exports, found at run time: absent on Windows itself.
template <typename Function>
Function WineExport(const wchar_t* module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name)));
}

}  // namespace

Utf8String UnixPath(const WString& windowsPath) {
    const auto unixName = WineExport<UnixNameFunction>(L"kernel32.dll", "wine_get_unix_file_name");
    if (!unixName) return {};
    char* path = unixName(windowsPath.c_str());
    if (!path) return {};
    Utf8String result = path;
    // The path is copied into result before its buffer goes back to the process heap.
    HeapFree(GetProcessHeap(), 0, path);
    return result;
}

int RunUnixProgram(std::vector<Utf8String> words) {
    const auto spawn = WineExport<SpawnFunction>(L"ntdll.dll", "__wine_unix_spawnvp");
    if (!spawn || words.empty()) return -1;
    std::vector<char*> argv;
    // argv points into the strings of the by-value words, so they outlive the spawn; the closing
    // nullptr ends the list.
    for (Utf8String& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return static_cast<int>(spawn(argv.data(), 1));
}
