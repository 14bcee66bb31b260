#pragma once
// Preparation of the tool list the web UI hands over and the native check of tool arguments
// against each tool's input schema (a small JSON Schema subset, Turkish messages per path).
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/json.hpp"

namespace mcp::inputs {

struct ToolNotes {
    framework::Json schema;  // null when the descriptor has none: every argument fits
    bool read_only = false;
    std::optional<std::string> check;
    std::map<std::string, std::string> patterns;  // pattern source text -> message
};

using Notes = std::unordered_map<std::string, ToolNotes>;
// Path key ("(girdi)" for the arguments themselves, else segments joined with ".") -> message.
using Problems = std::map<std::string, std::string>;
using Path = std::vector<std::string>;

struct Split {
    framework::Json listed;  // what tools/list returns: the descriptors without "x-korvane"
    Notes notes;
};

Split split(const framework::Json& tools);
Problems problems(const ToolNotes& notes, const framework::Json& arguments);
bool check(const framework::Json& schema, const framework::Json& value, Path& path,
           const std::map<std::string, std::string>& patterns, Problems& problems);
void note(Problems& problems, const Path& path, const std::string& message);
std::string number_text(const framework::Json& number);
std::string choices_text(const framework::Json& values);
framework::Json invalid_input(const Problems& problems);
// A failed tool result: one text item holding {"error": error}, with isError set.
framework::Json error_result(framework::Json error);

}  // namespace mcp::inputs
