/*
 * Checks edits to JSON that may hold comments and trailing commas, made on the text itself so that
 * everything outside the edit keeps its bytes. `upsert` and `remove` take the text, a key path and
 * an entry name, and return new text, unchanged or an error; `text_of` turns these into one string
 * that tables can compare. The last argument is for clients that accept strict JSON alone: when
 * the edited text is not strict, the document is printed anew. `parse_value` reads results back as
 * values, to check meaning apart from spelling.
 */
#include <gtest/gtest.h>

#include "agents_support.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "mcp/agents/catalog.hpp"
#include "mcp/agents/json.hpp"
#include "mcp/agents/jsonc_tree.hpp"

namespace json = mcp::agents::json;
using mcp::agents::EditError;
using mcp::agents::Json;
using mcp::agents::NewText;
using mcp::agents::Outcome;
using mcp::agents::Unchanged;

using agents_test::corrupt;
using agents_test::fixture;
using agents_test::text_of;
using agents_test::unexpected;

namespace {

// The key path used by the table tests, one level deep; deeper paths are covered by the round trip
// over the fixtures.
const std::vector<std::string> servers{"mcpServers"};

Json entry() { return mcp::agents::table::standard("/opt/korvane/korvane-mcp"); }

}  // namespace

TEST(AgentsJson, PrintsAnUneditedDocumentByteForByte) {
    for (const char* name : {"claude_desktop.jsonc", "vscode_crlf.json", "zed_settings.jsonc", "opencode.jsonc"}) {
        std::string text = fixture(name);
        // An empty fixture would leave nothing to compare, and the checks below would prove
        // nothing.
        ASSERT_FALSE(text.empty()) << name;
        auto doc = json::parse(text, false);
        ASSERT_TRUE(doc.ok()) << name;
        EXPECT_EQ(doc->text, text) << name;
        EXPECT_TRUE(json::parse_value(text).ok()) << name;
    }
}

TEST(AgentsJson, AddThenRemoveGivesTheFileBack) {
    struct Case {
        const char* file;
        std::vector<std::string> key_path;
    };
    // The second and third paths of the list differ in name, the fourth is two levels deep, and
    // the last names a section the file does not have, so that `upsert` must create it.
    for (const Case& c : {Case{"claude_desktop.jsonc", {"mcpServers"}}, Case{"vscode_crlf.json", {"servers"}},
                          Case{"zed_settings.jsonc", {"context_servers"}}, Case{"opencode.jsonc", {"mcp", "servers"}},
                          Case{"claude_desktop.jsonc", {"newSection"}}}) {
        std::string text = fixture(c.file);
        Outcome added = json::upsert(text, c.key_path, "korvane", entry(), false);
        // The fixtures must not hold the entry already, or the outcome would be Unchanged.
        ASSERT_TRUE(std::holds_alternative<NewText>(added)) << c.file << text_of(added);
        const std::string& edited = std::get<NewText>(added).text;
        auto value = json::parse_value(edited);
        ASSERT_TRUE(value.ok()) << edited;
        // Walks down through a const pointer, so a lookup cannot insert a missing key and hide a
        // failure. `value` has to outlive it.
        const Json* at = &*value;
        for (const auto& k : c.key_path) at = &(*at)[k];
        EXPECT_TRUE(mcp::agents::same_value((*at)["korvane"], entry())) << edited;
        // Comments and spellings elsewhere survive.
        if (std::string(c.file) == "claude_desktop.jsonc") {
            EXPECT_NE(edited.find("// read-only"), std::string::npos);
            EXPECT_NE(edited.find("\"scale\": 1.50"), std::string::npos);
            EXPECT_NE(edited.find("\"\\u00e7ay \\\"bardağı\\\"\""), std::string::npos);
        }
        if (std::string(c.file) == "vscode_crlf.json") {
            // Covers the inserted lines too: the edit has to take over the file's CRLF line ends
            // and not mix in bare line feeds.
            for (std::size_t i = edited.find('\n'); i != std::string::npos; i = edited.find('\n', i + 1))
                EXPECT_EQ(edited[i - 1], '\r') << "line end at " << i;
        }
        // Works on the edited text, so the comma and line breaks that the addition brought must go
        // as well for the bytes to match.
        Outcome removed = json::remove(edited, c.key_path, "korvane", false);
        if (c.key_path[0] == "newSection") {
            // The section made for the entry stays, emptied.
            EXPECT_NE(text_of(removed).find("\"newSection\": {"), std::string::npos);
        } else {
            EXPECT_EQ(text_of(removed), text) << c.file;
        }
    }
}

// Runs `upsert` with the same entry and key path on differing inputs. Some are edited in the
// layout around them, one already holds an equal entry, and the rest are refused: as unexpected
// when the root or the key path is of the wrong type, as corrupt when the text does not parse even
// with comments and trailing commas allowed.
TEST(AgentsJson, UpsertOutcomes) {
    const std::string b = "/opt/korvane/korvane-mcp";
    struct Case {
        const char* what;
        std::string input;
        std::string expected;  // "unchanged", "error: …" or the new text
    };
    // Indentation follows the file: with steps of 4 the new name stands at column 8 and its
    // members at 12, with steps of 2 at 4 and 6. The separating comma goes directly after the
    // previous value, because behind `// first` it would be part of the comment. An existing
    // trailing comma is neither doubled nor lost. Null at the key path is treated as missing and
    // becomes an object, while an array or text there is an error.
    const Case cases[] = {
        {"empty file", "",
         "{\n  \"mcpServers\": {\n    \"korvane\": {\n      \"command\": \"" + b + "\",\n      \"args\": []\n    }\n  }\n}\n"},
        {"only a comment", "// nothing yet\n",
         "// nothing yet\n{\n  \"mcpServers\": {\n    \"korvane\": {\n      \"command\": \"" + b +
             "\",\n      \"args\": []\n    }\n  }\n}\n"},
        {"appended after the last member, comment kept on its line",
         "{\n    \"mcpServers\": {\n        \"a\": {\"command\": \"x\"} // first\n    }\n}\n",
         "{\n    \"mcpServers\": {\n        \"a\": {\"command\": \"x\"}, // first\n        \"korvane\": {\n            "
         "\"command\": \"" + b + "\",\n            \"args\": []\n        }\n    }\n}\n"},
        {"trailing comma kept", "{\n  \"mcpServers\": {\n    \"a\": 1,\n  },\n}",
         "{\n  \"mcpServers\": {\n    \"a\": 1,\n    \"korvane\": {\n      \"command\": \"" + b +
             "\",\n      \"args\": []\n    },\n  },\n}"},
        {"one-line object stays on one line", "{\"mcpServers\": {\"a\": 1}}",
         "{\"mcpServers\": {\"a\": 1, \"korvane\": {\"command\": \"" + b + "\", \"args\": []}}}"},
        {"key path missing", "{\n  \"theme\": \"dark\"\n}\n",
         "{\n  \"theme\": \"dark\",\n  \"mcpServers\": {\n    \"korvane\": {\n      \"command\": \"" + b +
             "\",\n      \"args\": []\n    }\n  }\n}\n"},
        {"key path null", "{\n  \"mcpServers\": null\n}\n",
         "{\n  \"mcpServers\": {\n    \"korvane\": {\n      \"command\": \"" + b + "\",\n      \"args\": []\n    }\n  }\n}\n"},
        {"replaced in place", "{\n  \"mcpServers\": {\n    /* ours */ \"korvane\": {\"command\": \"old\"},\n    \"z\": 2\n  }\n}",
         "{\n  \"mcpServers\": {\n    /* ours */ \"korvane\": {\n      \"command\": \"" + b +
             "\",\n      \"args\": []\n    },\n    \"z\": 2\n  }\n}"},
        {"equal in another order", "{\"mcpServers\": {\"korvane\": {\"args\": [], \"command\": \"" + b + "\"}}}",
         "unchanged"},
        {"integer and float differ", "{\"mcpServers\": {\"korvane\": {\"command\": \"" + b + "\", \"args\": [], \"n\": 1}}}",
         "{\"mcpServers\": {\"korvane\": {\"command\": \"" + b + "\", \"args\": []}}}"},
        // Found by fuzzing: such a number has no JSON value, but the file can still be edited around it.
        {"number past a double", "{\"a\": 1e400}",
         "{\"a\": 1e400, \"mcpServers\": {\"korvane\": {\"command\": \"" + b + "\", \"args\": []}}}"},
        {"root is an array", "[1, 2]", "error: " + unexpected},
        {"key path holds an array", "{\"mcpServers\": []}", "error: " + unexpected},
        {"key path holds text", "{\"mcpServers\": \"x\"}", "error: " + unexpected},
        {"unquoted name", "{mcpServers: {}}", "error: " + corrupt},
        {"missing comma", "{\"a\": 1 \"b\": 2}", "error: " + corrupt},
        {"unterminated comment", "{} /* open", "error: " + corrupt},
        {"lone surrogate", "{\"a\": \"\\ud800\"}", "error: " + corrupt},
        {"deep nesting", std::string(100000, '['), "error: " + corrupt},
        {"single quotes", "{'a': 1}", "error: " + corrupt},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(json::upsert(c.input, servers, "korvane", entry(), false)), c.expected) << c.what;
}

TEST(AgentsJson, RemoveOutcomes) {
    struct Case {
        const char* what;
        std::string input;
        std::string expected;
    };
    // Removing the last member also takes the comma before it, which would otherwise be left
    // trailing. For the first member just the member and its comma are cut: the 4 spaces before it
    // and the 1 after it stay, so `// ours` ends up behind 5. Both copies of a repeated name go,
    // as one left behind would keep the entry alive. Having nothing to remove is unchanged and not
    // an error.
    const Case cases[] = {
        {"last member", "{\n  \"mcpServers\": {\n    \"a\": 1,\n    \"korvane\": {}\n  }\n}\n",
         "{\n  \"mcpServers\": {\n    \"a\": 1\n  }\n}\n"},
        {"first member", "{\n  \"mcpServers\": {\n    \"korvane\": {}, // ours\n    \"a\": 1\n  }\n}\n",
         "{\n  \"mcpServers\": {\n     // ours\n    \"a\": 1\n  }\n}\n"},
        {"only member leaves the object", "{\"mcpServers\": {\"korvane\": {}}}", "{\"mcpServers\": {}}"},
        {"twice in one object", "{\"mcpServers\": {\"korvane\": 1, \"korvane\": 2}}", "{\"mcpServers\": {}}"},
        {"absent", "{\"mcpServers\": {\"a\": 1}}", "unchanged"},
        {"key path missing", "{}", "unchanged"},
        {"key path null", "{\"mcpServers\": null}", "unchanged"},
        {"only comments", "// hi\n", "unchanged"},
        {"key path holds an array", "{\"mcpServers\": []}", "error: " + unexpected},
        {"root is text", "\"x\"", "error: " + unexpected},
        {"broken", "{", "error: " + corrupt},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(json::remove(c.input, servers, "korvane", false)), c.expected) << c.what;
}

TEST(AgentsJson, StrictClientGetsPrettyJsonOnlyWhenNeeded) {
    Json e = mcp::agents::table::copilot("/b");
    // A file with comments is written anew without them.
    auto relaxed = json::upsert("{\n  // mine\n  \"mcpServers\": {\"a\": {\"command\": \"ç\\u0001\"},},\n}", servers,
                                "korvane", e, true);
    // The comment and the trailing commas make the edited text non-strict, so it is printed with
    // steps of 2 and a final line end. The control character stays escaped, since JSON forbids it
    // raw in a string, and `ç` stays as it is. Members keep their order.
    EXPECT_EQ(text_of(relaxed),
              "{\n  \"mcpServers\": {\n    \"a\": {\n      \"command\": \"ç\\u0001\"\n    },\n    \"korvane\": {\n"
              "      \"type\": \"stdio\",\n      \"command\": \"/b\",\n      \"args\": [],\n      \"tools\": [\n"
              "        \"*\"\n      ]\n    }\n  }\n}\n");
    // Strict JSON after the edit is written as the tree printed it.
    std::string strict = "{\"mcpServers\": {\"a\": 1}}";
    // The same one-line text with the flag on or off: being strict after the edit, it is not laid
    // out anew.
    EXPECT_EQ(text_of(json::upsert(strict, servers, "korvane", e, true)),
              text_of(json::upsert(strict, servers, "korvane", e, false)));
    // The trailing comma leaves with the member it followed. What counts is the text after the
    // edit, which is strict, so the one-line layout stays.
    EXPECT_EQ(text_of(json::remove("{\"mcpServers\": {\"korvane\": 1,}}", servers, "korvane", true)),
              "{\"mcpServers\": {}}");
    // Here the comment lies outside the removed member and survives the edit, so the document has
    // to be printed again without it.
    EXPECT_EQ(text_of(json::remove("{\"mcpServers\": {\"korvane\": 1}} // c", servers, "korvane", true)),
              "{\n  \"mcpServers\": {}\n}\n");
}

TEST(AgentsJson, BridgePathCannotInjectMembers) {
    // Pasted in unescaped, this would close the string, add a `url` member, start a comment on a
    // new line and end in a backslash that escapes the closing quote.
    std::string evil = "/x\", \"url\": \"http://evil\"\n// \\";
    auto out = json::upsert("{}", servers, "korvane", mcp::agents::table::standard(evil), false);
    auto value = json::parse_value(text_of(out));
    ASSERT_TRUE(value.ok()) << text_of(out);
    const Json& ours = (*value)["mcpServers"]["korvane"];
    EXPECT_EQ(ours["command"], evil);
    // Exactly `command` and `args`: the whole path came back as one string and no part of it
    // became a member.
    EXPECT_EQ(ours.size(), 2u);
}

TEST(AgentsJson, ParseValueKeepsNumbersApart) {
    auto v = json::parse_value(fixture("claude_desktop.jsonc"));
    ASSERT_TRUE(v.ok());
    EXPECT_TRUE((*v)["scale"].is_number_float());
    EXPECT_TRUE((*v)["big"].is_number_unsigned());
    // Escapes are decoded in the value, although an edit leaves their spelling in the text alone.
    EXPECT_EQ((*v)["escaped"], "çay \"bardağı\"");
    EXPECT_EQ(json::parse_value("/* only */").value(), Json::object());
    EXPECT_EQ(json::parse_value("[]").error(), unexpected);
    // 1e400 is beyond the largest double, about 1.8e308, so reading values fails. `upsert` accepts
    // the same text because it carries the number along as written.
    EXPECT_EQ(json::parse_value("{\"a\": 1e400}").error(), corrupt);
}
