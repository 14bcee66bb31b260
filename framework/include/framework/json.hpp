#pragma once
#include <nlohmann/json.hpp>

namespace framework {

// The main program keeps object members in insertion order, so what it writes reads as it was built.
using Json = nlohmann::ordered_json;

// Serialises without ever throwing: invalid UTF-8 in a string is replaced, not fatal.
inline std::string dump(const Json& value, int indent = -1) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace framework
