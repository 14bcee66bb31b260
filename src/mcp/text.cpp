/*
 * Checks, repairs, encodes and folds text one byte at a time, without locale or shared mutable
 * state. lossy_utf8 relies on valid_utf8 to judge each candidate sequence, and the Base64 pair
 * shares one alphabet, as a table for encoding and as ranges for decoding. Bytes are cast to
 * unsigned char before range tests or shifts, because plain char may be signed.
 */
#include "mcp/text.hpp"

#include <cstdint>

namespace mcp::text {

bool valid_utf8(std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        // The lead byte gives the length and the top bits of the code point. For C3 A7, 0x03
        // shifted left by 6 and joined with 0x27 gives U+00E7.
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        // A sequence cut off by the end of the text is invalid; this also keeps the loop below
        // within bounds.
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses overlong forms: C0 80 would decode to 0, which fits in one byte.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
        // Refuses surrogates and values past the Unicode range, such as F4 90 80 80, which is
        // 0x110000.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

std::string lossy_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        // The longest valid sequence starting here is at most four bytes.
        std::size_t len = 1;
        auto c = static_cast<unsigned char>(s[i]);
        // Only a guess at the length from the lead byte; stray continuation bytes and leads of F8
        // and above get through here and are refused by valid_utf8.
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        if (i + len <= s.size() && valid_utf8(s.substr(i, len))) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // Moves on one byte, not len, so good text after a broken lead survives: E2 82 41
            // becomes two U+FFFD and then A.
            ++i;
        }
    }
    return out;
}

// Counts the bytes that are not continuation bytes, so C3 A7 counts once.
std::size_t scalar_count(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

namespace {
const char* ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // "=" lands here too, so padding anywhere but at the end of the last group makes base64_decode
    // refuse the text.
    return -1;
}
}  // namespace

std::optional<std::string> base64_decode(std::string_view t) {
    // Empty text passes and decodes to an empty string, not to none.
    if (t.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(t.size() / 4 * 3);
    for (std::size_t i = 0; i < t.size(); i += 4) {
        bool last = i + 4 == t.size();
        int pad = 0;
        if (last) {
            if (t[i + 3] == '=') pad = t[i + 2] == '=' ? 2 : 1;
        }
        int v[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4 - pad; ++k) {
            v[k] = sextet(t[i + k]);
            if (v[k] < 0) return std::nullopt;
        }
        std::uint32_t bits = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        // The low bits that padding leaves over must be zero, so each byte string has one accepted
        // spelling: QQ== decodes to A, while QR== is refused.
        if (pad == 2 && (v[1] & 0x0F)) return std::nullopt;
        if (pad == 1 && (v[2] & 0x03)) return std::nullopt;
        out.push_back(static_cast<char>(bits >> 16));
        if (pad < 2) out.push_back(static_cast<char>((bits >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<char>(bits & 0xFF));
    }
    return out;
}

std::string base64_encode(std::string_view b) {
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= b.size(); i += 3) {
        // Without the casts a negative char would sign-extend and overwrite the neighbouring
        // bytes.
        std::uint32_t v = (static_cast<unsigned char>(b[i]) << 16) | (static_cast<unsigned char>(b[i + 1]) << 8) |
                          static_cast<unsigned char>(b[i + 2]);
        // Three bytes make four 6-bit indexes: Man becomes TWFu.
        out += {ALPHABET[v >> 18], ALPHABET[(v >> 12) & 63], ALPHABET[(v >> 6) & 63], ALPHABET[v & 63]};
    }
    // Zero, one or two bytes remain; zero adds nothing, and a lone M becomes TQ==.
    std::size_t rest = b.size() - i;
    if (rest == 1) {
        std::uint32_t v = static_cast<unsigned char>(b[i]) << 16;
        out += {ALPHABET[v >> 18], ALPHABET[(v >> 12) & 63], '=', '='};
    } else if (rest == 2) {
        std::uint32_t v = (static_cast<unsigned char>(b[i]) << 16) | (static_cast<unsigned char>(b[i + 1]) << 8);
        out += {ALPHABET[v >> 18], ALPHABET[(v >> 12) & 63], ALPHABET[(v >> 6) & 63], '='};
    }
    return out;
}

// Empty text passes; line breaks do not.
bool visible_ascii(std::string_view t) {
    for (char c : t) {
        auto u = static_cast<unsigned char>(c);
        if (!(u == '\t' || (u >= 0x20 && u <= 0x7E))) return false;
    }
    return true;
}

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Išık-like mixes of cases come out as plain ASCII where the table covers them: Işık gives isik.
// Letters outside the table, such as É, keep their bytes.
std::string fold_turkish(std::string_view utf8) {
    // Two-byte UTF-8 letters and what they fold to; the combining marks U+0300 to U+036F are dropped.
    static constexpr struct { const char* from; char to; } kLetters[] = {
        {"\xC3\x87", 'c'}, {"\xC3\xA7", 'c'}, {"\xC4\x9E", 'g'}, {"\xC4\x9F", 'g'},
        {"\xC4\xB0", 'i'}, {"\xC4\xB1", 'i'}, {"\xC3\x96", 'o'}, {"\xC3\xB6", 'o'},
        {"\xC5\x9E", 's'}, {"\xC5\x9F", 's'}, {"\xC3\x9C", 'u'}, {"\xC3\xBC", 'u'},
        {"\xC3\x82", 'a'}, {"\xC3\xA2", 'a'}, {"\xC3\x8E", 'i'}, {"\xC3\xAE", 'i'},
        {"\xC3\x9B", 'u'}, {"\xC3\xBB", 'u'},
    };
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t begin = 0, end = utf8.size();
    while (begin < end && is_space(utf8[begin])) ++begin;
    while (end > begin && is_space(utf8[end - 1])) --end;
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end;) {
        if (i + 1 < end) {
            // In valid UTF-8 a table entry can match only at the start of a character, since its
            // first byte is never a continuation byte.
            auto pair = utf8.substr(i, 2);
            bool mapped = false;
            for (const auto& letter : kLetters) {
                if (pair == letter.from) {
                    out.push_back(letter.to);
                    mapped = true;
                    break;
                }
            }
            if (mapped) {
                i += 2;
                continue;
            }
            auto lead = static_cast<unsigned char>(utf8[i]);
            auto next = static_cast<unsigned char>(utf8[i + 1]);
            // U+0300..U+036F: CC 80..CD AF.
            if ((lead == 0xCC && next >= 0x80) || (lead == 0xCD && next <= 0xAF)) {
                i += 2;
                continue;
            }
        }
        // Longer characters pass through here byte by byte, unchanged, because lower_ascii alters
        // only A to Z.
        out.push_back(lower_ascii(utf8[i]));
        ++i;
    }
    return out;
}

}  // namespace mcp::text
