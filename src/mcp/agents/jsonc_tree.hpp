#pragma once
// A JSONC document as a tree of byte ranges over its own text. The text itself is the printed form,
// so an unedited document prints back byte for byte; edits are splices of that text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.hpp"
#include "mcp/agents/edit.hpp"

namespace mcp::agents::json {

inline constexpr std::size_t none = static_cast<std::size_t>(-1);

struct Member;

struct Node {
    enum class Kind { object, array, string, number, literal };
    Kind kind = Kind::literal;
    std::size_t begin = 0;  // first byte of the value
    std::size_t end = 0;    // one past its last byte
    std::vector<Member> members;  // objects
    std::vector<Node> elements;   // arrays
    std::vector<std::size_t> commas;  // arrays: offset of the comma after each element, or none
};

struct Member {
    std::string key;  // decoded name
    std::size_t key_begin = 0;
    Node value;
    std::size_t comma = none;  // offset of the comma after the value, or none
};

struct Document {
    std::string text;
    std::optional<Node> root;  // none for a text of only white space and comments
};

// Comments and a trailing comma are accepted unless strict; nothing else beyond JSON is.
framework::Result<Document> parse(std::string text, bool strict);

// The node as a JSON value; none when a number does not fit a double.
std::optional<Json> to_json(const Document& doc, const Node& node);

bool is_null(const Document& doc, const Node& node);

}  // namespace mcp::agents::json
