#pragma once
// The Reset button: removes what the Apply wrote, after a confirmation.
#include <string_view>

// Stands in for a library index that selected the gateway profile.
inline constexpr std::string_view ClearedMetaDocument = "{\n  \"appliedId\": \"\",\n  \"entries\": []\n}\n";

void ResetWorkflow();
