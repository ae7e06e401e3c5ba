#pragma once
// Reading and writing JSON documents of other programs through nlohmann/json,
// keeping the order of their members.
#include "host/text_files.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

using JsonValue = nlohmann::ordered_json;

// Deep enough for any settings file; deeper text counts as unreadable, so
// that writing it back cannot run the stack out.
inline constexpr int MaxJsonDepth = 256;

// The object that text holds: strict JSON in UTF-8, one object, no deeper
// than MaxJsonDepth. Nothing for any other text.
std::optional<JsonValue> ParseJsonObject(std::string_view text);

// Two spaces a level, a line feed at the end, UTF-8 as it is.
Utf8String JsonDocumentText(const JsonValue& document);

// The text of edited, a changed copy of the object that text holds, as
// close to text as it can be: each top-level member whose value stayed keeps
// its own text (numbers, escapes and layout as the other program wrote them),
// a removed one leaves with its comma, and a changed or new one is written in
// the layout of the members around it. The whole document as
// JsonDocumentText writes it when text cannot be kept that way.
Utf8String EditedJsonText(std::string_view text, const JsonValue& edited);

// The string member name of object; empty when it is missing or not a string.
Utf8String JsonStringMember(const JsonValue& object, std::string_view name);
