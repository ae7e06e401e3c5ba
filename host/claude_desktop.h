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

// Image names ended before the configuration is written.
inline constexpr const wchar_t* ClaudeImageNames[] = {L"Claude.exe", L"claude.exe"};

// Shell fallbacks when no executable is found.
inline constexpr const wchar_t ClaudeProtocol[] = L"claude:";
inline constexpr const wchar_t ClaudeBareName[] = L"Claude";
