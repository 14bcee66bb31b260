#include "mcp/agents/toml.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>

#include <toml++/toml.h>

#include "mcp/agents/toml_scan.hpp"

namespace mcp::agents::toml {

namespace {

std::optional<::toml::table> read(std::string_view text) {
    try {
        return ::toml::parse(text);
    } catch (const ::toml::parse_error&) {
        return std::nullopt;
    }
}

bool before(const ::toml::source_position& a, const ::toml::source_position& b) {
    // Nodes made here have no position; they go after those read from the file.
    if ((a.line == 0) != (b.line == 0)) return b.line == 0;
    return a.line != b.line ? a.line < b.line : a.column < b.column;
}

// The table's members in document order, or in the order of `hint` where it names them.
std::vector<std::pair<std::string, const ::toml::node*>> members(const ::toml::table& t, const Json* hint) {
    std::vector<std::pair<std::string, const ::toml::node*>> out;
    for (auto&& [k, v] : t) out.emplace_back(std::string(k.str()), &v);
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return before(a.second->source().begin, b.second->source().begin); });
    if (hint != nullptr && hint->is_object()) {
        // Members the hint does not name keep their place before those it names.
        auto rank = [&](const std::string& k) {
            std::size_t i = 1;
            for (auto it = hint->begin(); it != hint->end(); ++it, ++i)
                if (it.key() == k) return i;
            return std::size_t{0};
        };
        std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
    }
    return out;
}

template <class T>
std::string printed(const T& value) {
    std::ostringstream os;
    os << value;
    return os.str();
}

std::string formatted(const ::toml::node& node, ::toml::format_flags flags) {
    ::toml::toml_formatter formatter{node, flags};
    std::ostringstream os;
    os << formatter;
    return os.str();
}

Json item_to_json(const ::toml::node& n) {
    if (const auto* t = n.as_table()) {
        Json out = Json::object();
        for (auto& [k, v] : members(*t, nullptr)) out[k] = item_to_json(*v);
        return out;
    }
    if (const auto* a = n.as_array()) {
        Json out = Json::array();
        for (const auto& e : *a) out.push_back(item_to_json(e));
        return out;
    }
    if (const auto* s = n.as_string()) return s->get();
    if (const auto* i = n.as_integer()) return i->get();
    if (const auto* f = n.as_floating_point()) {
        double d = f->get();
        if (!std::isfinite(d)) return nullptr;
        return d;
    }
    if (const auto* b = n.as_boolean()) return b->get();
    if (const auto* d = n.as_date()) return printed(d->get());
    if (const auto* t = n.as_time()) return printed(t->get());
    if (const auto* dt = n.as_date_time()) return printed(dt->get());
    return nullptr;
}

void push(::toml::array& a, const Json& v);

// A JSON value as TOML: null members are left out, objects become inline tables.
void put(::toml::table& t, const std::string& k, const Json& v) {
    if (v.is_null()) return;
    if (v.is_boolean()) {
        t.insert_or_assign(k, v.get<bool>());
    } else if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
        t.insert_or_assign(k, v.get<double>());
    } else if (v.is_number_integer()) {
        t.insert_or_assign(k, v.get<std::int64_t>());
    } else if (v.is_number()) {
        t.insert_or_assign(k, v.get<double>());
    } else if (v.is_string()) {
        t.insert_or_assign(k, v.get<std::string>());
    } else if (v.is_array()) {
        ::toml::array a;
        for (const Json& e : v) push(a, e);
        t.insert_or_assign(k, std::move(a));
    } else {
        ::toml::table sub;
        for (auto it = v.begin(); it != v.end(); ++it) put(sub, it.key(), it.value());
        sub.is_inline(true);
        t.insert_or_assign(k, std::move(sub));
    }
}

void push(::toml::array& a, const Json& v) {
    if (v.is_null()) return;
    ::toml::table holder;
    put(holder, "v", v);
    if (auto* node = holder.get("v")) {
        node->visit([&](auto&& n) { a.push_back(std::move(n)); });
    }
}

// A value or inline table as one line of TOML; members of tables in `hint`'s order, else the file's.
std::string render(const ::toml::node& n, const Json* hint) {
    if (const auto* t = n.as_table()) {
        auto list = members(*t, hint);
        if (list.empty()) return "{}";
        std::string out = "{ ";
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json* sub = hint != nullptr && hint->is_object() && hint->contains(list[i].first) ? &(*hint)[list[i].first]
                                                                                                  : nullptr;
            out += (i ? ", " : "") + key_text(list[i].first) + " = " + render(*list[i].second, sub);
        }
        return out + " }";
    }
    if (const auto* a = n.as_array()) {
        std::string out = "[";
        for (std::size_t i = 0; i < a->size(); ++i) {
            const Json* sub = hint != nullptr && hint->is_array() && i < hint->size() ? &(*hint)[i] : nullptr;
            out += (i ? ", " : "") + render(*a->get(i), sub);
        }
        return out + "]";
    }
    return formatted(n, ::toml::format_flags::allow_unicode_strings);
}

// A table printed as sections, members in the order of the file (new ones last), so that a
// document written whole reads like the one it came from, apart from comments and spacing.
bool is_section(const ::toml::node& n) {
    if (const auto* t = n.as_table()) return !t->is_inline();
    if (const auto* a = n.as_array()) {
        if (a->empty() || !a->is_array_of_tables()) return false;
        for (const auto& e : *a)
            if (e.as_table()->is_inline()) return false;
        return true;
    }
    return false;
}

void print_table(std::string& out, const ::toml::table& t, std::vector<std::string>& path, bool array_element,
                 const std::string& nl) {
    auto list = members(t, nullptr);
    std::string body;
    bool has_sections = false;
    for (auto& [k, v] : list) {
        if (is_section(*v)) {
            has_sections = true;
            continue;
        }
        body += key_text(k) + " = " + render(*v, nullptr) + nl;
    }
    // A table that only holds other tables needs no header of its own.
    if (!path.empty() && (array_element || !body.empty() || !has_sections)) {
        if (!out.empty()) out += nl;
        out += (array_element ? "[[" : "[") + path_text(path) + (array_element ? "]]" : "]") + nl;
    }
    out += body;
    for (auto& [k, v] : list) {
        if (!is_section(*v)) continue;
        path.push_back(k);
        if (const auto* sub = v->as_table()) {
            print_table(out, *sub, path, false, nl);
        } else {
            for (const auto& e : *v->as_array()) print_table(out, *e.as_table(), path, true, nl);
        }
        path.pop_back();
    }
}

std::string print_document(const ::toml::table& root, const std::string& nl) {
    std::string out;
    std::vector<std::string> path;
    print_table(out, root, path, false, nl);
    return out;
}

bool starts_with(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
    return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

const ::toml::node* at(const ::toml::table& root, const std::vector<std::string>& path) {
    const ::toml::node* n = &root;
    for (const std::string& k : path) {
        const auto* t = n->as_table();
        if (t == nullptr || (n = t->get(k)) == nullptr) return nullptr;
    }
    return n;
}

struct Splice {
    std::size_t begin, end;
    std::string with;
};

std::string apply(std::string_view text, std::vector<Splice> splices) {
    std::sort(splices.begin(), splices.end(),
              [](const Splice& a, const Splice& b) { return a.begin != b.begin ? a.begin < b.begin : a.end < b.end; });
    std::string out;
    std::size_t pos = 0;
    for (const Splice& s : splices) {
        if (s.begin < pos) return {};
        out.append(text.substr(pos, s.begin - pos));
        out += s.with;
        pos = s.end;
    }
    out.append(text.substr(pos));
    return out;
}

bool blank_line(std::string_view line) { return line.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// A removed section takes the blank line before it along when a blank line or the end of the text
// follows it, so that an added and then removed section leaves the text as it was.
std::size_t blank_line_before(std::string_view text, std::size_t begin, std::size_t end) {
    if (begin == 0 || text[begin - 1] != '\n') return begin;
    std::size_t prev = text.rfind('\n', begin >= 2 ? begin - 2 : 0);
    prev = (prev == std::string_view::npos || begin < 2) ? 0 : prev + 1;
    if (!blank_line(text.substr(prev, begin - prev))) return begin;
    std::size_t next_end = text.find('\n', end);
    std::string_view next = text.substr(end, next_end == std::string_view::npos ? std::string_view::npos : next_end - end);
    return (end >= text.size() || blank_line(next)) ? prev : begin;
}

// The entry `full` cut from, replaced in or added to the inline table written as the value of `s`,
// every other member keeping its bytes.
std::optional<std::string> inline_splice(std::string_view text, const Statement& s, const std::vector<std::string>& full,
                                         const Json* entry, const ::toml::table& target) {
    auto list = inline_members(text, s.value_begin);
    if (!list) return std::nullopt;
    const std::string& name = full.back();
    std::size_t found = list->size();
    for (std::size_t i = 0; i < list->size(); ++i) {
        const auto& key = (*list)[i].key;
        if (key.front() != name) continue;
        if (key.size() != 1) return std::nullopt;  // written as dotted keys: beyond a one-member edit
        found = i;
    }
    std::string rendered;
    if (entry != nullptr) {
        const ::toml::node* node = at(target, full);
        if (node == nullptr) return std::nullopt;
        rendered = render(*node, entry);
    }
    const auto& m = *list;
    if (entry != nullptr && found < m.size()) return apply(text, {{m[found].value_begin, m[found].value_end, rendered}});
    if (entry != nullptr && m.empty())
        return apply(text, {{s.value_begin, s.value_end, "{ " + key_text(name) + " = " + rendered + " }"}});
    if (entry != nullptr) return apply(text, {{m.back().value_end, m.back().value_end, ", " + key_text(name) + " = " + rendered}});
    if (found == m.size()) return std::nullopt;
    if (m.size() == 1) return apply(text, {{s.value_begin, s.value_end, "{}"}});
    if (found + 1 < m.size()) return apply(text, {{m[found].begin, m[found + 1].begin, ""}});
    return apply(text, {{m[found - 1].value_end, m[found].value_end, ""}});
}

// The new text for the edited document `target`, the entry under `container` › `name` being
// replaced by `entry` (or removed when entry is none); none when the text is beyond the scanner.
std::optional<std::string> splice(std::string_view text, const std::vector<std::string>& container,
                                  std::string_view name, const Json* entry, const ::toml::table& target) {
    auto statements = scan(text);
    if (!statements) return std::nullopt;
    const auto& st = *statements;
    std::string nl(newline_of(text));
    std::vector<std::string> full = container;
    full.emplace_back(name);

    // The container written as an inline table: only the entry's member changes, when the scanner
    // can place it; otherwise that one value is written anew.
    for (const Statement& s : st) {
        if (s.kind == Statement::Kind::key_value && s.path == container) {
            if (auto out = inline_splice(text, s, full, entry, target)) return out;
        }
        if (s.kind == Statement::Kind::key_value && starts_with(container, s.path)) {
            const ::toml::node* node = at(target, s.path);
            if (node == nullptr) return std::nullopt;
            const Json* hint = nullptr;
            Json wrapped;
            if (entry != nullptr) {
                // Nest the entry under the keys between this value and the entry, so its order holds.
                wrapped = *entry;
                for (std::size_t i = full.size(); i > s.path.size(); --i) {
                    Json outer = Json::object();
                    outer[full[i - 1]] = std::move(wrapped);
                    wrapped = std::move(outer);
                }
                hint = &wrapped;
            }
            return apply(text, {{s.value_begin, s.value_end, render(*node, hint)}});
        }
    }

    std::vector<Splice> splices;
    std::size_t first_removed = std::string::npos;  // index of the splice of the entry's own section
    std::size_t last_end = std::string::npos;
    bool in_removed = false;
    for (std::size_t i = 0; i < st.size(); ++i) {
        const Statement& s = st[i];
        if (s.kind == Statement::Kind::key_value) {
            if (!in_removed && starts_with(s.path, full)) splices.push_back({s.begin, s.end, ""});
            continue;
        }
        // A section runs to its last key/value line; comments after that belong to what follows.
        std::size_t section_end = s.end;
        for (std::size_t j = i + 1; j < st.size() && st[j].kind == Statement::Kind::key_value; ++j) section_end = st[j].end;
        in_removed = starts_with(s.path, full);
        if (in_removed && first_removed == std::string::npos && entry != nullptr) {
            // The entry's own section is replaced where it stands, blank lines around it untouched.
            first_removed = splices.size();
            splices.push_back({s.begin, section_end, ""});
        } else if (in_removed) {
            splices.push_back({blank_line_before(text, s.begin, section_end), section_end, ""});
        } else if (starts_with(s.path, container)) {
            last_end = section_end;
        }
    }
    if (entry != nullptr) {
        const ::toml::node* table = at(target, full);
        if (table == nullptr || table->as_table() == nullptr) return std::nullopt;
        std::string section = "[" + path_text(full) + "]" + nl;
        for (auto it = entry->begin(); it != entry->end(); ++it) {
            const ::toml::node* value = table->as_table()->get(it.key());
            if (value != nullptr) section += key_text(it.key()) + " = " + render(*value, &it.value()) + nl;
        }
        if (first_removed != std::string::npos) {
            splices[first_removed].with = section;
        } else {
            std::size_t at_pos = last_end != std::string::npos ? last_end : text.size();
            std::string lead;
            if (at_pos > 0 && text[at_pos - 1] != '\n') lead += nl;
            if (at_pos > 0) lead += nl;
            splices.push_back({at_pos, at_pos, lead + section});
        }
    }
    std::string out = apply(text, std::move(splices));
    if (out.empty() && !text.empty() && entry != nullptr) return std::nullopt;
    return out;
}

// The spliced text when it reads back as the intended document; otherwise the document printed
// whole, which keeps the content though not the comments.
// Tables left empty compare as absent: a table that only held the entry disappears with it.
Json pruned(Json v) {
    if (!v.is_object()) return v;
    Json out = Json::object();
    for (auto it = v.begin(); it != v.end(); ++it) {
        Json child = pruned(it.value());
        if (!(child.is_object() && child.empty())) out[it.key()] = std::move(child);
    }
    return out;
}

Outcome checked(std::string_view text, const std::optional<std::string>& spliced, const ::toml::table& target) {
    Json expected = pruned(item_to_json(target));
    if (spliced) {
        auto back = read(*spliced);
        if (back && same_value(pruned(item_to_json(*back)), expected)) return NewText{*spliced};
    }
    std::string whole = print_document(target, std::string(newline_of(text)));
    auto back = read(whole);
    if (!back || !same_value(pruned(item_to_json(*back)), expected)) return EditError{unexpected()};
    return NewText{std::move(whole)};
}

}  // namespace

framework::Result<Json> parse_value(std::string_view text) {
    auto doc = read(text);
    if (!doc) return framework::fail(std::string(corrupt_text));
    return item_to_json(*doc);
}

Outcome upsert(std::string_view text, const std::vector<std::string>& key_path, std::string_view name,
               const Json& entry) {
    auto doc = read(text);
    if (!doc) return EditError{std::string(corrupt_text)};
    // Edited in place: a copy of a node would lose its place in the file, and with it the order
    // in which the untouched members are written back.
    ::toml::table& target = *doc;
    ::toml::table* container = &target;
    for (const std::string& key : key_path) {
        ::toml::node* child = container->get(key);
        if (child == nullptr) {
            ::toml::table fresh;
            fresh.is_inline(container->is_inline());
            child = &container->insert(key, std::move(fresh)).first->second;
        }
        container = child->as_table();
        if (container == nullptr) return EditError{unexpected()};
    }
    if (const ::toml::node* current = container->get(name); current != nullptr && same_value(item_to_json(*current), entry))
        return Unchanged{};
    ::toml::table fresh;
    for (auto it = entry.begin(); it != entry.end(); ++it) put(fresh, it.key(), it.value());
    fresh.is_inline(container->is_inline());
    container->insert_or_assign(std::string(name), std::move(fresh));
    return checked(text, splice(text, key_path, name, &entry, target), target);
}

Outcome remove(std::string_view text, const std::vector<std::string>& key_path, std::string_view name) {
    auto doc = read(text);
    if (!doc) return EditError{std::string(corrupt_text)};
    ::toml::table& target = *doc;
    ::toml::table* container = &target;
    for (const std::string& key : key_path) {
        ::toml::node* child = container->get(key);
        if (child == nullptr) return Unchanged{};
        container = child->as_table();
        if (container == nullptr) return EditError{unexpected()};
    }
    if (container->erase(name) == 0) return Unchanged{};
    return checked(text, splice(text, key_path, name, nullptr, target), target);
}

}  // namespace mcp::agents::toml
