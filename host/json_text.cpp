#include "host/json_text.h"

#include <windows.h>

#include <algorithm>
#include <set>
#include <vector>

std::optional<JsonValue> ParseJsonObject(std::string_view text, int maxDepth) {
    // The parser keeps a stack of its own, but writing a document back
    // recurses: deeper text is refused.
    bool tooDeep = false;
    // A container opens one level below the members around it.
    const JsonValue::parser_callback_t limitDepth = [&tooDeep, maxDepth](int depth, JsonValue::parse_event_t event,
                                                                        JsonValue&) {
        const bool opens = event == JsonValue::parse_event_t::object_start || event == JsonValue::parse_event_t::array_start;
        if (opens && depth > maxDepth) tooDeep = true;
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

// A name as it compares when case is ignored, the way the file system
// compares names.
WString FoldedName(std::string_view name) {
    WString folded = Utf8ToWide(name);
    if (!folded.empty()) {
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, folded.c_str(), static_cast<int>(folded.size()),
                      folded.data(), static_cast<int>(folded.size()), nullptr, nullptr, 0);
    }
    return folded;
}

// Follows the names of a text event by event; the parser keeps its own
// stack, so no depth of text runs this one's out.
class NameScanner {
public:
    using string_t = JsonValue::string_t;

    NameScanner(JsonNameScan& scan, std::string_view below) : scan_(scan), below_(FoldedName(below)) {}

    bool null() { return Value(); }
    bool boolean(bool) { return Value(); }
    bool number_integer(JsonValue::number_integer_t) { return Value(); }
    bool number_unsigned(JsonValue::number_unsigned_t) { return Value(); }
    bool number_float(JsonValue::number_float_t, const string_t&) { return Value(); }
    bool string(string_t&) { return Value(); }
    bool binary(JsonValue::binary_t&) { return Value(); }
    bool start_object(std::size_t) {
        if (frames_.empty() && opened_) return false;
        opened_ = true;
        frames_.push_back({{}, Below()});
        return true;
    }
    bool start_array(std::size_t) {
        if (frames_.empty()) return false;
        frames_.push_back({{}, Below()});
        return true;
    }
    bool end_object() { return Leave(); }
    bool end_array() { return Leave(); }
    bool key(string_t& name) {
        Frame& frame = frames_.back();
        const WString folded = FoldedName(name);
        if (!frame.names.insert(folded).second) scan_.clash = true;
        if (frame.below) scan_.below.push_back(name);
        if (frames_.size() == 1) {
            scan_.topLevel.push_back(name);
            lastTopIsBelow_ = !below_.empty() && folded == below_;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Frame {
        std::set<WString> names;
        bool below;
    };
    bool Value() const { return !frames_.empty(); }
    bool Below() const { return !frames_.empty() && (frames_.back().below || (frames_.size() == 1 && lastTopIsBelow_)); }
    bool Leave() {
        frames_.pop_back();
        return true;
    }

    JsonNameScan& scan_;
    WString below_;
    std::vector<Frame> frames_;
    bool opened_ = false;
    bool lastTopIsBelow_ = false;
};

}  // namespace

JsonNameScan ScanJsonNames(std::string_view text, std::string_view below) {
    JsonNameScan scan;
    NameScanner scanner(scan, below);
    // The scanner refuses any value but one object.
    scan.object = JsonValue::sax_parse(text.begin(), text.end(), &scanner, JsonValue::input_format_t::json, true);
    return scan;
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

// One past the closing quote of the string whose opening quote is at at;
// npos when it is never closed.
size_t StringEnd(std::string_view text, size_t at) {
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\') {
            ++at;
        } else if (text[at] == '"') {
            return at + 1;
        }
    }
    return std::string_view::npos;
}

// One past the value that starts at at; npos when its strings or brackets
// do not close, or close in the wrong order. Values are not read, only
// their bounds found.
size_t ValueEnd(std::string_view text, size_t at) {
    std::string closers;
    const size_t start = at;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            at = StringEnd(text, at);
            if (at == std::string_view::npos || closers.empty()) return at;
            continue;
        }
        if (c == '{' || c == '[') {
            closers += c == '{' ? '}' : ']';
        } else if (c == '}' || c == ']') {
            if (closers.empty()) return at > start ? at : std::string_view::npos;
            if (closers.back() != c) return std::string_view::npos;
            closers.pop_back();
            if (closers.empty()) return at + 1;
        } else if (closers.empty() && (c == ',' || JsonSpace.find(c) != std::string_view::npos)) {
            return at > start ? at : std::string_view::npos;
        }
        ++at;
    }
    return closers.empty() && at > start ? at : std::string_view::npos;
}

// The top-level members of one object, in order. Nothing when the text is
// not an object made of members.
std::optional<std::vector<MemberSpan>> OutlineOf(std::string_view text) {
    std::vector<MemberSpan> members;
    size_t at = SkipSpace(text, 0);
    if (at == text.size() || text[at] != '{') return std::nullopt;
    for (++at;; ++at) {
        MemberSpan member{at, SkipSpace(text, at), 0, 0};
        if (member.name == text.size() || text[member.name] != '"') {
            // Only an empty object closes where a member would start.
            if (!members.empty()) return std::nullopt;
            at = member.name;
            break;
        }
        const size_t nameEnd = StringEnd(text, member.name);
        if (nameEnd == std::string_view::npos) return std::nullopt;
        const size_t colon = SkipSpace(text, nameEnd);
        if (colon == text.size() || text[colon] != ':') return std::nullopt;
        member.value = SkipSpace(text, colon + 1);
        member.end = ValueEnd(text, member.value);
        if (member.end == std::string_view::npos) return std::nullopt;
        members.push_back(member);
        at = SkipSpace(text, member.end);
        if (at == text.size() || text[at] != ',') break;
    }
    if (at == text.size() || text[at] != '}' || SkipSpace(text, at + 1) != text.size()) return std::nullopt;
    return members;
}

// The top-level members of the object that text holds; none when it holds
// no object made of members.
std::vector<MemberSpan> TopLevelMembers(std::string_view text) {
    std::optional<std::vector<MemberSpan>> members = OutlineOf(text);
    return members ? std::move(*members) : std::vector<MemberSpan>{};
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

std::optional<Utf8String> SplicedObject(std::string_view text, const JsonValue& edited, bool nested);

// The member's value as the text has it while it stays the same; an object
// edited one level down keeps its own unchanged members' text as well.
Utf8String KeptValue(std::string_view text, const MemberSpan& member, const JsonValue& value, bool nested) {
    const std::string_view valueText = text.substr(member.value, member.end - member.value);
    if (JsonValue::parse(valueText, nullptr, false) == value) return Utf8String(valueText);
    if (nested && value.is_object()) {
        if (std::optional<Utf8String> spliced = SplicedObject(valueText, value, false)) return *spliced;
    }
    return LaidOut(value, Lead(text, member));
}

void AppendMember(Utf8String& kept, bool first, std::string_view lead, std::string_view nameAndColon,
                  std::string_view value) {
    if (!first) kept += ',';
    kept.append(lead);
    kept.append(nameAndColon);
    kept.append(value);
}

// edited written into the text of the object it was made from; nothing
// when the text has no members to take the layout from, or names one twice.
std::optional<Utf8String> SplicedObject(std::string_view text, const JsonValue& edited, bool nested) {
    const std::vector<MemberSpan> members = TopLevelMembers(text);
    if (members.empty() || !edited.is_object()) return std::nullopt;
    Utf8String kept(text.substr(0, members.front().lead));
    std::set<Utf8String> names;
    bool first = true;
    for (const MemberSpan& member : members) {
        const Utf8String name = ParsedName(text, member);
        // Which of two same-named members counts is the reader's choice.
        if (!names.insert(name).second) return std::nullopt;
        const auto value = edited.find(name);
        if (value == edited.end()) continue;
        // The first member kept stands where the first one stood.
        const std::string_view lead = Lead(text, first ? members.front() : member);
        AppendMember(kept, first, lead, text.substr(member.name, member.value - member.name),
                     KeptValue(text, member, *value, nested));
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
    // Kept only when it reads as exactly the edited object.
    if (JsonValue::parse(kept, nullptr, false) != edited) return std::nullopt;
    return kept;
}

}  // namespace

Utf8String EditedJsonText(std::string_view text, const JsonValue& edited, bool nested) {
    std::optional<Utf8String> spliced = SplicedObject(text, edited, nested);
    return spliced ? *spliced : JsonDocumentText(edited);
}

namespace {

bool IsOneOf(const Utf8String& name, std::span<const std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

namespace {

// A large object's outline: its text as strict UTF-8, and its top level as
// JSON's grammar shapes it. Values are bounded, not read: a tree, or even a
// full parse, of a file of a hundred megabytes costs more than the edit.
std::optional<std::vector<MemberSpan>> LargeObjectOutline(std::string_view text) {
    if (!IsValidUtf8(text)) return std::nullopt;
    return OutlineOf(text);
}

}  // namespace

std::optional<JsonMembersTaken> TakeTopLevelMembers(std::string_view text, std::span<const std::string_view> names) {
    const std::optional<std::vector<MemberSpan>> outline = LargeObjectOutline(text);
    if (!outline) return std::nullopt;
    JsonMembersTaken result;
    if (outline->empty()) {
        result.kept = text;
        return result;
    }
    const std::vector<MemberSpan>& members = *outline;
    result.kept.reserve(text.size());
    result.kept.append(text.substr(0, members.front().lead));
    size_t spaceFrom = members.front().lead;
    bool first = true;
    for (const MemberSpan& member : members) {
        const Utf8String name = ParsedName(text, member);
        if (IsOneOf(name, names)) {
            result.taken.push_back({name, Utf8String(text.substr(member.value, member.end - member.value))});
        } else {
            // The space around the comma before a member stays with it; the
            // first member kept has no comma before it.
            if (!first) result.kept += ',';
            for (size_t at = spaceFrom; at < member.name; ++at) {
                if (text[at] != ',') result.kept += text[at];
            }
            result.kept.append(text.substr(member.name, member.end - member.name));
            first = false;
        }
        spaceFrom = member.end;
    }
    result.kept.append(text.substr(members.back().end));
    return result;
}

std::optional<Utf8String> WithTopLevelMembers(std::string_view text, const std::vector<JsonMemberText>& members) {
    const std::optional<std::vector<MemberSpan>> outline = LargeObjectOutline(text);
    if (!outline) return std::nullopt;
    // After the last member, or just inside the brace of an empty object.
    const size_t at = outline->empty() ? text.find('{') + 1 : outline->back().end;
    Utf8String added;
    for (const JsonMemberText& member : members) {
        if (!added.empty() || !outline->empty()) added += ',';
        added += "\n  " + JsonValue(member.name).dump(-1, ' ', false, JsonValue::error_handler_t::replace) + ": " +
                 member.value;
    }
    return Utf8String(text.substr(0, at)) + added + Utf8String(text.substr(at));
}

bool HasTopLevelMember(std::string_view text, std::span<const std::string_view> names) {
    for (const MemberSpan& member : TopLevelMembers(text)) {
        if (IsOneOf(ParsedName(text, member), names)) return true;
    }
    return false;
}
