/*
 * A recursive-descent reader that turns JSON text into JsonValue trees, plus the lookup and
 * comparison JsonValue offers. ParseJson drops a UTF-8 byte order mark and hands the rest to
 * Reader, whose Document needs one value followed only by blanks. Value dispatches on the first
 * character to Object, Array, String, a literal or a number, each moving the shared position at_
 * forward, and any failure returns nullopt up the whole chain. Numbers keep their written text, so
 * they compare as text.
 */
#include "support/json_value.h"

#include <algorithm>
#include <cstdlib>

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<JsonValue> Document() {
        auto value = Value();
        SkipBlanks();
        // Anything left after the value, such as a second value, fails the whole document.
        if (!value || at_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    void SkipBlanks() {
        while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) ++at_;
    }
    bool Take(char c) {
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool TakeWord(std::string_view word) {
        // Skips no blanks, since Value already did, and checks nothing after the word: "nullx"
        // takes "null" and leaves "x" for the caller to fail on.
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    std::optional<JsonValue> Value() {
        SkipBlanks();
        if (at_ >= text_.size()) return std::nullopt;
        JsonValue value;
        const char c = text_[at_];
        if (c == '{') return Object();
        if (c == '[') return Array();
        if (c == '"') {
            auto text = String();
            if (!text) return std::nullopt;
            value.kind = JsonValue::Kind::String;
            value.text = *text;
            return value;
        }
        // null keeps the default kind, Null.
        if (TakeWord("null")) return value;
        if (TakeWord("true") || TakeWord("false")) {
            value.kind = JsonValue::Kind::Bool;
            // "true" ends in 'u','e' and "false" in 's','e', so the character before the last
            // tells them apart.
            value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
            return value;
        }
        const size_t start = at_;
        while (at_ < text_.size() && std::string_view("+-0123456789.eE").find(text_[at_]) != std::string_view::npos) ++at_;
        if (at_ == start) return std::nullopt;
        value.kind = JsonValue::Kind::Number;
        value.text = std::string(text_.substr(start, at_ - start));
        return value;
    }

    std::optional<JsonValue> Object() {
        JsonValue value;
        value.kind = JsonValue::Kind::Object;
        // Value has seen the brace already, so this Take always succeeds.
        Take('{');
        if (Take('}')) return value;
        do {
            SkipBlanks();
            // String skips no blanks itself, hence the SkipBlanks before it.
            auto name = String();
            if (!name || !Take(':')) return std::nullopt;
            auto member = Value();
            if (!member) return std::nullopt;
            // Duplicate names are all kept, in order; Find returns the first.
            value.members.emplace_back(*name, *member);
        } while (Take(','));
        if (!Take('}')) return std::nullopt;
        return value;
    }

    std::optional<JsonValue> Array() {
        JsonValue value;
        value.kind = JsonValue::Kind::Array;
        Take('[');
        if (Take(']')) return value;
        do {
            auto item = Value();
            if (!item) return std::nullopt;
            value.items.push_back(*item);
        } while (Take(','));
        if (!Take(']')) return std::nullopt;
        return value;
    }

    std::optional<std::string> String() {
        // Expects at_ on the opening quote and leaves it past the closing one; a text that ends
        // first fails. Raw control characters are taken as they are.
        if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
        ++at_;
        std::string out;
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return std::nullopt;
            c = text_[at_++];
            switch (c) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    unsigned code = std::strtoul(std::string(text_.substr(at_, 4)).c_str(), nullptr, 16);
                    at_ += 4;
                    if (code >= 0xD800 && code < 0xDC00 && text_.substr(at_, 2) == "\\u") {
                        const unsigned low = std::strtoul(std::string(text_.substr(at_ + 2, 4)).c_str(), nullptr, 16);
                        at_ += 6;
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(out, code);
                    break;
                }
                // Escaped '"', '\\' and '/' land here and add the character itself.
                default: out += c;
            }
        }
        if (at_ >= text_.size()) return std::nullopt;
        ++at_;
        return out;
    }

    // One to four bytes, by the ranges below 0x80, below 0x800, below 0x10000, and above.
    static void AppendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace

// Linear search in document order; the first member of that name wins.
const JsonValue* JsonValue::Find(std::string_view name) const {
    for (const auto& [key, value] : members) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::vector<std::string> JsonValue::Names() const {
    std::vector<std::string> names;
    for (const auto& member : members) names.push_back(member.first);
    return names;
}

// Objects compare as sets of members: the two PowerShell versions may order
// replaced members differently.
bool JsonValue::operator==(const JsonValue& other) const {
    // Every kind but Object compares exactly, arrays item by item in order.
    if (kind != other.kind || boolean != other.boolean || text != other.text || items != other.items) return false;
    // Equal counts plus every name found in other gives the same set of members when neither side
    // has duplicate names.
    if (members.size() != other.members.size()) return false;
    return std::all_of(members.begin(), members.end(), [&](const auto& member) {
        const JsonValue* match = other.Find(member.first);
        return match && *match == member.second;
    });
}

std::optional<JsonValue> ParseJson(std::string_view text) {
    // A leading UTF-8 byte order mark is dropped, so text with and without one reads alike.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return Reader(text).Document();
}
