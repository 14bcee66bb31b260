#pragma once
// Small byte-level text helpers shared by the MCP modules.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mcp::text {

bool valid_utf8(std::string_view bytes);
// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// Unicode scalar values in valid UTF-8 text.
std::size_t scalar_count(std::string_view utf8);
// Canonical standard Base64 (RFC 4648 alphabet, "=" fill required, no stray bits); none when not.
std::optional<std::string> base64_decode(std::string_view text);
std::string base64_encode(std::string_view bytes);
// Every byte visible ASCII (0x20 to 0x7E) or tab.
bool visible_ascii(std::string_view text);
char lower_ascii(char c);
// The search form of a short text, as the web tools fold names: trimmed, lower case with the
// Turkish dotted and dotless i both "i", the Turkish letters and circumflexes without their marks.
std::string fold_turkish(std::string_view utf8);

}  // namespace mcp::text
