#pragma once
// The statements of a TOML text (table headers and key/value lines) with their byte ranges, so that
// an edit can cut and insert whole lines and leave every other byte alone. Only ever run on a text
// that the TOML reader has accepted; it answers none when it meets something it does not follow.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mcp::agents::toml {

struct Statement {
    enum class Kind { header, array_header, key_value };
    Kind kind;
    std::vector<std::string> path;  // full key path from the root (headers: the table's own)
    std::size_t begin;              // start of its first line
    std::size_t value_begin = 0;    // key/value only
    std::size_t value_end = 0;
    std::size_t end;                // past its last line's line end
};

std::optional<std::vector<Statement>> scan(std::string_view text);

// The members of the inline table that starts at `at` (its "{"), with their byte ranges, so that one
// member can be replaced, added or cut and the others keep their bytes.
struct InlineMember {
    std::vector<std::string> key;  // relative to the table; dotted keys have several parts
    std::size_t begin;             // start of its key
    std::size_t value_begin;
    std::size_t value_end;
};
std::optional<std::vector<InlineMember>> inline_members(std::string_view text, std::size_t at);

// A key as TOML writes it: bare when it can be, else a basic string.
std::string key_text(std::string_view key);
std::string path_text(const std::vector<std::string>& path);

}  // namespace mcp::agents::toml
