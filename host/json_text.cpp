#include "host/json_text.h"

#include <set>
#include <vector>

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

namespace {

// Where one top-level member stands in the text: the space after the brace
// or comma before it, its name's opening quote, and its value.
struct MemberSpan {
    size_t lead;
    size_t name;
    size_t value;
    size_t end;
};

constexpr std::string_view JsonSpace = " \t\r\n";

size_t SkipSpace(std::string_view text, size_t at) {
    const size_t found = text.find_first_not_of(JsonSpace, at);
    return found == std::string_view::npos ? text.size() : found;
}

// One past the closing quote of the string whose opening quote is at at.
size_t StringEnd(std::string_view text, size_t at) {
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\') {
            ++at;
        } else if (text[at] == '"') {
            return at + 1;
        }
    }
    return text.size();
}

// One past the value that starts at at. Only the brackets outside strings
// count: the parser has already found the text to be JSON.
size_t ValueEnd(std::string_view text, size_t at) {
    int depth = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            at = StringEnd(text, at);
            if (depth == 0) return at;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) return at;
            if (--depth == 0) return at + 1;
        } else if (depth == 0 && (c == ',' || JsonSpace.find(c) != std::string_view::npos)) {
            return at;
        }
        ++at;
    }
    return at;
}

// The top-level members of the object that text holds, in order.
std::vector<MemberSpan> TopLevelMembers(std::string_view text) {
    std::vector<MemberSpan> members;
    size_t at = SkipSpace(text, 0);
    if (at == text.size() || text[at] != '{') return members;
    for (++at;; ++at) {
        MemberSpan member{at, SkipSpace(text, at), 0, 0};
        if (member.name == text.size() || text[member.name] != '"') break;
        const size_t colon = SkipSpace(text, StringEnd(text, member.name));
        if (colon == text.size() || text[colon] != ':') return {};
        member.value = SkipSpace(text, colon + 1);
        member.end = ValueEnd(text, member.value);
        members.push_back(member);
        at = SkipSpace(text, member.end);
        if (at == text.size() || text[at] != ',') break;
    }
    return members;
}

Utf8String ParsedName(std::string_view text, const MemberSpan& member) {
    const size_t end = StringEnd(text, member.name);
    const JsonValue name = JsonValue::parse(text.substr(member.name, end - member.name), nullptr, false);
    return name.is_string() ? name.get<Utf8String>() : Utf8String();
}

// value written to stand after lead, the space before its member's name: on
// one line where that member is, otherwise indented below it.
Utf8String LaidOut(const JsonValue& value, std::string_view lead) {
    const size_t newline = lead.rfind('\n');
    if (newline == std::string_view::npos) return value.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
    const bool crlf = newline > 0 && lead[newline - 1] == '\r';
    const Utf8String lineStart = (crlf ? "\r\n" : "\n") + Utf8String(lead.substr(newline + 1));
    const Utf8String dumped = value.dump(2, ' ', false, JsonValue::error_handler_t::replace);
    Utf8String text;
    for (const char c : dumped) {
        if (c == '\n') {
            text += lineStart;
        } else {
            text += c;
        }
    }
    return text;
}

std::string_view Lead(std::string_view text, const MemberSpan& member) {
    return text.substr(member.lead, member.name - member.lead);
}

// The member's value as the text has it while it stays the same.
Utf8String KeptValue(std::string_view text, const MemberSpan& member, const JsonValue& value) {
    const std::string_view valueText = text.substr(member.value, member.end - member.value);
    if (JsonValue::parse(valueText, nullptr, false) == value) return Utf8String(valueText);
    return LaidOut(value, Lead(text, member));
}

void AppendMember(Utf8String& kept, bool first, std::string_view lead, std::string_view nameAndColon,
                  std::string_view value) {
    if (!first) kept += ',';
    kept.append(lead);
    kept.append(nameAndColon);
    kept.append(value);
}

}  // namespace

Utf8String EditedJsonText(std::string_view text, const JsonValue& edited) {
    const std::vector<MemberSpan> members = TopLevelMembers(text);
    if (members.empty() || !edited.is_object()) return JsonDocumentText(edited);
    Utf8String kept(text.substr(0, members.front().lead));
    std::set<Utf8String> names;
    bool first = true;
    for (const MemberSpan& member : members) {
        const Utf8String name = ParsedName(text, member);
        // Which of two same-named members counts is the reader's choice.
        if (!names.insert(name).second) return JsonDocumentText(edited);
        const auto value = edited.find(name);
        if (value == edited.end()) continue;
        // The first member kept stands where the first one stood.
        const std::string_view lead = Lead(text, first ? members.front() : member);
        AppendMember(kept, first, lead, text.substr(member.name, member.value - member.name),
                     KeptValue(text, member, *value));
        first = false;
    }
    const std::string_view lead = Lead(text, members.back());
    for (const auto& [name, value] : edited.items()) {
        if (names.count(name) != 0) continue;
        const Utf8String quoted = JsonValue(name).dump(-1, ' ', false, JsonValue::error_handler_t::replace);
        AppendMember(kept, first, lead, quoted + ": ", LaidOut(value, lead));
        first = false;
    }
    kept.append(text.substr(members.back().end));
    // Kept only when it reads as exactly the edited document.
    const std::optional<JsonValue> check = ParseJsonObject(kept);
    return check && *check == edited ? kept : JsonDocumentText(edited);
}
