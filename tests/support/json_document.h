#pragma once
// JSON documents in tests, read with nlohmann/json so that what the program
// writes is judged by a strict, well-kept parser.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

// Member order matters to the tests: keys keep the order of the document.
using Json = nlohmann::ordered_json;

// The parsed document; one the library refuses fails the calling test, with
// the bytes in the message, and comes back as a discarded value.
Json ParseJson(std::string_view bytes);

// Member names of an object, in document order; empty for anything else.
std::vector<std::string> MemberNames(const Json& object);

// The string at a member of an object, or "" when there is none.
std::string StringMember(const Json& object, const std::string& name);
