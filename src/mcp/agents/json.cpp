/*
 * Edits JSON text by splicing: parse gives a tree of byte offsets, the helpers turn one change
 * into a few Splices, and apply copies the rest of the text through. upsert walks the key path and
 * adds or replaces an entry; remove takes entries out one at a time, parsing again after each
 * because the offsets no longer fit. Both send changed text through finish, which for a strict
 * client may print the whole document anew. Offsets belong to the text they were parsed from, so a
 * tree and its text must be used together.
 */
#include "mcp/agents/json.hpp"

#include <algorithm>

#include "mcp/agents/jsonc_tree.hpp"

namespace mcp::agents::json {

std::string quote(std::string_view text) { return quoted(text, false); }

namespace {

std::string scalar(const Json& v) {
    if (v.is_string()) return quote(v.get_ref<const std::string&>());
    return v.dump();
}

// One-line form for objects that sit on one line, such as {"a": 1, "b": [2, 3]}.
std::string compact(const Json& v) {
    if (v.is_object()) {
        if (v.empty()) return "{}";
        std::string out = "{";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            out += first ? "" : ", ";
            out += quote(it.key()) + ": " + compact(it.value());
            first = false;
        }
        return out + "}";
    }
    if (v.is_array()) {
        if (v.empty()) return "[]";
        std::string out = "[";
        for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + compact(v[i]);
        return out + "]";
    }
    return scalar(v);
}

}  // namespace

// The opening bracket gets no indentation, as the caller has already placed the text before it;
// base indents the closing one. With a unit of two spaces and an empty base, {"a": [1]} puts "a"
// at two spaces, 1 at four, ] at two and } at none.
std::string pretty(const Json& v, std::string_view unit, const std::string& base, std::string_view nl) {
    std::string inner = base + std::string(unit);
    if (v.is_object()) {
        if (v.empty()) return "{}";
        std::string out = "{";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            out += first ? "" : ",";
            out += std::string(nl) + inner + quote(it.key()) + ": " + pretty(it.value(), unit, inner, nl);
            first = false;
        }
        return out + std::string(nl) + base + "}";
    }
    if (v.is_array()) {
        if (v.empty()) return "[]";
        std::string out = "[";
        for (std::size_t i = 0; i < v.size(); ++i)
            out += (i ? "," : "") + std::string(nl) + inner + pretty(v[i], unit, inner, nl);
        return out + std::string(nl) + base + "]";
    }
    return scalar(v);
}

namespace {

struct Splice {
    std::size_t begin, end;
    std::string with;
};

// All offsets refer to the original text, so the pieces are copied in rising order and the ranges
// must not overlap.
std::string apply(const std::string& text, std::vector<Splice> splices) {
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.begin < b.begin; });
    std::string out;
    std::size_t at = 0;
    for (const Splice& s : splices) {
        out.append(text, at, s.begin - at);
        out += s.with;
        at = s.end;
    }
    out.append(text, at, std::string::npos);
    return out;
}

std::size_t line_start(const std::string& text, std::size_t pos) {
    auto nl = pos == 0 ? std::string::npos : text.rfind('\n', pos - 1);
    return nl == std::string::npos ? 0 : nl + 1;
}

// The white space that opens the line holding pos.
std::string line_indent(const std::string& text, std::size_t pos) {
    std::size_t start = line_start(text, pos);
    std::size_t end = start;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
    return text.substr(start, end - start);
}

// One level of indentation as the file writes it: the first indented line decides, two spaces when
// nothing is indented.
std::string indent_unit(const std::string& text) {
    // Lines holding only white space are skipped. A first indented line with four spaces gives
    // four, one that starts with a tab gives a single tab, and one with more than eight spaces
    // gives two.
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::size_t i = pos;
        while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i > pos && i < end && text[i] != '\r') {
            if (text[pos] == '\t') return "\t";
            std::size_t n = i - pos;
            return std::string(n <= 8 ? n : 2, ' ');
        }
        pos = end + 1;
    }
    return "  ";
}

bool single_line(const std::string& text, const Node& node) {
    return text.find('\n', node.begin) >= node.end;
}

bool blank(const std::string& text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r') return false;
    return true;
}

const Member* find(const Node& object, std::string_view name) {
    const Member* found = nullptr;
    for (const Member& m : object.members)
        if (m.key == name) found = &m;  // the last one is what readers of the file see
    return found;
}

// {k1: {k2: {... {name: entry}}}} for the keys from `from` on.
Json nest(const std::vector<std::string>& keys, std::size_t from, std::string_view name, const Json& entry) {
    // Built from the inside out: for keys a, b and from 1 it wraps {name: entry} in b only, and
    // with from at keys.size() nothing is wrapped.
    Json value = Json::object();
    value[std::string(name)] = entry;
    for (std::size_t i = keys.size(); i > from; --i) {
        Json outer = Json::object();
        outer[keys[i - 1]] = std::move(value);
        value = std::move(outer);
    }
    return value;
}

// The splices that add `key: value` at the end of the object, laid out like its other members.
std::vector<Splice> append_member(const std::string& text, const Node& object, std::string_view key, const Json& value) {
    std::string nl(newline_of(text));
    std::string unit = indent_unit(text);
    if (object.members.empty()) {
        std::string base = line_indent(text, object.begin);
        std::string child = base + unit;
        std::string member = quote(key) + ": " + pretty(value, unit, child, nl);
        // Either the whole white space between the braces is replaced, or, when a comment stands
        // there, the member goes in front of it and the comment stays. For an empty object on a
        // line indented by two, with a two-space unit, the member lands at four spaces and the
        // closing brace at two.
        std::size_t inside = object.begin + 1, close = object.end - 1;
        if (blank(text, inside, close) || text.find_first_not_of(" \t\r\n", inside) == close)
            return {{inside, close, nl + child + member + nl + base}};
        return {{inside, inside, nl + child + member}};
    }
    const Member& last = object.members.back();
    bool trailing = last.comma != none;
    std::size_t after = trailing ? last.comma + 1 : last.value.end;
    std::vector<Splice> out;
    if (single_line(text, object)) {
        // {"a": 1} becomes {"a": 1, "b": 2}, and {"a": 1,} becomes {"a": 1, "b": 2,}, keeping the
        // trailing comma.
        std::string member = " " + quote(key) + ": " + compact(value);
        if (!trailing) return {{after, after, "," + member}};
        return {{after, after, member + ","}};
    }
    // Past comments that end the last member's line, so they stay with it.
    std::size_t p = after;
    while (p < text.size()) {
        if (text[p] == ' ' || text[p] == '\t' || text[p] == '\r') {
            ++p;
        } else if (text.compare(p, 2, "/*") == 0) {
            std::size_t close = text.find("*/", p + 2);
            // A block comment that runs on to another line is not passed; the member then goes in
            // right after the last value or its comma.
            if (text.find('\n', p) < close) break;
            p = close + 2;
        } else if (text.compare(p, 2, "//") == 0) {
            p = text.find('\n', p);
            if (p == std::string::npos) p = text.size();
            if (p > 0 && text[p - 1] == '\r') --p;
            break;
        } else {
            break;
        }
    }
    std::size_t at = after;
    // Inserts before the line ending, and in front of its \r so that \r\n is not split. When
    // something else follows on the line, at stays right after the last member.
    if (p < text.size() && text[p] == '\n') at = (p > after && text[p - 1] == '\r') ? p - 1 : p;
    else if (text.compare(p, 2, "\r\n") == 0) at = p;
    std::string indent = line_indent(text, last.key_begin);
    std::string member = nl + indent + quote(key) + ": " + pretty(value, unit, indent, nl) + (trailing ? "," : "");
    if (!trailing) out.push_back({last.value.end, last.value.end, ","});
    out.push_back({at, at, member});
    return out;
}

// Only the value's bytes change; the key, the comma and comments around them stay, while comments
// inside the old value go with it.
std::vector<Splice> replace_value(const std::string& text, const Node& object, const Member& member, const Json& value) {
    if (single_line(text, object)) return {{member.value.begin, member.value.end, compact(value)}};
    std::string rendered = pretty(value, indent_unit(text), line_indent(text, member.key_begin), newline_of(text));
    return {{member.value.begin, member.value.end, rendered}};
}

// Removes the member with its separating comma; a line left holding nothing goes with it.
std::vector<Splice> remove_member(const std::string& text, const Node& object, std::size_t index) {
    const Member& m = object.members[index];
    std::size_t begin = m.key_begin;
    std::size_t end = m.comma != none ? m.comma + 1 : m.value.end;
    auto only_space = [&](std::size_t from, std::size_t to) {
        return text.find_first_not_of(" \t\r\n", from) >= to;
    };
    // The last member out: an object holding nothing else closes up to {}.
    if (object.members.size() == 1 && only_space(object.begin + 1, begin) && only_space(end, object.end - 1))
        return {{object.begin + 1, object.end - 1, ""}};
    std::vector<Splice> out;
    // A last member without a comma leaves the one before it as the last, so that one's comma must
    // go: removing b from {"a": 1, "b": 2} gives {"a": 1 }.
    if (m.comma == none && index > 0) {
        std::size_t prev_comma = object.members[index - 1].comma;
        out.push_back({prev_comma, prev_comma + 1, ""});
    }
    std::size_t start = line_start(text, begin);
    std::size_t eol = text.find('\n', end);
    // The whole line goes only if nothing but the member stands on it and the opening brace is on
    // an earlier line. The previous comma is then never inside the widened range, which keeps the
    // two splices apart.
    if (blank(text, start, begin) && eol != std::string::npos && blank(text, end, eol) && start > object.begin) {
        begin = start;
        end = eol + 1;
    }
    out.push_back({begin, end, ""});
    return out;
}

}  // namespace

framework::Result<Json> parse_value(std::string_view text) {
    auto doc = parse(std::string(text), false);
    if (!doc) return framework::fail(doc.error());
    if (!doc->root) return Json::object();
    if (doc->root->kind != Node::Kind::object) return framework::fail(unexpected());
    // Text can parse and still not convert: 1e999 is well formed but too large for a double.
    auto value = to_json(*doc, *doc->root);
    if (!value) return framework::fail(std::string(corrupt_text));
    return std::move(*value);
}

framework::Result<std::string> finish(std::string text, bool strict) {
    if (!strict) return text;
    // Text that is already strict keeps its layout; a comment or trailing comma left anywhere
    // makes it print anew.
    if (parse(text, true)) return text;
    auto value = parse_value(text);
    if (!value) return framework::fail(value.error());
    return pretty(*value, "  ", "", "\n") + "\n";
}

namespace {

Outcome finished(std::string text, bool strict) {
    auto done = finish(std::move(text), strict);
    if (!done) return EditError{done.error()};
    return NewText{std::move(*done)};
}

}  // namespace

Outcome upsert(std::string_view input, const std::vector<std::string>& key_path, std::string_view name,
               const Json& entry, bool strict) {
    auto parsed = parse(std::string(input), false);
    if (!parsed) return EditError{parsed.error()};
    const Document& doc = *parsed;
    const std::string& text = doc.text;
    std::string nl(newline_of(text));
    if (!doc.root) {
        // Empty or comment-only text: the old text stays in front and the new object starts on a
        // line of its own.
        std::string lead = text;
        if (!lead.empty() && lead.back() != '\n') lead += nl;
        return finished(lead + pretty(nest(key_path, 0, name, entry), indent_unit(text), "", nl) + nl, strict);
    }
    if (doc.root->kind != Node::Kind::object) return EditError{unexpected()};
    const Node* object = &*doc.root;
    for (std::size_t i = 0; i < key_path.size(); ++i) {
        const Member* m = find(*object, key_path[i]);
        // The missing key is added with the rest of the path below it. For the path a, b and an
        // existing a, i is 1 and b gets {name: entry}.
        if (m == nullptr)
            return finished(apply(text, append_member(text, *object, key_path[i], nest(key_path, i + 1, name, entry))),
                            strict);
        // null counts as absent and is overwritten, where any other non-object is refused.
        if (is_null(doc, m->value))
            return finished(apply(text, replace_value(text, *object, *m, nest(key_path, i + 1, name, entry))), strict);
        if (m->value.kind != Node::Kind::object) return EditError{unexpected()};
        object = &m->value;
    }
    const Member* current = find(*object, name);
    if (current == nullptr) return finished(apply(text, append_member(text, *object, name, entry)), strict);
    auto value = to_json(doc, current->value);
    if (value && same_value(*value, entry)) return Unchanged{};
    return finished(apply(text, replace_value(text, *object, *current, entry)), strict);
}

Outcome remove(std::string_view input, const std::vector<std::string>& key_path, std::string_view name, bool strict) {
    auto parsed = parse(std::string(input), false);
    if (!parsed) return EditError{parsed.error()};
    if (!parsed->root) return Unchanged{};
    if (parsed->root->kind != Node::Kind::object) return EditError{unexpected()};
    bool changed = false;
    // Each pass removes one member named `name`; a file holding it twice loses both.
    while (true) {
        const Document& doc = *parsed;
        const Node* object = &*doc.root;
        for (const std::string& key : key_path) {
            const Member* m = find(*object, key);
            if (m == nullptr || is_null(doc, m->value)) return changed ? finished(doc.text, strict) : Outcome{Unchanged{}};
            if (m->value.kind != Node::Kind::object) return EditError{unexpected()};
            object = &m->value;
        }
        auto it = std::find_if(object->members.begin(), object->members.end(),
                               [&](const Member& m) { return m.key == name; });
        // The loop ends here once no member is left: Unchanged if the first pass found none, else
        // the text of the last pass.
        if (it == object->members.end()) return changed ? finished(doc.text, strict) : Outcome{Unchanged{}};
        std::string next = apply(doc.text, remove_member(doc.text, *object, it - object->members.begin()));
        // Assigning parsed frees the old tree, so next must be built before it and the walk starts
        // again from the root.
        parsed = parse(std::move(next), false);
        if (!parsed) return EditError{parsed.error()};
        changed = true;
    }
}

}  // namespace mcp::agents::json
