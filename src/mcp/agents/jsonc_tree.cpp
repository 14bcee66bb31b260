/*
 * Turns JSON text, with comments and trailing commas unless strict, into a tree of nodes that hold
 * byte offsets instead of values, so an editor can change single spots. parse runs a
 * recursive-descent Parser over the text and keeps text and tree together in a Document; to_json
 * later reads the slices back into real values. The Parser carries one position forward through
 * the text, and a failure at any depth ends the whole parse. Errors carry no position, just the
 * fixed corrupt_text.
 */
#include "mcp/agents/jsonc_tree.hpp"

#include <charconv>
#include <cstdint>

namespace mcp::agents::json {

namespace {

// Deeper nesting than this is refused rather than risking the stack.
constexpr int max_depth = 512;

// The reading methods start at pos and leave it just past what they read. After a false, pos has
// no meaning and parsing must stop.
struct Parser {
    std::string_view s;
    // Refuses comments and a comma before a closing bracket.
    bool strict;
    std::size_t pos = 0;
    bool failed = false;

    bool at_end() const { return pos >= s.size(); }
    // The '\0' at the end matches no character the callers look for, so they need no bounds check
    // of their own.
    char peek() const { return at_end() ? '\0' : s[pos]; }

    bool fail() {
        failed = true;
        return false;
    }

    bool skip_trivia() {
        while (!at_end()) {
            char c = s[pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos;
            } else if (c == '/' && !strict && pos + 1 < s.size() && s[pos + 1] == '/') {
                while (!at_end() && s[pos] != '\n') ++pos;
            } else if (c == '/' && !strict && pos + 1 < s.size() && s[pos + 1] == '*') {
                auto close = s.find("*/", pos + 2);
                if (close == std::string_view::npos) return fail();
                pos = close + 2;
            } else {
                break;
            }
        }
        return true;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool read_hex4(unsigned& out) {
        if (pos + 4 > s.size()) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            int h = hex(s[pos + i]);
            if (h < 0) return false;
            out = out * 16 + static_cast<unsigned>(h);
        }
        pos += 4;
        return true;
    }

    // A string at pos; its decoded text goes to out. A lone surrogate escape is refused, since no
    // JSON value can hold it.
    bool string(std::string& out) {
        if (peek() != '"') return fail();
        ++pos;
        while (true) {
            if (at_end()) return fail();
            auto c = static_cast<unsigned char>(s[pos]);
            if (c == '"') {
                ++pos;
                return true;
            }
            // Raw control characters, line feeds included, must be escaped; bytes of 0x80 and up
            // pass through as they are.
            if (c < 0x20) return fail();
            if (c != '\\') {
                out += static_cast<char>(c);
                ++pos;
                continue;
            }
            ++pos;
            if (at_end()) return fail();
            char e = s[pos++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp;
                    if (!read_hex4(cp)) return fail();
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail();
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned low;
                        if (pos + 2 > s.size() || s[pos] != '\\' || s[pos + 1] != 'u') return fail();
                        pos += 2;
                        if (!read_hex4(low) || low < 0xDC00 || low > 0xDFFF) return fail();
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    append_utf8(out, cp);
                    break;
                }
                default: return fail();
            }
        }
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    bool number() {
        if (peek() == '-') ++pos;
        // After a leading 0 no more digits are read, so in 01 the 1 is left over and the caller
        // refuses it.
        if (peek() == '0') {
            ++pos;
        } else if (digit(peek())) {
            while (digit(peek())) ++pos;
        } else {
            return fail();
        }
        if (peek() == '.') {
            ++pos;
            if (!digit(peek())) return fail();
            while (digit(peek())) ++pos;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++pos;
            if (peek() == '+' || peek() == '-') ++pos;
            if (!digit(peek())) return fail();
            while (digit(peek())) ++pos;
        }
        return true;
    }

    bool value(Node& node, int depth) {
        // The root has depth 0, and each object or array adds one for what it holds.
        if (depth > max_depth) return fail();
        // begin is the first byte of the value and end the one after its last, with no surrounding
        // space or comments.
        node.begin = pos;
        char c = peek();
        if (c == '{') {
            node.kind = Node::Kind::object;
            ++pos;
            if (!skip_trivia()) return false;
            if (peek() == '}') {
                ++pos;
                node.end = pos;
                return true;
            }
            while (true) {
                Member m;
                m.key_begin = pos;
                if (!string(m.key) || !skip_trivia()) return fail();
                if (peek() != ':') return fail();
                ++pos;
                if (!skip_trivia() || !value(m.value, depth + 1) || !skip_trivia()) return fail();
                // The comma's offset is kept so that an edit can remove it or insert after it. A
                // comma with a closing brace next is a trailing one, while a member with neither
                // after it fails.
                bool comma = peek() == ',';
                if (comma) {
                    m.comma = pos;
                    ++pos;
                    if (!skip_trivia()) return false;
                }
                node.members.push_back(std::move(m));
                if (peek() == '}') {
                    if (comma && strict) return fail();
                    ++pos;
                    node.end = pos;
                    return true;
                }
                if (!comma) return fail();
            }
        }
        if (c == '[') {
            node.kind = Node::Kind::array;
            ++pos;
            if (!skip_trivia()) return false;
            if (peek() == ']') {
                ++pos;
                node.end = pos;
                return true;
            }
            while (true) {
                Node element;
                if (!value(element, depth + 1) || !skip_trivia()) return fail();
                bool comma = peek() == ',';
                // commas runs parallel to elements, with none where no comma follows.
                node.commas.push_back(comma ? pos : none);
                node.elements.push_back(std::move(element));
                if (comma) {
                    ++pos;
                    if (!skip_trivia()) return false;
                }
                if (peek() == ']') {
                    if (comma && strict) return fail();
                    ++pos;
                    node.end = pos;
                    return true;
                }
                if (!comma) return fail();
            }
        }
        if (c == '"') {
            node.kind = Node::Kind::string;
            // Read just to check the string and find its end; to_json decodes it again when the
            // value is wanted.
            std::string ignored;
            if (!string(ignored)) return false;
            node.end = pos;
            return true;
        }
        if (c == '-' || digit(c)) {
            node.kind = Node::Kind::number;
            if (!number()) return false;
            node.end = pos;
            return true;
        }
        // Only the prefix is compared, so for truex the word true matches and the x is refused by
        // whoever looks next.
        for (std::string_view word : {"true", "false", "null"}) {
            if (s.substr(pos, word.size()) == word) {
                node.kind = Node::Kind::literal;
                pos += word.size();
                node.end = pos;
                return true;
            }
        }
        return fail();
    }
};

// Tries signed, then unsigned, then double: 300 gives a signed integer, 9223372036854775808 an
// unsigned one, and 18446744073709551616 or 300.0 a double. A double out of range, such as 1e999,
// gives nullopt.
std::optional<Json> number_value(std::string_view t) {
    bool integral = t.find_first_of(".eE") == std::string_view::npos;
    if (integral) {
        std::int64_t i;
        auto r = std::from_chars(t.data(), t.data() + t.size(), i);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return Json(i);
        std::uint64_t u;
        r = std::from_chars(t.data(), t.data() + t.size(), u);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return Json(u);
    }
    double d;
    auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    return Json(d);
}

}  // namespace

framework::Result<Document> parse(std::string text, bool strict) {
    // The text moves into doc before the Parser views it. Nodes hold offsets, not pointers, so the
    // tree still fits when doc is moved out.
    Document doc{std::move(text), std::nullopt};
    Parser p{doc.text, strict};
    if (!p.skip_trivia()) return framework::fail(std::string(corrupt_text));
    // Nothing but space or comments is a success with no root, which callers treat as an empty
    // document.
    if (!p.at_end()) {
        Node root;
        if (!p.value(root, 0) || !p.skip_trivia() || !p.at_end()) return framework::fail(std::string(corrupt_text));
        doc.root = std::move(root);
    }
    return doc;
}

bool is_null(const Document& doc, const Node& node) {
    // literal covers true, false and null alike, so the text decides.
    return node.kind == Node::Kind::literal && doc.text.compare(node.begin, node.end - node.begin, "null") == 0;
}

std::optional<Json> to_json(const Document& doc, const Node& node) {
    std::string_view t(doc.text.data() + node.begin, node.end - node.begin);
    switch (node.kind) {
        case Node::Kind::object: {
            Json out = Json::object();
            for (const Member& m : node.members) {
                auto v = to_json(doc, m.value);
                if (!v) return std::nullopt;
                // A repeated name overwrites the earlier value, so the last one wins, as in the
                // editor's own lookup.
                out[m.key] = std::move(*v);
            }
            return out;
        }
        case Node::Kind::array: {
            Json out = Json::array();
            for (const Node& e : node.elements) {
                auto v = to_json(doc, e);
                if (!v) return std::nullopt;
                out.push_back(std::move(*v));
            }
            return out;
        }
        case Node::Kind::string: {
            Parser p{t, true};
            std::string decoded;
            if (!p.string(decoded)) return std::nullopt;
            return Json(std::move(decoded));
        }
        case Node::Kind::number: return number_value(t);
        case Node::Kind::literal:
            if (t == "true") return Json(true);
            if (t == "false") return Json(false);
            // Only null is left, since value makes a literal of no other word.
            return Json(nullptr);
    }
    return std::nullopt;
}

}  // namespace mcp::agents::json
