/*
 * Gives the configuration editors their shared value and text helpers: comparing JSON values,
 * checking and repairing UTF-8, encoding code points, quoting strings and choosing a line ending.
 * The functions keep no state between calls and touch no files. The two UTF-8 readers rest on one
 * sequence check, so they agree on what is well formed.
 */
#include "mcp/agents/edit.hpp"

#include <algorithm>

namespace mcp::agents {

// The text tells the user that the file was left untouched, so it fits only failures met before
// anything is written.
std::string unexpected() {
    return "Ayar dosyası beklenen biçimde değil, Korvane dosyaya dokunmadı. Dosyayı düzeltip tekrar dene.";
}

// Integers match across signed and unsigned storage, but an integer does not equal a float: 1 and
// 1.0 differ. Arrays compare in order. Objects compare by key whatever the order, the equal sizes
// ruling out extra keys on either side.
bool same_value(const Json& a, const Json& b) {
    auto integer = [](const Json& v) { return v.is_number_integer(); };
    if (integer(a) && integer(b)) {
        if (a.is_number_unsigned() != b.is_number_unsigned()) {
            // One side is unsigned: equal only when both hold the same non-negative value.
            const Json& s = a.is_number_unsigned() ? b : a;
            const Json& u = a.is_number_unsigned() ? a : b;
            auto sv = s.get<std::int64_t>();
            // The sign is tested before the cast, as -1 would otherwise turn into
            // 18446744073709551615 and could match that unsigned value.
            return sv >= 0 && static_cast<std::uint64_t>(sv) == u.get<std::uint64_t>();
        }
        return a == b;
    }
    if (a.is_number_float() && b.is_number_float()) return a.get<double>() == b.get<double>();
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same_value(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !same_value(it.value(), *other)) return false;
        }
        return true;
    }
    return a == b;
}

namespace {

// Length of the well-formed UTF-8 sequence starting at i, or 0.
std::size_t sequence_length(std::string_view s, std::size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    std::size_t n;
    // The second byte's range is narrowed for four lead bytes: E0 and F0 to refuse overlong forms,
    // ED to refuse surrogates, F4 to stop at U+10FFFF. So ED A0 80 gives 0, because A0 is above
    // 9F.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) n = 3, lo = 0xA0;
    else if (c == 0xED) n = 3, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) n = 3;
    else if (c == 0xF0) n = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else if (c == 0xF4) n = 4, hi = 0x8F;
    else return 0;
    // Must come before the reads below, which would otherwise run past the end of a cut-off
    // sequence.
    if (i + n > s.size()) return 0;
    auto second = static_cast<unsigned char>(s[i + 1]);
    if (second < lo || second > hi) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if (b < 0x80 || b > 0xBF) return 0;
    }
    return n;
}

}  // namespace

bool valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        auto n = sequence_length(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Steps one byte past a fault, so each bad byte gets its own U+FFFD: a cut-off E2 82 becomes two
// of them. The output can therefore grow beyond the reserved size.
std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        auto n = sequence_length(bytes, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

// The caller must pass a code point up to 0x10FFFF that is not a surrogate; neither is checked.
// U+00E9 takes the two-byte branch: C0 | 3 is C3 and 80 | 29 is A9.
void append_utf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Bytes from 0x80 up pass through unchanged, so the result is valid UTF-8 only if the text is. The
// flag exists because JSON allows a raw 0x7F in a string and TOML does not.
std::string quoted(std::string_view text, bool escape_delete) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || (escape_delete && c == 0x7F)) {
                    out += "\\u00";
                    out += digits[c >> 4];
                    out += digits[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

// A single CRLF anywhere selects CRLF for the whole text; empty text or text without line breaks
// gets "\n". The view refers to a literal, so it does not depend on the argument's lifetime.
std::string_view newline_of(std::string_view text) {
    return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

}  // namespace mcp::agents
