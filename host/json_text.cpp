#include "host/json_text.h"

std::optional<JsonValue> ParseJsonObject(std::string_view text) {
    // The parser keeps a stack of its own, but writing a document back
    // recurses: deeper text is refused.
    bool tooDeep = false;
    const JsonValue::parser_callback_t limitDepth = [&tooDeep](int depth, JsonValue::parse_event_t, JsonValue&) {
        if (depth > MaxJsonDepth) tooDeep = true;
        return !tooDeep;
    };
    // No exceptions: a parse error gives a discarded value instead.
    JsonValue document = JsonValue::parse(text.begin(), text.end(), limitDepth, false);
    if (tooDeep || !document.is_object()) return std::nullopt;
    return document;
}

Utf8String JsonDocumentText(const JsonValue& document) {
    return document.dump(2, ' ', false, JsonValue::error_handler_t::replace) + "\n";
}

Utf8String JsonStringMember(const JsonValue& object, std::string_view name) {
    if (!object.is_object()) return {};
    const auto member = object.find(Utf8String(name));
    return member != object.end() && member->is_string() ? member->get<Utf8String>() : Utf8String();
}
