/*
 * Adds, replaces or removes one named entry under a top-level key of a YAML text. upsert and
 * remove read the text into JSON and change that tree into the target, while edit_lines tries the
 * same change on the original lines. finish takes the edited lines only if they parse back to the
 * target; otherwise emit writes the whole document anew, which loses comments and layout, and the
 * result is parsed back too. The tree thus decides what is right, and edit_lines may give up on
 * any layout it does not follow.
 */
#include "mcp/agents/yaml.hpp"

#include <charconv>
#include <cmath>
#include <vector>

#include <re2/re2.h>
#include <yaml-cpp/yaml.h>

namespace mcp::agents::yaml {

namespace {

// Aliases can make a small text stand for a huge tree; past these the document is refused.
constexpr int max_depth = 256;
// Counts visits, not distinct nodes: a node reached through ten aliases is converted, and counted,
// ten times.
constexpr std::size_t max_nodes = 100'000;

// One Budget is passed by reference through the whole recursion of convert, so the limit holds for
// the document and not per branch.
struct Budget {
    std::size_t nodes = 0;
};

// Plain scalars typed as the core schema types them.
std::optional<Json> plain(const std::string& s) {
    // The empty alternative at the end makes a scalar without text null.
    static const RE2 null_re("~|null|Null|NULL|");
    static const RE2 true_re("true|True|TRUE");
    static const RE2 false_re("false|False|FALSE");
    static const RE2 int_re("[-+]?[0-9]+");
    static const RE2 oct_re("0o([0-7]+)");
    static const RE2 hex_re("0x([0-9a-fA-F]+)");
    static const RE2 float_re("[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?");
    static const RE2 inf_re("[-+]?\\.(inf|Inf|INF)|\\.nan|\\.NaN|\\.NAN");
    if (RE2::FullMatch(s, null_re)) return Json(nullptr);
    if (RE2::FullMatch(s, true_re)) return Json(true);
    if (RE2::FullMatch(s, false_re)) return Json(false);
    // Gives nullopt when the number does not fit 64 bits. A decimal then goes on to the
    // floating-point branch below, while an octal or hex one matches nothing further and ends up
    // as a string.
    auto integer = [](std::string_view digits, int base) -> std::optional<Json> {
        bool negative = !digits.empty() && digits[0] == '-';
        // from_chars takes no sign for an unsigned type, so the sign is noted above and cut off
        // here.
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-') && base == 10) digits.remove_prefix(1);
        std::uint64_t u;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), u, base);
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
        if (!negative) {
            if (u <= std::uint64_t(INT64_MAX)) return Json(std::int64_t(u));
            return Json(u);
        }
        // The lowest value, -9223372036854775808, has a magnitude one above INT64_MAX. Negating in
        // 128 bits avoids the overflow that a 64-bit negation would have.
        if (u <= std::uint64_t(INT64_MAX) + 1) return Json(std::int64_t(-static_cast<__int128>(u)));
        return std::nullopt;
    };
    std::string digits;
    if (RE2::FullMatch(s, int_re)) {
        if (auto v = integer(s, 10)) return v;
    } else if (RE2::FullMatch(s, oct_re, &digits)) {
        if (auto v = integer(digits, 8)) return v;
    } else if (RE2::FullMatch(s, hex_re, &digits)) {
        if (auto v = integer(digits, 16)) return v;
    }
    if (RE2::FullMatch(s, inf_re)) return Json(nullptr);  // JSON holds neither infinity nor NaN
    // int_re is tried again for whole numbers too wide for 64 bits, which become doubles.
    if (RE2::FullMatch(s, int_re) || RE2::FullMatch(s, float_re)) {
        std::string_view t = s;
        // from_chars reads a leading minus but refuses a plus.
        if (!t.empty() && t[0] == '+') t.remove_prefix(1);
        double d;
        auto r = std::from_chars(t.data(), t.data() + t.size(), d);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return Json(d);
        // A number beyond the range of a double, such as 1e999, becomes null just as infinity
        // does.
        if (r.ec == std::errc::result_out_of_range) return Json(nullptr);
    }
    return std::nullopt;
}

// yaml-cpp tags quoted scalars "!", which is how "true" in quotes stays a string while a plain
// true becomes a boolean.
std::optional<Json> scalar(const YAML::Node& n) {
    const std::string& s = n.Scalar();
    const std::string& tag = n.Tag();
    if (tag == "!" || tag == "tag:yaml.org,2002:str") return Json(s);
    // Plain scalars, and those under any other tag, are typed by their text.
    if (auto typed = plain(s)) return typed;
    return Json(s);
}

// nullopt anywhere ends the whole conversion, so a partial tree is never returned.
std::optional<Json> convert(const YAML::Node& n, int depth, Budget& budget) {
    if (depth > max_depth || ++budget.nodes > max_nodes) return std::nullopt;
    switch (n.Type()) {
        case YAML::NodeType::Null:
        case YAML::NodeType::Undefined: return Json(nullptr);
        case YAML::NodeType::Scalar: return scalar(n);
        case YAML::NodeType::Sequence: {
            Json out = Json::array();
            for (const auto& e : n) {
                auto v = convert(e, depth + 1, budget);
                if (!v) return std::nullopt;
                out.push_back(std::move(*v));
            }
            return out;
        }
        case YAML::NodeType::Map: {
            Json out = Json::object();
            for (const auto& kv : n) {
                // JSON member names are strings, so a sequence or mapping used as a key cannot be
                // carried over.
                if (!kv.first.IsScalar()) return std::nullopt;
                auto v = convert(kv.second, depth + 1, budget);
                if (!v) return std::nullopt;
                // The key's text is used untyped, so a key 1 becomes "1". If a key occurs twice,
                // the later value replaces the earlier one.
                out[kv.first.Scalar()] = std::move(*v);
            }
            return out;
        }
    }
    return std::nullopt;
}

// The root mapping as JSON: the corrupt text for invalid YAML, unexpected() for another root or a
// document JSON cannot hold.
framework::Result<Json> parse(std::string_view text) {
    YAML::Node root;
    try {
        root = YAML::Load(std::string(text));
    } catch (const YAML::Exception&) {
        return framework::fail(std::string(corrupt_text));
    }
    // An empty text or one with only comments counts as an empty mapping, which lets upsert add
    // the first entry to it.
    if (root.IsNull() || !root.IsDefined()) return Json::object();
    if (!root.IsMap()) return framework::fail(unexpected());
    Budget budget;
    std::optional<Json> value;
    // yaml-cpp can also throw while nodes are being read, not just while loading.
    try {
        value = convert(root, 0, budget);
    } catch (const YAML::Exception&) {
        value.reset();
    }
    if (!value) return framework::fail(unexpected());
    return std::move(*value);
}

// Whether a string written plain would read back as something else.
bool needs_quotes(const std::string& s) { return plain(s).has_value(); }

// Writes v recursively in block style. DoubleQuoted applies only to the next scalar, so it is sent
// right before the text it is meant for.
void emit(YAML::Emitter& out, const Json& v) {
    if (v.is_object()) {
        out << YAML::BeginMap;
        for (auto it = v.begin(); it != v.end(); ++it) {
            out << YAML::Key;
            if (needs_quotes(it.key())) out << YAML::DoubleQuoted;
            out << it.key() << YAML::Value;
            emit(out, it.value());
        }
        out << YAML::EndMap;
    } else if (v.is_array()) {
        out << YAML::BeginSeq;
        for (const Json& e : v) emit(out, e);
        out << YAML::EndSeq;
    } else if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        bool control = false;
        // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
        // negative and count as below 0x20. Control characters need double quotes because only
        // that style has escapes for them.
        for (char c : s) control = control || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        // The string "8080" gets quotes here; written plain it would come back as a number.
        if (needs_quotes(s) || control) out << YAML::DoubleQuoted;
        out << s;
    } else if (v.is_boolean()) {
        out << (v.get<bool>() ? "true" : "false");
    } else if (v.is_null()) {
        out << YAML::Null;
    } else if (v.is_number_float()) {
        // Always with a point or an exponent, so the value stays a float when read back.
        std::string t = v.dump();
        if (t.find_first_of(".eE") == std::string::npos) t += ".0";
        out << t;
    } else {
        out << v.dump();
    }
}

// Each piece keeps its line end, so joining the pieces gives the text back byte for byte. They are
// views into text and must not outlive it.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

// Only spaces count, which is enough because edit_lines turns away texts that contain a tab.
std::size_t indent_of(std::string_view line) {
    std::size_t n = 0;
    while (n < line.size() && line[n] == ' ') ++n;
    return n;
}

bool content(std::string_view line) {
    auto first = line.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && line[first] != '#';
}

// Whether each line is content. The lines of a block scalar ("|" or ">") are its text, even those
// that start with "#", so they count as content whatever they hold.
std::vector<bool> content_lines(const std::vector<std::string_view>& lines) {
    // A key's or a sequence dash's value that opens a block scalar, up to the end of the line.
    static const RE2 block_start(R"((?:^|[:\-])[ ]+[|>][0-9+\-]*[ ]*(?:#.*)?$)");
    std::vector<bool> out(lines.size());
    std::optional<std::size_t> parent;  // lines deeper than this belong to an open block scalar
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // Blank lines inside a block scalar do not close it, however little they are indented, but
        // they are not marked as content.
        bool blank = line.find_first_not_of(" \r\n") == std::string_view::npos;
        if (parent && (blank || indent_of(line) > *parent)) {
            out[i] = !blank;
            continue;
        }
        parent.reset();
        out[i] = content(line);
        // The line end is cut off because "$" in the pattern matches only at the very end of the
        // text.
        std::string_view body = line.substr(0, line.find_last_not_of(" \r\n") + 1);
        if (!out[i] || !RE2::PartialMatch(body, block_start)) continue;
        // The scalar's text must be indented deeper than the key it belongs to, or than the dash
        // when it is a sequence item of its own.
        std::size_t node = indent_of(line), dash = node;
        // Steps over leading dashes. In "  - cmd: |" node moves to 4, where the key stands, and
        // the scalar's lines must be deeper than 4. In "  - |" node lands on the "|" itself, so
        // the dash at 2 is the limit.
        while (line.substr(node, 2) == "- ") {
            dash = node;
            node = line.find_first_not_of(' ', node + 1);
            // substr in the loop condition would throw for npos.
            if (node == std::string_view::npos) break;
        }
        parent = node != std::string_view::npos && line[node] != '|' && line[node] != '>' ? node : dash;
    }
    return out;
}

// The members stand at twice the indent, so indent must be at least 1 for them to be deeper than
// the name. Their values are one-line JSON, which YAML reads as flow style. The name and keys are
// written without quotes; if that changes their meaning, the comparison in finish notices. Bytes
// that are not valid UTF-8 are replaced, since dump would otherwise throw.
std::string render(std::string_view name, const Json& entry, std::size_t indent, std::string_view nl) {
    std::string p(indent, ' ');
    std::string out = p + std::string(name) + ":" + std::string(nl);
    for (auto it = entry.begin(); it != entry.end(); ++it)
        out += p + p + it.key() + ": " + it.value().dump(-1, ' ', false, Json::error_handler_t::replace) + std::string(nl);
    return out;
}

// Picks the line edit if it proves right, else a full rewrite. No edit, an edit that does not
// parse and one that gives another tree are all handled alike, by falling through to the emitter.
Outcome finish(const std::optional<std::string>& edited, const Json& target) {
    if (edited) {
        auto back = parse(*edited);
        if (back && same_value(*back, target)) return NewText{*edited};
    }
    YAML::Emitter out;
    emit(out, target);
    if (!out.good()) return EditError{out.GetLastError()};
    std::string whole = std::string(out.c_str()) + "\n";
    // Never a file that would read back as something else.
    auto back = parse(whole);
    if (!back || !same_value(*back, target)) return EditError{unexpected()};
    return NewText{std::move(whole)};
}

}  // namespace

// The colon must follow the key at once, so looking for "web" does not stop at "web2:". The indent
// must match exactly, which keeps out the same key at another level.
bool opens(std::string_view line, std::size_t indent, std::string_view key) {
    if (indent_of(line) != indent) return false;
    std::string_view rest = line.substr(indent);
    for (std::string form : {std::string(key), "\"" + std::string(key) + "\"", "'" + std::string(key) + "'"}) {
        if (rest.size() > form.size() && rest.substr(0, form.size()) == form && rest[form.size()] == ':') return true;
    }
    return false;
}

// A null entry means removal. nullopt means the layout is not one that can be edited by lines, and
// finish then rewrites the document.
std::optional<std::string> edit_lines(std::string_view text, std::string_view key, std::string_view name,
                                      const Json* entry) {
    // Columns are worked out by counting spaces, which a tab would upset.
    if (text.find('\t') != std::string_view::npos) return std::nullopt;
    const std::string nl(newline_of(text));
    auto lines = split_lines(text);
    const auto is_content = content_lines(lines);
    std::size_t section = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (opens(lines[i], 0, key)) {
            section = i;
            break;
        }
    }
    if (section == lines.size()) {
        // remove gets here only after the parsed tree showed the section, so it must be written in
        // a form opens does not recognise, such as a root in flow style.
        if (entry == nullptr) return std::nullopt;
        std::string out(text);
        // Without this the new key would be joined to an unfinished last line.
        if (!out.empty() && out.back() != '\n') out += nl;
        return out + std::string(key) + ":" + nl + render(name, *entry, 2, nl);
    }
    std::string_view after = lines[section].substr(std::min(lines[section].size(), key.size() + 1));
    auto last = after.find_last_not_of(" \t\r\n");
    after = last == std::string_view::npos ? std::string_view{} : after.substr(0, last + 1);
    auto first = after.find_first_not_of(" \t");
    after = first == std::string_view::npos ? std::string_view{} : after.substr(first);
    // A value on the key's own line, such as {} or a flow mapping, cannot be extended by adding
    // lines below it. Only a comment may stand there.
    if (!after.empty() && after[0] != '#') return std::nullopt;

    // The block ends after its last content line; a content line at column 0 ends it.
    std::size_t block_end = section + 1;
    // Used when the section has no content yet; otherwise the first content line sets the indent,
    // so a new entry lines up with its neighbours.
    std::size_t entry_indent = 2;
    bool seen = false;
    for (std::size_t i = section + 1; i < lines.size(); ++i) {
        if (!is_content[i]) continue;
        // is_content has already ruled out empty lines, so index 0 exists.
        if (lines[i][0] != ' ') break;
        if (!seen) entry_indent = indent_of(lines[i]);
        seen = true;
        // Comments and blank lines after the last content line stay outside the block, and a new
        // entry goes in before them.
        block_end = i + 1;
    }
    // An empty range at the end of the block: if the name is not found, nothing is cut and the
    // entry is inserted there.
    std::size_t from = block_end, to = block_end;
    for (std::size_t i = section + 1; i < block_end; ++i) {
        if (!opens(lines[i], entry_indent, name)) continue;
        from = i;
        to = i + 1;
        for (std::size_t j = i + 1; j < block_end; ++j) {
            if (!is_content[j]) continue;
            if (indent_of(lines[j]) <= entry_indent) break;
            // Moves only on content, so comments and blank lines between this entry and the next
            // are kept.
            to = j + 1;
        }
        break;
    }
    std::string out;
    for (std::size_t i = 0; i < from; ++i) out += lines[i];
    if (!out.empty() && out.back() != '\n') out += nl;
    // For a removal nothing goes in place of the lines that were cut.
    if (entry != nullptr) out += render(name, *entry, entry_indent, nl);
    for (std::size_t i = to; i < lines.size(); ++i) out += lines[i];
    return out;
}

framework::Result<Json> parse_value(std::string_view text) { return parse(text); }

// Replaces an existing entry as a whole; its old members are not merged in. An error or Unchanged
// is returned before any text is produced.
Outcome upsert(std::string_view text, std::string_view key, std::string_view name, const Json& entry) {
    auto root = parse(text);
    if (!root) return EditError{root.error()};
    Json target = std::move(*root);
    std::string k(key), n(name);
    if (!target.contains(k)) target[k] = nullptr;
    Json& section = target[k];
    // A key with nothing after it reads as null and is treated as an empty section, the same as a
    // key that was just added.
    if (section.is_null()) section = Json::object();
    if (!section.is_object()) return EditError{unexpected()};
    // Comparing values and not text means an equal entry in another layout leaves the file as it
    // is.
    if (section.contains(n) && same_value(section[n], entry)) return Unchanged{};
    // Must come before finish, which measures both the edited and the rewritten text against
    // target.
    section[n] = entry;
    return finish(edit_lines(text, key, name, &entry), target);
}

// A missing or null section and an unknown name count as already removed. A section that is some
// other kind of value is an error.
Outcome remove(std::string_view text, std::string_view key, std::string_view name) {
    auto root = parse(text);
    if (!root) return EditError{root.error()};
    Json target = std::move(*root);
    std::string k(key), n(name);
    if (!target.contains(k) || target[k].is_null()) return Unchanged{};
    Json& section = target[k];
    if (!section.is_object()) return EditError{unexpected()};
    if (!section.contains(n)) return Unchanged{};
    // Only the entry goes; the section stays in the target even when this was its last one.
    section.erase(n);
    return finish(edit_lines(text, key, name, nullptr), target);
}

}  // namespace mcp::agents::yaml
