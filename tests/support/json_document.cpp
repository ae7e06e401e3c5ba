/*
 * Parses JSON for tests without exceptions, failing the calling test on bad input, and reads
 * members so that the wrong shape gives an empty result instead of throwing.
 */
#include "support/json_document.h"

#include <gtest/gtest.h>

Json ParseJson(std::string_view bytes) {
    // With allow_exceptions false, bad input comes back as a discarded value instead of throwing.
    Json document = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (document.is_discarded()) ADD_FAILURE() << "not JSON: " << bytes;
    return document;
}

std::vector<std::string> MemberNames(const Json& object) {
    std::vector<std::string> names;
    if (!object.is_object()) return names;
    for (const auto& member : object.items()) names.push_back(member.key());
    return names;
}

std::string StringMember(const Json& object, const std::string& name) {
    if (!object.is_object() || !object.contains(name) || !object[name].is_string()) return "";
    return object[name].get<std::string>();
}
