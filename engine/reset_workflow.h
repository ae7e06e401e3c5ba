#pragma once
// The Reset button: removes what the Apply wrote, after a confirmation.
#include "engine/gateway_profile.h"

#include <optional>
#include <string_view>

// Stands in for a library index that selected the gateway profile and can
// no longer be read.
inline constexpr std::string_view ClearedMetaDocument = "{\n  \"appliedId\": \"\",\n  \"entries\": []\n}\n";

// Our entry taken out of the library index; while ours is applied,
// restoredId is applied instead (empty: none). An index that does not name
// our profile stays as it is.
DocumentEdit RemoveFromMeta(const std::optional<Utf8String>& existing, std::string_view restoredId);

void ResetWorkflow();
