#pragma once
// Reading and writing JSON documents of other programs through nlohmann/json,
// keeping the order of their members.
#include "host/text_files.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

using JsonValue = nlohmann::ordered_json;

// Deep enough for any settings file; deeper text counts as unreadable, so
// that writing it back cannot run the stack out.
inline constexpr int MaxJsonDepth = 256;

// The object that text holds: strict JSON in UTF-8, one object, no deeper
// than maxDepth. Nothing for any other text.
std::optional<JsonValue> ParseJsonObject(std::string_view text, int maxDepth = MaxJsonDepth);

// What the names of a JSON text say, read as a stream: no tree is built,
// so any size and depth of text can be read.
struct JsonNameScan {
    // The text is one JSON object.
    bool object = false;
    // Some object names two members alike when case is ignored; names seen
    // before text that is no JSON count too.
    bool clash = false;
    std::vector<Utf8String> topLevel;
    // The names at any depth below the top-level members called below,
    // case ignored.
    std::vector<Utf8String> below;
};
JsonNameScan ScanJsonNames(std::string_view text, std::string_view below = {});


// Two spaces a level, a line feed at the end, UTF-8 as it is.
Utf8String JsonDocumentText(const JsonValue& document);

// The text of edited, a changed copy of the object that text holds, as
// close to text as it can be: each top-level member whose value stayed keeps
// its own text (numbers, escapes and layout as the other program wrote them),
// a removed one leaves with its comma, and a changed or new one is written in
// the layout of the members around it. The whole document as
// JsonDocumentText writes it when text cannot be kept that way.
// With nested, an edited member that is an object in both keeps the text of
// its own unchanged members the same way, one level down.
Utf8String EditedJsonText(std::string_view text, const JsonValue& edited, bool nested = false);

// A top-level member of an object's text, as it stands there.
struct JsonMemberText {
    Utf8String name;
    Utf8String value;
};
// The text of the object without its top-level members whose names are in
// names, every other byte as it stands, and the members taken. Meant for
// large files: one pass checks the text as strict UTF-8 and its top level
// as JSON's grammar shapes it, and bounds each value without reading it;
// no tree is made. Nothing when text is not one object made of members.
struct JsonMembersTaken {
    Utf8String kept;
    std::vector<JsonMemberText> taken;
};
std::optional<JsonMembersTaken> TakeTopLevelMembers(std::string_view text, std::span<const std::string_view> names);
// Whether the object names one of names at its top level.
bool HasTopLevelMember(std::string_view text, std::span<const std::string_view> names);
// The object's text with members added after its last one, each on a line
// of its own; every other byte stays. Nothing when text is not one object
// made of members, checked as TakeTopLevelMembers does.
std::optional<Utf8String> WithTopLevelMembers(std::string_view text, const std::vector<JsonMemberText>& members);

// The string member name of object; empty when it is missing or not a string.
Utf8String JsonStringMember(const JsonValue& object, std::string_view name);
