/*
 * Feeds TOML text to `upsert` and `remove` and checks what comes back, mostly byte for byte, so a
 * change in spacing, quoting or member order fails just as a wrong value does. `text_of` folds the
 * three outcomes (new text, error, nothing to do) into one string, which lets a table of cases
 * hold them side by side. Results are often passed on: the text from an upsert goes into the next
 * upsert or into a remove, which must lead back to the starting text. `parse_value` and Python's
 * `tomllib` then judge the meaning of the result apart from its layout.
 */
#include <gtest/gtest.h>

#include "agents_support.hpp"

#include <fstream>
#include <sstream>

#include "mcp/agents/catalog.hpp"
#include "mcp/agents/toml.hpp"

namespace toml = mcp::agents::toml;
using mcp::agents::EditError;
using mcp::agents::Json;
using mcp::agents::NewText;
using mcp::agents::Outcome;

using agents_test::corrupt;
using agents_test::fixture;
using agents_test::text_of;
using agents_test::unexpected;

namespace {

// Path of keys from the root to the container; the entry's own key is passed separately.
const std::vector<std::string> servers{"mcp_servers"};

// The expected texts spell this entry as `command` followed by an empty `args`, so the member
// order that `table::standard` gives is part of what the byte comparisons check.
Json entry(const std::string& bridge = "/opt/korvane/korvane-mcp") { return mcp::agents::table::standard(bridge); }

// Expects bare `\n` line ends: a line already ending in `\r\n` would come out as `\r\r\n`.
std::string crlf(std::string text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

}  // namespace

TEST(AgentsToml, AddThenRemoveLeavesEveryOtherByte) {
    // The same edit runs with both kinds of line end, as the inserted lines must take over the one
    // the file uses.
    for (std::string text : {fixture("codex.toml"), crlf(fixture("codex.toml"))}) {
        ASSERT_TRUE(toml::parse_value(text).ok());
        std::string added = text_of(toml::upsert(text, servers, "korvane", entry()));
        // The new section follows the other server, the rest of the file stays as it was.
        std::string nl = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        // The leading line end is the blank line that separates the new header from the server
        // before it.
        std::string section = nl + "[mcp_servers.korvane]" + nl + "command = \"/opt/korvane/korvane-mcp\"" + nl +
                              "args = []" + nl;
        // Offset just past the `docs` server's last line, its line end included. The fixture must
        // contain this exact `env` line, since the insertion point is computed from it.
        std::size_t docs_end = text.find("env = { TOKEN = \"abc\" }") + std::string("env = { TOKEN = \"abc\" }").size() + nl.size();
        EXPECT_EQ(added, text.substr(0, docs_end) + section + text.substr(docs_end));
        auto value = toml::parse_value(added);
        ASSERT_TRUE(value.ok());
        EXPECT_TRUE(mcp::agents::same_value((*value)["mcp_servers"]["korvane"], entry()));
        // The blank line added before the header has to go too, otherwise the text would come back
        // one line end longer.
        EXPECT_EQ(text_of(toml::remove(added, servers, "korvane")), text);
    }
}

TEST(AgentsToml, UpsertOutcomes) {
    const std::string b = "/opt/korvane/korvane-mcp";
    struct Case {
        const char* what;
        std::string input;
        std::string expected;
    };
    // The rows cover where a new section lands, which form it takes and when nothing is written.
    // For example, `model = "x"` without a final line end first gets one, then a blank line, then
    // the header. An inline container gets an inline member instead of a section, and an entry
    // with equal values counts as unchanged whatever its form or member order. A container of the
    // wrong kind and text that does not parse give different errors.
    const Case cases[] = {
        {"empty file", "", "[mcp_servers.korvane]\ncommand = \"" + b + "\"\nargs = []\n"},
        {"after the last table of the container, before what follows",
         "[mcp_servers]\n# mine\n[mcp_servers.a]\ncommand = \"a\"\n\n# later\n[other]\nx = 1\n",
         "[mcp_servers]\n# mine\n[mcp_servers.a]\ncommand = \"a\"\n\n[mcp_servers.korvane]\ncommand = \"" + b +
             "\"\nargs = []\n\n# later\n[other]\nx = 1\n"},
        {"file without a final line end", "model = \"x\"",
         "model = \"x\"\n\n[mcp_servers.korvane]\ncommand = \"" + b + "\"\nargs = []\n"},
        {"inline container", "mcp_servers = { a = { command = \"a\" } }\n",
         "mcp_servers = { a = { command = \"a\" }, korvane = { command = \"" + b + "\", args = [] } }\n"},
        {"replaced where it stood, extra members dropped",
         "[mcp_servers.korvane]\ncommand = \"old\"\n\n[mcp_servers.korvane.env]\nA = \"1\"\n\n[z]\n",
         "[mcp_servers.korvane]\ncommand = \"" + b + "\"\nargs = []\n\n[z]\n"},
        {"inline entry under a header becomes a section",
         "[mcp_servers]\nkorvane = { command = \"old\" }\nother = { command = \"o\" }\n",
         "[mcp_servers]\nother = { command = \"o\" }\n\n[mcp_servers.korvane]\ncommand = \"" + b + "\"\nargs = []\n"},
        {"container made of dotted keys", "mcp_servers.other.command = \"y\"\n",
         "mcp_servers.other.command = \"y\"\n\n[mcp_servers.korvane]\ncommand = \"" + b + "\"\nargs = []\n"},
        {"equal as a section in another order", "[mcp_servers.korvane]\nargs = []\ncommand = \"" + b + "\"\n", "unchanged"},
        {"equal as an inline table", "mcp_servers.korvane = { command = \"" + b + "\", args = [] }\n", "unchanged"},
        {"container is text", "mcp_servers = \"no\"\n", "error: " + unexpected},
        {"container is an array of tables", "[[mcp_servers]]\nname = \"x\"\n", "error: " + unexpected},
        {"not TOML", "[mcp_servers\n", "error: " + corrupt},
        {"duplicate key", "a = 1\na = 2\n", "error: " + corrupt},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(toml::upsert(c.input, servers, "korvane", entry())), c.expected) << c.what;
}

TEST(AgentsToml, RemoveOutcomes) {
    struct Case {
        const char* what;
        std::string input;
        std::string expected;
    };
    // A missing container or entry is not an error, but a container of the wrong kind is. In the
    // first row the blank line before the header and the `env` sub-table both go with the section,
    // leaving just `a = 1`.
    const Case cases[] = {
        {"section and its sub-table", "a = 1\n\n[mcp_servers.korvane]\ncommand = \"x\"\n\n[mcp_servers.korvane.env]\nA = \"1\"\n",
         "a = 1\n"},
        {"header of the container stays", "[mcp_servers]\nkorvane = { command = \"x\" }\n", "[mcp_servers]\n"},
        {"dotted keys", "[mcp_servers]\nkorvane.command = \"x\"\nkorvane.args = []\nb.command = \"y\"\n",
         "[mcp_servers]\nb.command = \"y\"\n"},
        {"inline container", "mcp_servers = { korvane = { command = \"x\" }, b = { command = \"y\" } } # c\n",
         "mcp_servers = { b = { command = \"y\" } } # c\n"},
        {"no container", "a = 1\n", "unchanged"},
        {"no entry", "[mcp_servers.b]\ncommand = \"y\"\n", "unchanged"},
        {"container is an integer", "mcp_servers = 5\n", "error: " + unexpected},
        {"not TOML", "a = \n", "error: " + corrupt},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(toml::remove(c.input, servers, "korvane")), c.expected) << c.what;
}

TEST(AgentsToml, BridgePathIsEscaped) {
    // Paths that would break out of a quoted string if copied raw. In the second, escaping the
    // quote but not the backslash before it would give `\\"`, which ends the string early and lets
    // `[evil]` become a header.
    for (std::string bridge : {"/tmp/a\"b\nc", "/tmp/x\\\" = 1\n[evil]\n", "/tmp/Çağrı Ölçü/korvane-mcp", "/tmp/\x01\x7f\t'''\"\"\""}) {
        // An empty file and an inline container start the write from different layouts, and both
        // need the escaping.
        for (std::string input : {"", "mcp_servers = {}\n"}) {
            std::string out = text_of(toml::upsert(input, servers, "korvane", entry(bridge)));
            auto value = toml::parse_value(out);
            ASSERT_TRUE(value.ok()) << out;
            // One root key means that no part of the path was read as a header or key of its own;
            // the size of 2 below says the same for the entry.
            EXPECT_EQ(value->size(), 1u) << out;
            EXPECT_EQ((*value)["mcp_servers"]["korvane"]["command"], bridge) << out;
            EXPECT_EQ((*value)["mcp_servers"]["korvane"].size(), 2u) << out;
        }
    }
}

TEST(AgentsToml, ParseValueConvertsEveryKind) {
    auto value = toml::parse_value(fixture("codex.toml"));
    ASSERT_TRUE(value.ok());
    const Json& v = *value;
    EXPECT_TRUE(v["history"].is_array());
    // JSON has no date kind, so a time comes back as text.
    EXPECT_EQ(v["history"][0]["when"], "1979-05-27T07:32:00Z");
    EXPECT_TRUE(v["history"][0]["limit"].is_null());
    EXPECT_EQ(v["paths"], "C:\\Users\\ayse");
    EXPECT_EQ(v["profiles"]["work"]["sandbox"]["network"], false);
    EXPECT_EQ(v["mcp_servers"]["docs"]["args"], Json::array({"-y", "docs-mcp"}));
    // Members in the order of the file.
    EXPECT_EQ(v.begin().key(), "model");
    // Empty text is a valid document without members, not an error.
    EXPECT_EQ(toml::parse_value("").value(), Json::object());
}


// A refresh of the entry, with the blank line that normally stands before its header, is one
// replacement of the entry's lines; the remove after it cuts the entry and nothing else.
TEST(AgentsToml, RefreshReplacesOnlyTheEntrySection) {
    const std::string text = fixture("codex_refresh.toml");
    const std::string old_entry = "[mcp_servers.korvane]\ncommand = \"/Applications/Old.app/korvane-mcp\"\nargs = []\n";
    const std::string new_entry = "[mcp_servers.korvane]\ncommand = \"/opt/korvane/korvane-mcp\"\nargs = []\n";
    // The offset is used for slicing below, so a fixture without this exact section has to stop
    // the test here.
    const std::size_t at = text.find(old_entry);
    ASSERT_NE(at, std::string::npos);

    std::string refreshed = text_of(toml::upsert(text, servers, "korvane", entry()));
    EXPECT_EQ(refreshed, text.substr(0, at) + new_entry + text.substr(at + old_entry.size()));
    // Writing the same entry a second time must report no change, so a repeated refresh leaves the
    // file alone.
    EXPECT_EQ(text_of(toml::upsert(refreshed, servers, "korvane", entry())), "unchanged");

    std::string removed = text_of(toml::remove(refreshed, servers, "korvane"));
    // The slice ends at `at - 1` because the blank line before the header, a single `\n` here, is
    // removed with the section.
    EXPECT_EQ(removed, text.substr(0, at - 1) + text.substr(at + old_entry.size()));

    Json expected = *toml::parse_value(text);
    expected["mcp_servers"]["korvane"] = entry();
    // The judge needs `/usr/bin/python3` with `tomllib`; without it the output is empty and the
    // comparison fails.
    EXPECT_EQ(agents_test::python_reads("tomllib", refreshed), agents_test::sorted_json(expected));
    // Erasing the entry leaves `mcp_servers` itself in the expected value, so the fixture must
    // also define that table by something other than the korvane section.
    expected["mcp_servers"].erase("korvane");
    EXPECT_EQ(agents_test::python_reads("tomllib", removed), agents_test::sorted_json(expected));
}

// The other servers of an inline container keep their members' order and bytes.
TEST(AgentsToml, InlineContainerKeepsTheOtherServersBytes) {
    const std::string text = fixture("codex_inline.toml");
    // Single quotes around one argument and `B` before `A` would both be lost if this server were
    // parsed and written again in a normal form.
    const std::string fetch = "fetch = { command = \"uvx\", args = ['mcp-server-fetch'], env = { B = \"2\", A = \"1\" } }";
    ASSERT_NE(text.find(fetch), std::string::npos);
    const std::string korvane = "korvane = { command = \"/opt/korvane/korvane-mcp\", args = [] }";

    std::string added = text_of(toml::upsert(text, servers, "korvane", entry()));
    std::string expected_added = text;
    // The new member goes directly after the closing brace of `fetch`, with its separator in
    // front.
    expected_added.insert(text.find(fetch) + fetch.size(), ", " + korvane);
    EXPECT_EQ(added, expected_added);

    std::string refreshed = text_of(toml::upsert(added, servers, "korvane", entry("/usr/lib/korvane/korvane-mcp")));
    std::string expected_refreshed = expected_added;
    // 13 is the length of `/opt/korvane/`. The first match is replaced, so the fixture must not
    // contain that path ahead of the entry.
    expected_refreshed.replace(expected_refreshed.find("/opt/korvane/"), 13, "/usr/lib/korvane/");
    EXPECT_EQ(refreshed, expected_refreshed);

    // The `, ` separator has to disappear together with the member.
    EXPECT_EQ(text_of(toml::remove(refreshed, servers, "korvane")), text);

    Json expected = *toml::parse_value(text);
    expected["mcp_servers"]["korvane"] = entry("/usr/lib/korvane/korvane-mcp");
    EXPECT_EQ(agents_test::python_reads("tomllib", refreshed), agents_test::sorted_json(expected));
}

// An inline container beyond the one-member edit is written anew, its members in the order of the file.
TEST(AgentsToml, InlineValueWrittenAnewKeepsTheOrderOfTheFile) {
    // Dotted keys inside an inline table are beyond the one-member edit.
    const std::string text = "zeta = 1\nalpha = 2\nmcp_servers = { korvane.command = \"x\", other = { z = 1, a = 2 } }\n\n[b]\ny = 1\nx = 2\n\n[a]\nk = 3\n";
    // The old `korvane` stood first and the new one comes last: it is dropped and then appended
    // after `other`. Neither `zeta` before `alpha` nor `[b]` before `[a]` may be sorted on the
    // way.
    std::string out = text_of(toml::upsert(text, servers, "korvane", entry()));
    EXPECT_EQ(out,
              "zeta = 1\nalpha = 2\nmcp_servers = { other = { z = 1, a = 2 }, korvane = { command = "
              "\"/opt/korvane/korvane-mcp\", args = [] } }\n\n[b]\ny = 1\nx = 2\n\n[a]\nk = 3\n");
}
