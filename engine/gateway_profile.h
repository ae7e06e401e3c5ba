#pragma once
// The documents the Apply writes for Claude Desktop and for the tool itself,
// byte for byte, and the constants they carry.
#include "host/config_roots.h"
#include "host/text_files.h"

#include <string_view>

inline constexpr std::string_view GatewayProfileId = "c9d4012c-87b9-7f89-c3e1-2598782c88cd";
inline constexpr std::string_view GatewayBaseUrl = TWK_GATEWAY_BASE_URL;
inline constexpr std::string_view GatewayModelList[] = {"velm/deepseek-v4.1-flash", "velm/glm-5.3-flash"};
inline constexpr std::string_view ProfileDisplayName = "Velmora DeepSeek";
inline constexpr std::string_view StateFileVersion = TWK_VERSION;

inline constexpr std::string_view DeveloperSettingsDocument = "{\n  \"allowDevTools\": true\n}\n";

Utf8String JsonEscape(std::string_view bytes);
Utf8String BuildGatewayProfileDocument(std::string_view escapedKey);
Utf8String BuildMetaDocument();
Utf8String BuildStateDocument(std::string_view escapedKey);
bool HasGatewayProvider(std::string_view profile);

// File locations inside one configuration root.
WString ProfilePath(const WString& root);
WString MetaPath(const WString& root);
WString StatePath(const WString& root);
