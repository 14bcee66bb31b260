/*
 * Walks a TOML text with a cursor and records byte ranges, checking only as much syntax as it
 * needs to find where things end. scan goes from statement to statement and keeps the path of the
 * latest table header, which it puts before each key that follows. inline_members uses the same
 * Scanner inside one inline table. The Scanner's methods share one position: each picks up where
 * the last one stopped, so their order matters, and after a false the position and any partial
 * output are of no use. key_text and path_text go the other way, from key parts to TOML spelling.
 */
#include "mcp/agents/toml_scan.hpp"

#include "mcp/agents/edit.hpp"

#include <charconv>

namespace mcp::agents::toml {

namespace {

// Bounds the recursion of value, which calls itself once per nested array or inline table. Depth
// 256 is still read; 257 makes the scan give up instead of using up the stack.
constexpr int max_depth = 256;

bool bare_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// pos can end up one past the text when a string stops right after a backslash. That is why at_end
// compares with >=, and why it is tested before s[pos] or substr, which throws beyond the end.
struct Scanner {
    std::string_view s;
    std::size_t pos = 0;

    bool at_end() const { return pos >= s.size(); }
    // The NUL at the end matches none of the characters callers look for, so they can compare
    // without testing at_end first.
    char peek() const { return at_end() ? '\0' : s[pos]; }

    void spaces() {
        while (!at_end() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
    }

    // Spaces, line ends and comments, as allowed inside arrays.
    void gaps() {
        while (!at_end()) {
            char c = s[pos];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++pos;
            } else if (c == '#') {
                while (!at_end() && s[pos] != '\n') ++pos;
            } else {
                break;
            }
        }
    }

    // The rest of the line (a comment) and its line end.
    void to_next_line() {
        while (!at_end() && s[pos] != '\n') ++pos;
        if (!at_end()) ++pos;
    }

    bool basic_key(std::string& out) {
        ++pos;
        while (!at_end() && s[pos] != '"') {
            if (s[pos] != '\\') {
                out += s[pos++];
                continue;
            }
            // A backslash as the last byte has no escape letter to read.
            if (pos + 1 >= s.size()) return false;
            char e = s[pos + 1];
            pos += 2;
            switch (e) {
                case 'b': out += '\b'; break;
                case 't': out += '\t'; break;
                case 'n': out += '\n'; break;
                case 'f': out += '\f'; break;
                case 'r': out += '\r'; break;
                case 'e': out += '\x1b'; break;
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case 'u':
                case 'U': {
                    std::size_t n = e == 'u' ? 4 : 8;
                    if (pos + n > s.size()) return false;
                    unsigned long cp = 0;
                    auto r = std::from_chars(s.data() + pos, s.data() + pos + n, cp, 16);
                    if (r.ec != std::errc() || r.ptr != s.data() + pos + n) return false;
                    pos += n;
                    append_utf8(out, cp);
                    break;
                }
                default: return false;
            }
        }
        if (at_end()) return false;
        ++pos;
        return true;
    }

    // Reads one part of a dotted key. Text in single quotes is taken as it stands, since TOML has
    // no escapes there.
    bool simple_key(std::string& out) {
        if (peek() == '"') return basic_key(out);
        if (peek() == '\'') {
            auto close = s.find('\'', pos + 1);
            if (close == std::string_view::npos) return false;
            out = std::string(s.substr(pos + 1, close - pos - 1));
            pos = close + 1;
            return true;
        }
        std::size_t start = pos;
        while (!at_end() && bare_char(s[pos])) ++pos;
        // A bare key needs at least one character; only a quoted key may be empty.
        if (pos == start) return false;
        out = std::string(s.substr(start, pos - start));
        return true;
    }

    // Appends the parts of a dotted key, so a . "b.c" gives the two parts a and b.c. Spaces after
    // the last part are consumed as well, leaving pos on the "=" or "]" the caller expects.
    bool key(std::vector<std::string>& out) {
        while (true) {
            spaces();
            std::string part;
            if (!simple_key(part)) return false;
            out.push_back(std::move(part));
            spaces();
            if (peek() != '.') return true;
            ++pos;
        }
    }

    // Skips a string without decoding it. The triple form is tried first, because its first two
    // quotes would otherwise pass for an empty string.
    bool quoted(char q) {
        std::string_view triple = q == '"' ? "\"\"\"" : "'''";
        if (s.substr(pos, 3) == triple) {
            pos += 3;
            while (true) {
                if (at_end()) return false;
                if (q == '"' && s[pos] == '\\') {
                    // Stepping over the escaped byte as well keeps \" from ending the string.
                    // Strings in single quotes have no escapes, hence the test on q.
                    pos += 2;
                    continue;
                }
                if (s.substr(pos, 3) == triple) {
                    pos += 3;
                    // Up to two quotes of the content may stand right before the closing three.
                    for (int i = 0; i < 2 && peek() == q; ++i) ++pos;
                    return true;
                }
                ++pos;
            }
        }
        ++pos;
        while (true) {
            // A one-line string may not cross a line end, so an unclosed quote fails here and does
            // not swallow the statements below.
            if (at_end() || s[pos] == '\n') return false;
            if (q == '"' && s[pos] == '\\') {
                pos += 2;
                continue;
            }
            if (s[pos] == q) {
                ++pos;
                return true;
            }
            ++pos;
        }
    }

    // Moves pos just past one value. nested tells whether a comma or closing bracket ends an
    // unquoted value, which holds only inside an array or inline table.
    bool value(int depth, bool nested) {
        if (depth > max_depth) return false;
        char c = peek();
        if (c == '"' || c == '\'') return quoted(c);
        if (c == '[') {
            ++pos;
            while (true) {
                gaps();
                // Testing for the bracket at the top of each round accepts both an empty array and
                // a comma before the "]".
                if (peek() == ']') {
                    ++pos;
                    return true;
                }
                if (!value(depth + 1, true)) return false;
                gaps();
                if (peek() == ',') {
                    ++pos;
                } else if (peek() != ']') {
                    return false;
                }
            }
        }
        if (c == '{') {
            ++pos;
            while (true) {
                gaps();
                if (peek() == '}') {
                    ++pos;
                    return true;
                }
                std::vector<std::string> k;
                if (!key(k)) return false;
                spaces();
                if (peek() != '=') return false;
                ++pos;
                spaces();
                if (!value(depth + 1, true)) return false;
                gaps();
                if (peek() == ',') {
                    ++pos;
                } else if (peek() != '}') {
                    return false;
                }
            }
        }
        // Numbers, booleans and date-times; a date-time may hold one space.
        std::size_t start = pos;
        while (!at_end()) {
            char d = s[pos];
            if (d == '#' || d == '\n' || d == '\r' || (nested && (d == ',' || d == ']' || d == '}'))) break;
            ++pos;
        }
        while (pos > start && (s[pos - 1] == ' ' || s[pos - 1] == '\t')) --pos;
        // Nothing before the stop character means a missing value, as in "a = # note" or "[,]".
        return pos > start;
    }
};

}  // namespace

// For "[a.b]\nc = 1\n" this gives a header with bytes 0 to 6, then the path a.b.c with bytes 6 to
// 12 and its value at 10 to 11. Repeated [[x]] headers all get the path x, without an index.
std::optional<std::vector<Statement>> scan(std::string_view text) {
    Scanner sc{text};
    std::vector<Statement> out;
    std::vector<std::string> table;
    while (!sc.at_end()) {
        // Taken before the indentation is skipped, so cutting from begin to end removes whole
        // lines.
        std::size_t begin = sc.pos;
        sc.spaces();
        char c = sc.peek();
        if (sc.at_end()) break;
        if (c == '\n' || c == '\r' || c == '#') {
            sc.to_next_line();
            continue;
        }
        if (c == '[') {
            bool array = text.substr(sc.pos, 2) == "[[";
            sc.pos += array ? 2 : 1;
            std::vector<std::string> path;
            if (!sc.key(path)) return std::nullopt;
            if (text.substr(sc.pos, array ? 2 : 1) != (array ? "]]" : "]")) return std::nullopt;
            sc.pos += array ? 2 : 1;
            sc.to_next_line();
            // Copied before path is moved into the statement below; later keys are placed under
            // this table.
            table = path;
            out.push_back({array ? Statement::Kind::array_header : Statement::Kind::header, std::move(path), begin, 0, 0,
                           sc.pos});
            continue;
        }
        std::vector<std::string> key;
        if (!sc.key(key)) return std::nullopt;
        sc.spaces();
        if (sc.peek() != '=') return std::nullopt;
        ++sc.pos;
        sc.spaces();
        std::size_t value_begin = sc.pos;
        if (!sc.value(0, false)) return std::nullopt;
        std::size_t value_end = sc.pos;
        // Starts from the end of the value, so a value over several lines is covered whole, along
        // with a comment after it.
        sc.to_next_line();
        std::vector<std::string> path = table;
        path.insert(path.end(), key.begin(), key.end());
        out.push_back({Statement::Kind::key_value, std::move(path), begin, value_begin, value_end, sc.pos});
    }
    return out;
}

// In "{ a = 1, b.c = 2 }" read from 0, a begins at 2 with its value at 6 to 7, and b.c begins at 9
// with its value at 15 to 16. The commas belong to no member, so whoever cuts one must deal with
// them.
std::optional<std::vector<InlineMember>> inline_members(std::string_view text, std::size_t at) {
    Scanner sc{text, at};
    if (sc.peek() != '{') return std::nullopt;
    ++sc.pos;
    std::vector<InlineMember> out;
    while (true) {
        sc.gaps();
        if (sc.peek() == '}') return out;
        InlineMember m{{}, sc.pos, 0, 0};
        if (!sc.key(m.key)) return std::nullopt;
        sc.spaces();
        if (sc.peek() != '=') return std::nullopt;
        ++sc.pos;
        sc.spaces();
        m.value_begin = sc.pos;
        // Depth starts at 1 because the table itself is level 0.
        if (!sc.value(1, true)) return std::nullopt;
        m.value_end = sc.pos;
        out.push_back(std::move(m));
        sc.gaps();
        if (sc.peek() == ',') {
            ++sc.pos;
        } else if (sc.peek() != '}') {
            return std::nullopt;
        }
    }
}

std::string key_text(std::string_view key) {
    // An empty key has no bare form. A key such as a.b needs quotes too, or it would read as two
    // parts.
    bool bare = !key.empty();
    for (char c : key) bare = bare && bare_char(c);
    if (bare) return std::string(key);
    return quoted(key, true);
}

std::string path_text(const std::vector<std::string>& path) {
    std::string out;
    for (const std::string& k : path) out += (out.empty() ? "" : ".") + key_text(k);
    return out;
}

}  // namespace mcp::agents::toml
