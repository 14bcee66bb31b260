#pragma once
// What the configuration-editor tests share: fixtures, the shared error texts and a readable outcome.
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "mcp/agents/edit.hpp"

namespace agents_test {

inline const std::string corrupt(mcp::agents::corrupt_text);
inline const std::string unexpected = mcp::agents::unexpected();

inline std::string fixture(const std::string& name) {
    std::ifstream in(std::string(KORVANE_TEST_FIXTURES) + "/agents/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The new text, "error: " and the message, or "unchanged".
inline std::string text_of(const mcp::agents::Outcome& o) {
    if (auto* t = std::get_if<mcp::agents::NewText>(&o)) return t->text;
    if (auto* e = std::get_if<mcp::agents::EditError>(&o)) return "error: " + e->message;
    return "unchanged";
}

}  // namespace agents_test
