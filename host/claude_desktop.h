#pragma once
// Where Claude Desktop looks for its configuration and how it is found,
// ended and started. The tool relies on nothing else about it.

// Package-folder patterns of packaged installs, always searched in this order.
inline constexpr const wchar_t* ClaudePackagePatterns[] = {L"Claude_*", L"Anthropic.Claude_*"};

// Below the local application-data folder.
inline constexpr const wchar_t ClassicRootPiece[] = L"\\Claude-3p";
inline constexpr const wchar_t PackagesPiece[] = L"\\Packages\\";

// Inside a package folder.
inline constexpr const wchar_t PackageLocalCacheRootPiece[] = L"\\LocalCache\\Local\\Claude-3p";
inline constexpr const wchar_t PackageLocalStateRootPiece[] = L"\\LocalState\\Claude-3p";
inline constexpr const wchar_t PackageRoamingClaudePiece[] = L"\\LocalCache\\Roaming\\Claude";

// Developer settings that switch on the gateway profile editor.
inline constexpr const wchar_t ClaudeFolderPiece[] = L"\\Claude";
inline constexpr const wchar_t DeveloperSettingsFilePiece[] = L"\\developer_settings.json";

// Inside a configuration root.
inline constexpr const wchar_t ConfigLibraryPiece[] = L"\\configLibrary";
inline constexpr const wchar_t MetaFilePiece[] = L"\\_meta.json";
inline constexpr const wchar_t StateFilePiece[] = L"\\.tarnwick.json";

// Image name of the processes ended before the configuration is written,
// compared without case. Claude Code's own client carries the same name.
inline constexpr const wchar_t ClaudeImageName[] = L"claude.exe";
// Beside the executable of an Electron build such as Claude Desktop.
inline constexpr const wchar_t ElectronAppArchivePiece[] = L"\\resources\\app.asar";

// Install folders below the local application-data folder.
inline constexpr const wchar_t VersionedInstallPiece[] = L"\\AnthropicClaude";
inline constexpr const wchar_t PerUserInstallPiece[] = L"\\Programs\\Claude";
inline constexpr const wchar_t AppAliasPiece[] = L"\\Microsoft\\WindowsApps\\Claude.exe";
// Machine-wide install folders.
inline constexpr const wchar_t* MachineInstallFolders[] = {L"C:\\Program Files\\Claude",
                                                           L"C:\\Program Files (x86)\\Claude"};
// Package folder names start with these, directly inside the local
// application-data folder's "Packages" or the program-files folder's
// "WindowsApps".
inline constexpr const wchar_t* ClaudePackagePrefixes[] = {L"Claude_", L"Anthropic.Claude_"};
inline constexpr const wchar_t WindowsAppsPiece[] = L"\\WindowsApps\\";

// The shell's fallback when no executable is found.
inline constexpr const wchar_t ClaudeProtocol[] = L"claude:";
