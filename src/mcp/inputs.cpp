/*
 * Splits the web UI's tool descriptors into a public list and per-tool notes, and later checks a
 * call's arguments against those notes. split keeps each named tool's schema and pattern messages;
 * problems then starts check with that schema and an empty path. check walks schema and value
 * together, calling itself for alternatives, items and properties, and records failures through
 * note in a map the caller owns. invalid_input turns a filled map into a failed tool result.
 */
#include "mcp/inputs.hpp"

#include <cmath>
#include <re2/re2.h>

#include "mcp/text.hpp"

namespace mcp::inputs {
namespace {

using framework::Json;

// Fills only the first {} in the format, so a value that itself contains {} goes in as it is. A
// format without a placeholder comes back unchanged.
std::string with_value(std::string_view format, const std::string& value) {
    std::string out(format);
    if (auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, value);
    return out;
}

// Tests one JSON Schema type name. An unknown name fits every value, so such a type in a schema
// rejects nothing.
bool fits_type(const std::string& name, const Json& v) {
    if (name == "null") return v.is_null();
    if (name == "boolean") return v.is_boolean();
    if (name == "integer") {
        if (!v.is_number()) return false;
        double d = v.get<double>();
        // A whole number counts however it was written: 2.0 equals its truncation and fits, 2.5
        // does not. Infinity also equals its own truncation, so isfinite has to rule it out.
        return std::isfinite(d) && std::trunc(d) == d;
    }
    if (name == "number") return v.is_number();
    if (name == "string") return v.is_string();
    if (name == "array") return v.is_array();
    if (name == "object") return v.is_object();
    return true;
}

std::string type_message(const std::string& name) {
    if (name == "string") return "Metin olmalı.";
    if (name == "number") return "Sayı olmalı.";
    if (name == "integer") return "Tam sayı olmalı.";
    if (name == "boolean") return "true ya da false olmalı.";
    if (name == "array") return "Liste olmalı.";
    if (name == "object") return "Nesne olmalı.";
    return "Beklenen türde değil.";
}

// Numbers meet by value (1 equals 1.0); everything else by JSON equality.
bool same(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    return a == b;
}

// Only a JSON integer counts as a length or count bound; 2.0 or -1 leave the keyword unused.
std::optional<std::uint64_t> count_bound(const Json& schema, const char* key) {
    auto it = schema.find(key);
    if (it == schema.end() || !it->is_number_unsigned()) return std::nullopt;
    return it->get<std::uint64_t>();
}

// RE2 runs in time linear in the input, so an agent's long string cannot stall the server on a
// pathological pattern; a pattern RE2 cannot read is skipped like any pattern that fails to compile.
bool pattern_matches(const std::string& pattern, const std::string& value, bool& compiled) {
    RE2::Options options;
    options.set_log_errors(false);
    RE2 re(pattern, options);
    compiled = re.ok();
    if (!compiled) return true;
    // PartialMatch is unanchored: the pattern 12 matches a1234, and a pattern needs ^ and $ to
    // constrain the whole value.
    return RE2::PartialMatch(value, re);
}

// Tries the bounds in table order and stops at the first one broken. With minimum 1 and
// exclusiveMaximum 10, the value 10 passes the first, then fails because 10 >= 10 and gets "10
// değerinden küçük olmalı."
void check_number(const Json& schema, const Json& value, const Path& path, Problems& problems) {
    double v = value.get<double>();
    struct Bound { const char* key; const char* message; bool (*fails)(double, double); };
    static const Bound bounds[] = {
        {"minimum", "{} ya da daha büyük olmalı.", [](double v, double b) { return v < b; }},
        {"exclusiveMinimum", "{} değerinden büyük olmalı.", [](double v, double b) { return v <= b; }},
        {"maximum", "{} ya da daha küçük olmalı.", [](double v, double b) { return v > b; }},
        {"exclusiveMaximum", "{} değerinden küçük olmalı.", [](double v, double b) { return v >= b; }},
    };
    for (const auto& bound : bounds) {
        auto it = schema.find(bound.key);
        if (it == schema.end() || !it->is_number()) continue;
        if (bound.fails(v, it->get<double>())) {
            note(problems, path, with_value(bound.message, number_text(*it)));
            return;
        }
    }
}

void check_string(const Json& schema, const Json& value, const Path& path,
                  const std::map<std::string, std::string>& patterns, Problems& problems) {
    const auto& s = value.get_ref<const std::string&>();
    // Length bounds are compared with the scalar count, not with s.size(), which counts bytes: a
    // letter such as ş takes two bytes in UTF-8. At most one problem is noted, with length tried
    // before pattern.
    auto n = text::scalar_count(s);
    if (auto min = count_bound(schema, "minLength"); min && n < *min) {
        // A minLength of 1 fails only on an empty string, so it has its own wording; 3 gives "En
        // az 3 karakter olmalı."
        note(problems, path, *min == 1 ? "Boş olamaz." : with_value("En az {} karakter olmalı.", std::to_string(*min)));
        return;
    }
    if (auto max = count_bound(schema, "maxLength"); max && n > *max) {
        note(problems, path, with_value("En çok {} karakter olabilir.", std::to_string(*max)));
        return;
    }
    if (auto it = schema.find("pattern"); it != schema.end() && it->is_string()) {
        const auto& pattern = it->get_ref<const std::string&>();
        bool compiled = false;
        if (!pattern_matches(pattern, s, compiled) && compiled) {
            // The lookup uses the exact pattern text, which is how split stored the messages; a
            // pattern without an entry gets the general wording.
            auto message = patterns.find(pattern);
            note(problems, path, message != patterns.end() ? message->second : "Beklenen biçimde değil.");
        }
    }
}

}  // namespace

std::string number_text(const Json& number) { return framework::dump(number); }

std::string choices_text(const Json& values) {
    std::string out;
    bool first = true;
    for (const auto& v : values) {
        if (!first) out += ", ";
        first = false;
        out += v.is_string() ? v.get<std::string>() : framework::dump(v);
    }
    return out;
}

// The segments lines, 0 and price give the key lines.0.price.
void note(Problems& problems, const Path& path, const std::string& message) {
    std::string key;
    if (path.empty()) key = "(girdi)";
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i) key += '.';
        key += path[i];
    }
    // emplace leaves an existing entry alone, so the first message recorded for a path is the one
    // kept.
    problems.emplace(std::move(key), message);
}

Split split(const Json& tools) {
    // Input that is not an array is passed through as the list, with no notes.
    if (!tools.is_array()) return {tools, {}};
    Split out{Json::array(), {}};
    for (const auto& entry : tools) {
        Json listed = entry;
        Json extension;
        if (listed.is_object()) {
            // The freed place takes the object's last member: the web UI puts the extension last,
            // so there every other member keeps its place.
            auto it = listed.find("x-korvane");
            if (it != listed.end()) {
                extension = *it;
                std::vector<std::pair<std::string, Json>> members;
                std::size_t freed = 0;
                for (auto m = listed.begin(); m != listed.end(); ++m) {
                    if (m.key() == "x-korvane") freed = members.size();
                    members.emplace_back(m.key(), m.value());
                }
                // For name, x-korvane, inputSchema, annotations the freed index is 1, so
                // annotations moves there and the result is name, annotations, inputSchema. When
                // the extension is already last, the test prevents moving an element onto itself
                // and pop_back alone removes it.
                if (freed + 1 != members.size()) members[freed] = std::move(members.back());
                members.pop_back();
                listed = Json::object();
                for (auto& [key, member] : members) listed[key] = std::move(member);
            }
        }
        // Notes are read from the untouched entry, not from the edited copy. An entry without a
        // string name gets no notes but still reaches the public list.
        if (entry.is_object()) {
            auto name = entry.find("name");
            if (name != entry.end() && name->is_string()) {
                ToolNotes notes;
                if (extension.is_object()) {
                    auto p = extension.find("patterns");
                    if (p != extension.end() && p->is_object())
                        for (const auto& [source, message] : p->items())
                            if (message.is_string()) notes.patterns[source] = message.get<std::string>();
                    auto c = extension.find("check");
                    if (c != extension.end() && c->is_string()) notes.check = c->get<std::string>();
                }
                auto a = entry.find("annotations");
                if (a != entry.end() && a->is_object()) {
                    auto r = a->find("readOnlyHint");
                    if (r != a->end() && r->is_boolean()) notes.read_only = r->get<bool>();
                }
                auto s = entry.find("inputSchema");
                notes.schema = s != entry.end() ? *s : Json(nullptr);
                // If two descriptors share a name, the later one's notes replace the earlier
                // one's, though both stay in the list.
                out.notes.insert_or_assign(name->get<std::string>(), std::move(notes));
            }
        }
        out.listed.push_back(std::move(listed));
    }
    return out;
}

// Returns whether value fits schema and notes what does not. An anyOf array decides alone and its
// sibling keywords are not read. Otherwise type, const and enum each end the check on failure, and
// a value that passes them goes on to the keywords of its own kind. Each push onto path is matched
// by a pop, so path is the same on return as on entry; the keys in problems depend on that.
bool check(const Json& schema, const Json& value, Path& path, const std::map<std::string, std::string>& patterns,
           Problems& problems) {
    if (!schema.is_object()) return true;
    if (auto any = schema.find("anyOf"); any != schema.end() && any->is_array()) {
        if (any->empty()) return false;
        for (const auto& alternative : *any) {
            // Each attempt writes to its own scratch map, so messages from failed alternatives do
            // not reach the caller when a later one fits.
            Problems scratch;
            if (check(alternative, value, path, patterns, scratch)) return true;
        }
        // The alternative of the value's own type says what is wrong with it (a number below the minimum
        // of a text-or-number); without one, the first that is not null says what is expected.
        const Json* chosen = nullptr;
        const Json* first_not_null = nullptr;
        for (const auto& alternative : *any) {
            auto t = alternative.is_object() ? alternative.find("type") : alternative.end();
            bool typed = alternative.is_object() && t != alternative.end() && t->is_string();
            if (typed && *t == "null") continue;
            if (!first_not_null) first_not_null = &alternative;
            if (!chosen && typed && fits_type(t->get<std::string>(), value)) chosen = &alternative;
        }
        // Reached when each alternative is typed null. The list is not empty here, so front exists
        // and chosen cannot stay a null pointer.
        if (!first_not_null) first_not_null = &any->front();
        if (!chosen) chosen = first_not_null;
        check(*chosen, value, path, patterns, problems);
        return false;
    }
    if (auto type = schema.find("type"); type != schema.end()) {
        std::vector<std::string> names;
        if (type->is_string()) names.push_back(type->get<std::string>());
        else if (type->is_array())
            for (const auto& n : *type)
                if (n.is_string()) names.push_back(n.get<std::string>());
        if (!names.empty()) {
            bool fits = false;
            for (const auto& n : names) fits = fits || fits_type(n, value);
            if (!fits) {
                // A nullable type reports its other half: for null and string, the value 5 gives
                // "Metin olmalı." If null is the only name, the general message is used.
                std::string reported = names.front();
                for (const auto& n : names)
                    if (n != "null") {
                        reported = n;
                        break;
                    }
                note(problems, path, type_message(reported));
                return false;
            }
        }
    }
    if (auto c = schema.find("const"); c != schema.end() && !same(*c, value)) {
        note(problems, path, with_value("Şunlardan biri olmalı: {}.", choices_text(Json::array({*c}))));
        return false;
    }
    if (auto e = schema.find("enum"); e != schema.end() && e->is_array()) {
        bool found = false;
        // A value of a fixed list is recognised however an agent spells it ("satis" for SATIS,
        // "1-yıl" for 1-yil), as the web check folds it; the web side then uses the listed form.
        for (const auto& member : *e)
            found = found || same(member, value) ||
                    (member.is_string() && value.is_string() &&
                     text::fold_turkish(member.get_ref<const std::string&>()) ==
                         text::fold_turkish(value.get_ref<const std::string&>()));
        if (!found) {
            note(problems, path, with_value("Şunlardan biri olmalı: {}.", choices_text(*e)));
            return false;
        }
    }
    auto before = problems.size();
    if (value.is_number()) {
        check_number(schema, value, path, problems);
    } else if (value.is_string()) {
        check_string(schema, value, path, patterns, problems);
    } else if (value.is_array()) {
        auto k = value.size();
        // The three branches exclude each other: an array of the wrong length gets one message
        // about its count, and its items are not checked.
        if (auto min = count_bound(schema, "minItems"); min && k < *min) {
            note(problems, path, with_value("En az {} öğe olmalı.", std::to_string(*min)));
        } else if (auto max = count_bound(schema, "maxItems"); max && k > *max) {
            note(problems, path, with_value("En çok {} öğe olabilir.", std::to_string(*max)));
        } else if (auto items = schema.find("items"); items != schema.end()) {
            for (std::size_t i = 0; i < k; ++i) {
                path.push_back(std::to_string(i));
                check(*items, value[i], path, patterns, problems);
                path.pop_back();
            }
        }
    } else if (value.is_object()) {
        // A missing field is noted under its own path, not the object's. A member holding null
        // counts as present here and is left to its property's schema.
        if (auto required = schema.find("required"); required != schema.end() && required->is_array()) {
            for (const auto& name : *required) {
                if (!name.is_string() || value.contains(name.get_ref<const std::string&>())) continue;
                path.push_back(name.get<std::string>());
                note(problems, path, "Bu alan gerekli.");
                path.pop_back();
            }
        }
        if (auto properties = schema.find("properties"); properties != schema.end() && properties->is_object()) {
            // This runs even after required fields were found missing, so one pass can report
            // missing and wrong fields together. Members the schema does not name are not looked
            // at.
            for (const auto& [name, property] : properties->items()) {
                auto member = value.find(name);
                if (member == value.end()) continue;
                path.push_back(name);
                check(property, *member, path, patterns, problems);
                path.pop_back();
            }
        }
    }
    return problems.size() == before;
}

Problems problems(const ToolNotes& notes, const Json& arguments) {
    Problems found;
    Path path;
    check(notes.schema, arguments, path, notes.patterns, found);
    return found;
}

Json invalid_input(const Problems& problems) {
    Json fields = Json::object();
    // The map is sorted as text, so fields are added in key order: lines.10.price comes before
    // lines.2.price.
    for (const auto& [key, message] : problems) fields[key] = message;
    Json error = Json::object();
    error["message"] = "Girdi aracın şemasına uymuyor.";
    error["code"] = "invalid-input";
    error["fields"] = std::move(fields);
    return error_result(std::move(error));
}

// The error object is dumped to a string and carried as text, so a reader has to parse the text
// item's content as JSON again to reach the message and fields.
Json error_result(Json error) {
    Json wrapper = Json::object();
    wrapper["error"] = std::move(error);
    Json item = Json::object();
    item["type"] = "text";
    item["text"] = framework::dump(wrapper);
    Json result = Json::object();
    result["content"] = Json::array({std::move(item)});
    result["isError"] = true;
    return result;
}

}  // namespace mcp::inputs
