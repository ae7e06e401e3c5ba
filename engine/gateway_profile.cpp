#include "engine/gateway_profile.h"

#include "host/claude_desktop.h"

#include <windows.h>

namespace {

Utf8String Member(std::string_view name, std::string_view value) {
    return '"' + Utf8String(name) + "\": " + Utf8String(value);
}

Utf8String Quoted(std::string_view text) { return '"' + Utf8String(text) + '"'; }

}  // namespace

Utf8String JsonEscape(std::string_view bytes) {
    Utf8String out;
    out.reserve(bytes.size() + 8);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case 0x09: out += "\\t"; break;
            case 0x0A: out += "\\n"; break;
            case 0x0D: out += "\\r"; break;
            case 0x22: out += "\\\""; break;
            case 0x5C: out += "\\\\"; break;
            default:
                if (byte < 0x20) {
                    char escaped[8];
                    wsprintfA(escaped, "\\u%04x", byte);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

Utf8String BuildGatewayProfileDocument(std::string_view escapedKey) {
    Utf8String doc = "{\n";
    doc += "  " + Member("inferenceProvider", Quoted("gateway")) + ",\n";
    doc += "  " + Member("inferenceGatewayBaseUrl", Quoted(GatewayBaseUrl)) + ",\n";
    doc += "  " + Member("inferenceGatewayApiKey", Quoted(escapedKey)) + ",\n";
    doc += "  " + Member("inferenceGatewayAuthScheme", Quoted("x-api-key")) + ",\n";
    doc += "  " + Member("inferenceCredentialKind", Quoted("static")) + ",\n";
    doc += "  " + Member("modelDiscoveryEnabled", "true") + ",\n";
    doc += "  " + Member("inferenceModels", "[") + "\n";
    doc += "    {" + Member("name", Quoted(GatewayModelList[0])) + "},\n";
    doc += "    {" + Member("name", Quoted(GatewayModelList[1])) + "}\n";
    doc += "  ],\n";
    doc += "  " + Member("chatTabEnabled", "true") + ",\n";
    doc += "  " + Member("coworkTabEnabled", "true") + ",\n";
    doc += "  " + Member("isClaudeCodeForDesktopEnabled", "true") + "\n";
    doc += "}\n";
    return doc;
}

Utf8String BuildMetaDocument() {
    Utf8String doc = "{\n";
    doc += "  " + Member("appliedId", Quoted(GatewayProfileId)) + ",\n";
    doc += "  " + Member("entries", "[") + "\n";
    doc += "    {\n";
    doc += "      " + Member("id", Quoted(GatewayProfileId)) + ",\n";
    doc += "      " + Member("name", Quoted(ProfileDisplayName)) + "\n";
    doc += "    }\n";
    doc += "  ]\n";
    doc += "}\n";
    return doc;
}

Utf8String BuildStateDocument(std::string_view escapedKey) {
    Utf8String doc = "{\n";
    doc += "  " + Member("version", Quoted(StateFileVersion)) + ",\n";
    doc += "  " + Member("key", Quoted(escapedKey)) + ",\n";
    doc += "  " + Member("gateway", Quoted(GatewayBaseUrl)) + "\n";
    doc += "}\n";
    return doc;
}

bool HasGatewayProvider(std::string_view profile) {
    return profile.find("\"inferenceProvider\": \"gateway\"") != std::string_view::npos ||
           profile.find("\"inferenceProvider\":\"gateway\"") != std::string_view::npos;
}

WString ProfilePath(const WString& root) {
    return root + ConfigLibraryPiece + L"\\" + Utf8ToWide(GatewayProfileId) + L".json";
}

WString MetaPath(const WString& root) { return root + ConfigLibraryPiece + MetaFilePiece; }

WString StatePath(const WString& root) { return root + StateFilePiece; }
