// Fuzz target for the three configuration editors. Built once per format (KORVANE_FUZZ_FORMAT 0 =
// JSONC, 1 = TOML, 2 = YAML). Beyond "no crash" it checks what the editors promise: an edit that
// gives a new text gives one that reads back with the entry present (or absent after a remove).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mcp/agents/catalog.hpp"
#include "mcp/agents/json.hpp"
#include "mcp/agents/jsonc_tree.hpp"
#include "mcp/agents/toml.hpp"
#include "mcp/agents/yaml.hpp"

namespace agents = mcp::agents;

namespace {

const std::vector<std::string> key_path{KORVANE_FUZZ_FORMAT == 2 ? "extensions" : KORVANE_FUZZ_FORMAT == 1 ? "mcp_servers" : "mcpServers"};

framework::Result<agents::Json> parse(const std::string& text) {
    if (KORVANE_FUZZ_FORMAT == 0) return agents::json::parse_value(text);
    if (KORVANE_FUZZ_FORMAT == 1) return agents::toml::parse_value(text);
    return agents::yaml::parse_value(text);
}

agents::Outcome upsert(const std::string& text, const agents::Json& entry, bool strict) {
    if (KORVANE_FUZZ_FORMAT == 0) return agents::json::upsert(text, key_path, "korvane", entry, strict);
    if (KORVANE_FUZZ_FORMAT == 1) return agents::toml::upsert(text, key_path, "korvane", entry);
    return agents::yaml::upsert(text, key_path[0], "korvane", entry);
}

agents::Outcome remove(const std::string& text, bool strict) {
    if (KORVANE_FUZZ_FORMAT == 0) return agents::json::remove(text, key_path, "korvane", strict);
    if (KORVANE_FUZZ_FORMAT == 1) return agents::toml::remove(text, key_path, "korvane");
    return agents::yaml::remove(text, key_path[0], "korvane");
}

const agents::Json* entry_in(const agents::Json& doc) {
    auto section = doc.find(key_path[0]);
    if (section == doc.end() || !section->is_object()) return nullptr;
    auto entry = section->find("korvane");
    return entry == section->end() ? nullptr : &*entry;
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!agents::valid_utf8(text)) return 0;  // the registrar never hands other bytes to an editor
    bool strict = size > 0 && (data[0] & 1);
    if (KORVANE_FUZZ_FORMAT == 0) {
        auto doc = agents::json::parse(text, false);
        if (doc) check(doc->text == text);
    }
    // A document JSON cannot hold (a number past a double's range) may still be edited; only a
    // readable one must read back.
    bool readable = parse(text).ok();
    agents::Json entry = KORVANE_FUZZ_FORMAT == 2 ? agents::table::goose("/opt/k\"\n#x/korvane-mcp")
                                                  : agents::table::standard("/opt/k\"\n#x/korvane-mcp");
    agents::Outcome added = upsert(text, entry, strict);
    if (auto* next = std::get_if<agents::NewText>(&added)) {
        auto back = parse(next->text);
        check(back.ok() || !readable);
        if (!back.ok()) return 0;
        const agents::Json* ours = entry_in(*back);
        check(ours != nullptr && agents::same_value(*ours, entry));
        agents::Outcome again = upsert(next->text, entry, strict);
        check(std::holds_alternative<agents::Unchanged>(again));
    }
    agents::Outcome removed = remove(text, strict);
    if (auto* next = std::get_if<agents::NewText>(&removed)) {
        auto back = parse(next->text);
        check(back.ok() || !readable);
        if (back.ok()) check(entry_in(*back) == nullptr);
    }
    return 0;
}
