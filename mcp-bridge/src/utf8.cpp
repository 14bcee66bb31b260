/*
 * Checks that a byte string is well-formed UTF-8, one sequence at a time. The stdin loop runs it
 * on each line before parsing and ends its input at the first line that fails.
 */
#include "utf8.hpp"

namespace bridge {

bool valid_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        // Bounds of the second byte, narrowed after four lead bytes: E0 80 (overlong), ED A0 (a
        // surrogate) and F4 90 (above U+10FFFF) all fail here.
        unsigned char low = 0x80, high = 0xBF;
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            if (byte == 0xE0) low = 0xA0;
            if (byte == 0xED) high = 0x9F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            if (byte == 0xF0) low = 0x90;
            if (byte == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid; the loop below relies on this to
        // stay in bounds.
        if (at + length > text.size()) return false;
        for (std::size_t i = 1; i < length; ++i) {
            auto next = static_cast<unsigned char>(text[at + i]);
            unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
            if (next < lo || next > hi) return false;
        }
        at += length;
    }
    return true;
}

}  // namespace bridge
