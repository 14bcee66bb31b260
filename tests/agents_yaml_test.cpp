/*
 * Checks the YAML editor's two ways of writing an entry under a top-level section. Where the lines
 * can be edited in place, the tests compare exact text, built by cutting the fixture at the
 * insertion point and putting `block` in between. Where the document has to be written anew,
 * comments are lost and the layout is left open, so `value` parses the result and the comparison
 * is by content. Removing an entry after adding or refreshing it must give the first text back.
 * The remaining tests cover how `parse_value` types plain scalars and which documents it refuses.
 */
#include <gtest/gtest.h>

#include "agents_support.hpp"

#include <fstream>
#include <sstream>

#include "mcp/agents/catalog.hpp"
#include "mcp/agents/yaml.hpp"

namespace yaml = mcp::agents::yaml;
using mcp::agents::EditError;
using mcp::agents::Json;
using mcp::agents::NewText;
using mcp::agents::Outcome;

using agents_test::corrupt;
using agents_test::fixture;
using agents_test::text_of;
using agents_test::unexpected;

namespace {

// `block` below spells out this entry as text, so a member added, dropped or moved in
// `table::goose` has to be followed there.
Json entry(const std::string& bridge = "/opt/korvane/korvane-mcp") { return mcp::agents::table::goose(bridge); }

// The indent serves both as the entry's column and as the step to its members: two spaces put the
// members at four, four put them at eight. The path is pasted between quotes without escaping, so
// it suits only paths that need none.
std::string block(const std::string& indent, const std::string& bridge = "/opt/korvane/korvane-mcp") {
    std::string p = indent + indent;
    return indent + "korvane:\n" + p + "name: \"korvane\"\n" + p + "description: \"\"\n" + p + "cmd: \"" + bridge + "\"\n" +
           p + "args: []\n" + p + "enabled: true\n" + p + "envs: {}\n" + p + "type: \"stdio\"\n" + p + "timeout: 300\n";
}

// The document as JSON, for comparing what a rewrite kept.
Json value(const std::string& text) {
    // A failed parse is recorded with the text and gives a null value, so the calling test goes on
    // to its own comparisons.
    auto v = yaml::parse_value(text);
    EXPECT_TRUE(v.ok()) << text;
    return v.ok() ? *v : Json();
}

}  // namespace

TEST(AgentsYaml, EditsOnlyTheEntryLines) {
    std::string text = fixture("goose.yaml");
    std::string added = text_of(yaml::upsert(text, "extensions", "korvane", entry()));
    // Marks the comment that follows the section. Searching backwards from it finds the last
    // `type: stdio` line of the section even if the same line occurs again further down.
    std::size_t cut = text.find("\n# after the block") ;
    // Right after the block's last content line; the blank and comment lines after it follow.
    std::size_t last = text.rfind("type: stdio\n", cut) + std::string("type: stdio\n").size();
    EXPECT_EQ(added, text.substr(0, last) + block("  ") + text.substr(last));
    EXPECT_EQ(text_of(yaml::remove(added, "extensions", "korvane")), text);

    // Replacing touches exactly the entry's lines.
    std::string older = text.substr(0, last) + "  korvane:\n    cmd: /old\n    # note\n    timeout: 10\n" + text.substr(last);
    // The result equals a fresh add, so the old entry's `# note` is dropped with its lines, while
    // comments outside the entry stay.
    EXPECT_EQ(text_of(yaml::upsert(older, "extensions", "korvane", entry())), added);
    EXPECT_EQ(text_of(yaml::upsert(added, "extensions", "korvane", entry())), "unchanged");
}

TEST(AgentsYaml, UpsertOutcomes) {
    struct Case {
        const char* what;
        std::string input;
        std::string expected;
    };
    // A section that holds null counts as empty and is filled, but a list or a text there is an
    // error, as is a root that is no mapping. A new entry takes the indent of its siblings: with
    // `a` at four spaces, `korvane` goes to four and its members to eight. Without siblings two
    // spaces are used.
    const Case cases[] = {
        {"empty file", "", "extensions:\n" + block("  ")},
        {"no section, no final line end", "GOOSE_MODEL: x", "GOOSE_MODEL: x\nextensions:\n" + block("  ")},
        {"indented by four", "extensions:\n    a:\n        enabled: true\nlast: 1\n",
         "extensions:\n    a:\n        enabled: true\n" + block("    ") + "last: 1\n"},
        {"section holding null", "extensions:\nother: 1\n", "extensions:\n" + block("  ") + "other: 1\n"},
        {"section is a list", "extensions:\n  - a\n", "error: " + unexpected},
        {"section is text", "extensions: none\n", "error: " + unexpected},
        {"root is a list", "- a\n", "error: " + unexpected},
        {"not YAML", "a: [1\n", "error: " + corrupt},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(yaml::upsert(c.input, "extensions", "korvane", entry())), c.expected) << c.what;

    // Equal in another member order: nothing to do.
    Json shuffled = Json::object();
    Json e = entry();
    // Copying in reverse gives the same members in the opposite order.
    for (auto it = e.rbegin(); it != e.rend(); ++it) shuffled[it.key()] = it.value();
    EXPECT_EQ(text_of(yaml::upsert("extensions:\n" + block("  "), "extensions", "korvane", shuffled)), "unchanged");
    Json other = entry();
    other["timeout"] = 301;
    // One changed number is enough to count as a difference. In the expected text just the three
    // digits of `300` change, since the other members are written as before.
    EXPECT_EQ(text_of(yaml::upsert("extensions:\n" + block("  "), "extensions", "korvane", other)),
              "extensions:\n" + block("  ").replace(block("  ").find("300"), 3, "301"));
}

TEST(AgentsYaml, WritesAnewWhenTheLinesCannotBeEdited) {
    struct Case {
        const char* what;
        std::string input;
    };
    // Each row is valid YAML that the line edit does not take on. The comment at the top shows
    // which way was used: a line edit would have kept it.
    const Case cases[] = {
        {"a tab somewhere", "# c\nextensions:\n  a:\n    x: \"\t\"\n"},
        {"flow mapping on the section line", "# c\nextensions: {}\n"},
        {"quoted section key", "# c\n\"extensions\":\n  a:\n    x: 1\n"},
    };
    for (const Case& c : cases) {
        std::string out = text_of(yaml::upsert(c.input, "extensions", "korvane", entry()));
        Json expected = value(c.input);
        expected["extensions"]["korvane"] = entry();
        // Compared as values, because writing anew may change quoting and layout without changing
        // the content.
        EXPECT_TRUE(mcp::agents::same_value(value(out), expected)) << c.what << "\n" << out;
        EXPECT_EQ(out.find("# c"), std::string::npos) << c.what;
    }
    // Removing the only entry would leave a null section: the document is written anew.
    std::string out = text_of(yaml::remove("# c\nextensions:\n" + block("  "), "extensions", "korvane"));
    // The section must stay an empty mapping; a bare `extensions:` would read back as null.
    EXPECT_EQ(value(out), Json::parse(R"({"extensions": {}})")) << out;
}

TEST(AgentsYaml, RewriteKeepsStringsThatLookLikeOtherTypes) {
    // The flow mapping `{}` on the section line forces a full rewrite, so `flags` and `n` are
    // written out again as well. Without quotes, `'300'` would come back as a number and `'~'` as
    // null, and `1.0` written as `1` would turn into an integer.
    std::string input = "extensions: {}\nflags: ['true', '300', '~', '', '0x1F', '1e3', 'null', plain]\nn: 1.0\n";
    std::string out = text_of(yaml::upsert(input, "extensions", "korvane", entry()));
    Json v = value(out);
    EXPECT_EQ(v["flags"], Json::parse(R"(["true", "300", "~", "", "0x1F", "1e3", "null", "plain"])")) << out;
    EXPECT_TRUE(v["n"].is_number_float()) << out;
    EXPECT_EQ(v["extensions"]["korvane"]["timeout"], 300);
}

TEST(AgentsYaml, BridgePathCannotInjectKeys) {
    // The first path, copied raw, would put `evil: true` at the start of a line, where it reads as
    // a root key. The second holds `: ` and ` #`, which end a plain scalar, and the third ends in
    // a backslash that would escape the closing quote.
    for (std::string bridge : {"/tmp/a\"b\nevil: true", "/tmp/x: y # z", "/tmp/'q'\\", "/tmp/\x7f"}) {
        // These take the three ways of writing: a new section, a line edit and a full rewrite.
        for (std::string input : {std::string(""), fixture("goose.yaml"), std::string("extensions: {}\n")}) {
            std::string out = text_of(yaml::upsert(input, "extensions", "korvane", entry(bridge)));
            Json v = value(out);
            EXPECT_EQ(v["extensions"]["korvane"], entry(bridge)) << out;
            EXPECT_FALSE(v.contains("evil")) << out;
        }
    }
}

TEST(AgentsYaml, RemoveOutcomes) {
    // A missing section, a null section and a section without the entry all mean there is nothing
    // to remove. A list is still an error, even though it holds no such entry.
    EXPECT_EQ(text_of(yaml::remove("a: 1\n", "extensions", "korvane")), "unchanged");
    EXPECT_EQ(text_of(yaml::remove("extensions:\n", "extensions", "korvane")), "unchanged");
    EXPECT_EQ(text_of(yaml::remove("extensions:\n  a: {}\n", "extensions", "korvane")), "unchanged");
    EXPECT_EQ(text_of(yaml::remove("extensions: [1]\n", "extensions", "korvane")), "error: " + unexpected);
    EXPECT_EQ(text_of(yaml::remove("extensions:\n  a: {}\n" + block("  ") + "  z: {}\n", "extensions", "korvane")),
              "extensions:\n  a: {}\n  z: {}\n");
}

TEST(AgentsYaml, ParseValueTypesLikeTheCoreSchema) {
    // `yes` stays text, `0o17` is 1 * 8 + 7 = 15 and `0x1f` is 31. JSON has no infinity, so `.inf`
    // becomes null, and the `!!str` tag keeps 12 as text.
    Json v = value("a: yes\nb: true\nc: 0o17\nd: 0x1f\ne: .inf\nf: ~\ng: '1'\nh: 1.5\ni: !!str 12\nj: 007\n");
    EXPECT_EQ(v, Json::parse(R"({"a":"yes","b":true,"c":15,"d":31,"e":null,"f":null,"g":"1","h":1.5,"i":"12","j":7})"));
    EXPECT_EQ(value(""), Json::object());
    // A list as a key is valid YAML but cannot name a JSON member, hence this error and not the
    // one for corrupt text.
    EXPECT_EQ(yaml::parse_value("? [a]\n: 1\n").error(), unexpected);
    // Aliases that multiply past any sane size are refused, not expanded.
    std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
    char prev = 'a';
    // Each line holds ten aliases of the line before it, so the size grows tenfold per letter: `a`
    // has 10 items, `b` 100, and `h` would have 100,000,000, all from a few hundred bytes of text.
    for (char c = 'b'; c <= 'h'; ++c, ++prev)
        bomb += std::string(1, c) + ": &" + c + " [*" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev +
                ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + "]\n";
    EXPECT_EQ(yaml::parse_value(bomb).error(), unexpected);
}

namespace {

// Expects bare `\n` line ends, as a `\r` already present would be doubled.
std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

}  // namespace

// Lines of a block scalar that start with "#" are its text, not comments: the entry goes after the
// scalar, and the file keeps its comments and its line ends through add, refresh and remove.
TEST(AgentsYaml, BlockScalarsAndLineEndsSurviveTheLineEdit) {
    for (bool crlf : {false, true}) {
        std::string text = fixture("goose_block_scalar.yaml");
        if (crlf) text = with_crlf(text);
        const std::string nl = crlf ? "\r\n" : "\n";
        // Last line of the scalar. It looks like a comment, so an editor that skips trailing
        // comments would insert the entry one line too early and cut the scalar in two.
        const std::string last = "      # not a comment either" + nl;
        const std::size_t cut = text.find(last) + last.size();
        // Turns expected lines into the line ends of the current round. Inside the lambda the
        // parameter hides the function `block`.
        auto lines = [&](std::string block) { return crlf ? with_crlf(block) : block; };

        std::string added = text_of(yaml::upsert(text, "extensions", "korvane", entry()));
        EXPECT_EQ(added, text.substr(0, cut) + lines(block("  ")) + text.substr(cut)) << (crlf ? "CRLF" : "LF");

        std::string refreshed = text_of(yaml::upsert(added, "extensions", "korvane", entry("/usr/lib/korvane/korvane-mcp")));
        EXPECT_EQ(refreshed, text.substr(0, cut) + lines(block("  ", "/usr/lib/korvane/korvane-mcp")) + text.substr(cut));

        EXPECT_EQ(text_of(yaml::remove(refreshed, "extensions", "korvane")), text);

        Json expected = value(text);
        expected["extensions"]["korvane"] = entry("/usr/lib/korvane/korvane-mcp");
        // Needs `/usr/bin/python3` with PyYAML. That reader takes a plain `yes` as true where
        // `parse_value` takes it as text, so the fixture must keep to scalars that both read
        // alike.
        EXPECT_EQ(agents_test::python_reads("yaml", refreshed), agents_test::sorted_json(expected));
        // Line breaks inside the scalar are read as `\n` in the CRLF round too, and its indent is
        // not part of the text.
        EXPECT_EQ(expected["extensions"]["notes"]["description"], "# Notes server\nkeeps the team's notes\n# not a comment either\n");
    }
}
