#pragma once
// A small JSON reader for tests, so that documents written by the two
// PowerShell versions can be compared by value rather than by layout.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    std::string text;  // a string's decoded UTF-8, or a number as written
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;  // in document order

    const JsonValue* Find(std::string_view name) const;
    std::vector<std::string> Names() const;
    bool operator==(const JsonValue& other) const;
};

std::optional<JsonValue> ParseJson(std::string_view text);
