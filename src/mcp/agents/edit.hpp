#pragma once
// What the three configuration editors and the Claude Code path have in common: the outcome of an
// edit, the two texts every editor shows the user, and the value equality that decides "unchanged".
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace mcp::agents {

using Json = nlohmann::ordered_json;

struct Unchanged {};
struct NewText {
    std::string text;
};
struct EditError {
    std::string message;
};
// Unchanged writes nothing and makes no backup; NewText is the whole new file; EditError is a
// sentence for the user, shown as it is.
using Outcome = std::variant<Unchanged, NewText, EditError>;

// The file does not parse.
inline constexpr std::string_view corrupt_text =
    "Ayar dosyası bozuk, Korvane dosyaya dokunmadı. Dosyayı düzeltip tekrar dene.";

// The document, or a value on the key path, has the wrong kind.
std::string unexpected();

// null, booleans and strings by value; integers equal integers and floats equal floats of the same
// value (300 and 300.0 differ); arrays in order; objects by member names whatever their order.
bool same_value(const Json& a, const Json& b);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool valid_utf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD, for display.
std::string lossy_utf8(std::string_view bytes);

// Appends the code point as UTF-8.
void append_utf8(std::string& out, unsigned long code_point);

// A double-quoted string literal as JSON and TOML both read it: the quote, the backslash and control
// characters escaped (\b \t \n \f \r, else \u00xx), everything else as it is; DEL too when
// `escape_delete` (TOML refuses it raw).
std::string quoted(std::string_view text, bool escape_delete);

// "\r\n" when the text already uses it, else "\n": inserted lines follow the file's line ends.
std::string_view newline_of(std::string_view text);

}  // namespace mcp::agents
