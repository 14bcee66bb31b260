#pragma once
// Strict decoding of command arguments. A value that does not fit its type is refused, never cast:
// a u16 port of 70000, -1 or 1.5 is an error, not 4464, 65535 or 1.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.hpp"

namespace korvane_lib::args {

framework::Result<std::uint16_t> u16(const framework::Invocation& inv, std::string_view key);
framework::Result<std::uint64_t> u64(const framework::Invocation& inv, std::string_view key);
framework::Result<std::string> string(const framework::Invocation& inv, std::string_view key);
framework::Result<std::vector<std::string>> strings(const framework::Invocation& inv, std::string_view key);
// Any JSON value, present.
framework::Result<framework::Json> value(const framework::Invocation& inv, std::string_view key);

// The same checks on a JSON value (for members of records), with `what` naming it in errors.
framework::Result<std::uint64_t> as_u64(const framework::Json& v, std::string_view what);
framework::Result<std::int64_t> as_i64(const framework::Json& v, std::string_view what);
framework::Result<bool> as_bool(const framework::Json& v, std::string_view what);
framework::Result<std::string> as_string(const framework::Json& v, std::string_view what);

}  // namespace korvane_lib::args
