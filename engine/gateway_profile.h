#pragma once
// The documents the Apply writes for Claude Desktop and for the tool itself,
// byte for byte, and the constants they carry.
#include "host/config_roots.h"
#include "host/text_files.h"

#include <optional>
#include <string_view>
#include <vector>

inline constexpr std::string_view GatewayProfileId = "c9d4012c-87b9-7f89-c3e1-2598782c88cd";
inline constexpr std::string_view GatewayBaseUrl = TWK_GATEWAY_BASE_URL;
// Its host name alone, without scheme or port.
inline constexpr std::string_view GatewayHost = TWK_GATEWAY_HOST;
inline constexpr std::string_view GatewayModelList[] = {"velm/deepseek-v4.1-flash", "velm/glm-5.3-flash"};
inline constexpr std::string_view ProfileDisplayName = "Velmora DeepSeek";
inline constexpr std::string_view StateFileVersion = TWK_VERSION;

inline constexpr std::string_view DeveloperSettingsDocument = "{\n  \"allowDevTools\": true\n}\n";

Utf8String JsonEscape(std::string_view bytes);
Utf8String BuildGatewayProfileDocument(std::string_view escapedKey);
Utf8String BuildMetaDocument();
// previousAppliedId, escaped, is the profile Claude Desktop had applied
// before ours; empty when there was none.
Utf8String BuildStateDocument(std::string_view escapedKey, std::string_view previousAppliedId = {});
inline constexpr std::string_view PreviousAppliedIdName = "previousAppliedId";
bool HasGatewayProvider(std::string_view profile);

// What becomes of a document of Claude Desktop's that is edited in place:
// only our part changes, everything else stays.
struct DocumentEdit {
    // False when the old text is no document of its kind: it is kept as a
    // backup, and text replaces it whole.
    bool readable = true;
    // False when the file stays as it is.
    bool changed = true;
    Utf8String text;
    // The library index on Apply: the profile applied before, when not ours.
    Utf8String previousAppliedId;
};

// Our entry added or updated, and applied. A missing or empty index
// becomes BuildMetaDocument; one that cannot be read (too large, not JSON)
// is kept as a backup and replaced by it. A held one is left.
DocumentEdit ApplyToMeta(const DocumentRead& read);
// Stands in for a library index that selected the gateway profile and can
// no longer be read.
inline constexpr std::string_view ClearedMetaDocument = "{\n  \"appliedId\": \"\",\n  \"entries\": []\n}\n";
// Our entry taken out of the library index; while ours is applied,
// restoredId is applied instead (empty: none). An index that does not name
// our profile, or cannot be read, stays as it is.
DocumentEdit RemoveFromMeta(const DocumentRead& read, std::string_view restoredId);
// allowDevTools set to true, every other setting kept.
DocumentEdit EnableDevTools(const DocumentRead& read);

// What Apply changed in a developer-settings file, kept beside it so that
// Reset can give it back.
WString DevToolsRecordPath(const WString& settingsPath);
// The record of an edit from before to written: whether the file existed
// and its earlier allowDevTools, which an earlier record keeps, and the
// fingerprint of what was written.
Utf8String BuildDevToolsRecord(const DocumentRead& before, std::string_view written, const DocumentRead& earlierRecord);
// What Reset makes of the file by its record, while allowDevTools is still
// ours: the member set back or taken out, or, for a file that Apply made
// and nobody changed since, its deletion.
struct DevToolsRestore {
    DocumentEdit edit;
    bool deleteFile = false;
};
DevToolsRestore RestoreDevTools(const DocumentRead& current, const DocumentRead& record);

// Reads a library index; while another program holds it open, waits for it
// a little (the window stays responsive), then says it is held.
DocumentRead ReadLibraryIndex(const WString& path);

// Puts an edit in place; an unreadable document is first kept as a numbered
// backup, whose path is added to backups. False when the file could not be
// written or kept.
bool PutDesktopDocument(const WString& path, const DocumentEdit& edit, std::vector<WString>& backups);

// A profile id that can stand in a file name: letters, digits, '-', '_' and
// '.' but not at the start.
bool IsProfileFileStem(std::wstring_view id);

// The key a root's state file names, and the one its profile holds; empty
// where the file or the key is missing.
WString StateFileKey(const WString& root);
WString ProfileKey(const WString& root);

// The profile that a root's index selected before ours, kept before the
// index is replaced: a half-done Apply writes no state file, and the next
// Apply finds ours selected. Empty when none is kept.
WString SelectionRecordPath(const WString& root);
Utf8String SelectionRecordDocument(std::string_view escapedPreviousId);
WString RecordedSelection(const WString& root);

// File locations inside one configuration root.
WString ProfilePath(const WString& root);
WString MetaPath(const WString& root);
WString StatePath(const WString& root);
