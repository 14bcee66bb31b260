/*
 * Pins down how tool arguments are checked against a tool's JSON schema. split turns a raw tool
 * list into a listing for clients and notes per tool name; problems takes such notes with the
 * arguments and returns messages keyed by path; invalid_input wraps those messages into a tool
 * result. The tests call each stage on its own with literal JSON and compare the Turkish messages
 * exactly, so rewording one breaks them.
 */
#include <gtest/gtest.h>

#include "mcp/inputs.hpp"

namespace {

using framework::Json;
using mcp::inputs::Problems;

Problems problems_of(const char* schema, const char* arguments, std::map<std::string, std::string> patterns = {}) {
    mcp::inputs::ToolNotes notes;
    notes.schema = Json::parse(schema);
    notes.patterns = std::move(patterns);
    return mcp::inputs::problems(notes, Json::parse(arguments));
}

// The path (girdi) stands for the whole input; deeper paths join member names and zero-based
// indexes with dots, so items.2.quantity is in the third item. For anyOf, a branch whose type fits
// supplies the message: -1 against string or positive number reports the number's limit, while
// true fits neither and gets the first branch's text. A null branch is passed over, so 4 against
// null or string gets the string message.
TEST(McpInputs, MessagesPerPath) {
    // Lengths count characters, not bytes: çğ is four bytes in UTF-8 yet passes maxLength 2.
    // Numbers compare by value, so 3.0 is an integer and 1.0 matches the enum entry 1, but the
    // number 1 does not match the string "1". An unknown type, a negative minLength and a null
    // schema yield no problem.
    struct Case {
        const char* schema;
        const char* arguments;
        // One message is kept per path: the member a.b and the member b inside a share the path
        // a.b, and the earlier text stays. A list over maxItems reports its length and nothing
        // about its items.
        Problems expected;
    } cases[] = {
        {R"({"type":"object"})", "[]", {{"(girdi)", "Nesne olmalı."}}},
        {R"({"type":"object","required":["customerId"],"properties":{"items":{"type":"array"}}})", R"({"items":5})",
         {{"customerId", "Bu alan gerekli."}, {"items", "Liste olmalı."}}},
        {R"({"properties":{"n":{"type":["integer","null"]}}})", R"({"n":2.5})", {{"n", "Tam sayı olmalı."}}},
        {R"({"properties":{"n":{"type":["integer","null"]}}})", R"({"n":3.0})", {}},
        {R"({"properties":{"s":{"anyOf":[{"type":"string","minLength":1},{"type":"null"}]}}})", R"({"s":""})",
         {{"s", "Boş olamaz."}}},
        {R"({"properties":{"s":{"anyOf":[{"type":"string","minLength":1},{"type":"null"}]}}})", R"({"s":null})", {}},
        {R"({"properties":{"s":{"anyOf":[{"type":"null"},{"type":"string"}]}}})", R"({"s":4})", {{"s", "Metin olmalı."}}},
        {R"({"properties":{"r":{"anyOf":[{"type":"string","minLength":1},{"type":"number","exclusiveMinimum":0}]}}})",
         R"({"r":-1})", {{"r", "0 değerinden büyük olmalı."}}},
        {R"({"properties":{"r":{"anyOf":[{"type":"string","minLength":1},{"type":"number","exclusiveMinimum":0}]}}})",
         R"({"r":true})", {{"r", "Metin olmalı."}}},
        {R"({"anyOf":[]})", R"({})", {}},
        {R"({"minLength":2})", R"("")", {{"(girdi)", "En az 2 karakter olmalı."}}},
        {R"({"maxLength":2})", R"("abc")", {{"(girdi)", "En çok 2 karakter olabilir."}}},
        {R"({"maxLength":2})", R"("çğ")", {}},
        {R"({"minLength":-1})", R"("")", {}},
        {R"({"exclusiveMinimum":0})", "0", {{"(girdi)", "0 değerinden büyük olmalı."}}},
        {R"({"minimum":5,"exclusiveMaximum":1})", "0", {{"(girdi)", "5 ya da daha büyük olmalı."}}},
        {R"({"maximum":2.5})", "3", {{"(girdi)", "2.5 ya da daha küçük olmalı."}}},
        {R"({"exclusiveMaximum":10})", "10", {{"(girdi)", "10 değerinden küçük olmalı."}}},
        {R"({"enum":["tr","en","both"]})", R"("de")", {{"(girdi)", "Şunlardan biri olmalı: tr, en, both."}}},
        {R"({"enum":[1,2]})", "1.0", {}},
        // Spelling of a fixed value: case, Turkish letters, marks and blanks around it do not count.
        {R"({"enum":["SATIS","ISTISNA"]})", R"(" satış ")", {}},
        {R"({"enum":["1-yil","2-yil"]})", R"("1-YIL")", {}},
        {R"({"enum":["1-yil","2-yil"]})", R"("1-yıl")", {}},
        {R"({"enum":["C62"]})", R"("c62")", {}},
        {R"({"enum":["SATIS"]})", R"("SATIS2")", {{"(girdi)", "Şunlardan biri olmalı: SATIS."}}},
        {R"({"enum":["1"]})", "1", {{"(girdi)", "Şunlardan biri olmalı: 1."}}},
        {R"({"enum":[]})", "1", {{"(girdi)", "Şunlardan biri olmalı: ."}}},
        {R"({"const":{"a":1}})", R"({"a":2})", {{"(girdi)", R"(Şunlardan biri olmalı: {"a":1}.)"}}},
        {R"({"type":"boolean"})", "1", {{"(girdi)", "true ya da false olmalı."}}},
        {R"({"type":"null"})", "1", {{"(girdi)", "Beklenen türde değil."}}},
        {R"({"type":"number"})", R"("1")", {{"(girdi)", "Sayı olmalı."}}},
        {R"({"type":"weird"})", "1", {}},
        {R"({"minItems":2})", "[1]", {{"(girdi)", "En az 2 öğe olmalı."}}},
        {R"({"maxItems":1,"items":{"type":"string"}})", "[1,2]", {{"(girdi)", "En çok 1 öğe olabilir."}}},
        {R"({"properties":{"items":{"items":{"properties":{"quantity":{"type":"number"}}}}}})",
         R"({"items":[{},{},{"quantity":"x"}]})", {{"items.2.quantity", "Sayı olmalı."}}},
        {R"({"properties":{"a.b":{"type":"string"},"a":{"properties":{"b":{"type":"number"}}}}})",
         R"({"a.b":1,"a":{"b":"x"}})", {{"a.b", "Metin olmalı."}}},
        {"null", R"({"anything":1})", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(problems_of(c.schema, c.arguments), c.expected) << c.schema << " " << c.arguments;
}

// The field code has no message of its own and gets the general wording. The pattern (( is
// malformed and (?=x) is a lookahead, which is not compiled here; y could not satisfy it, so the
// absence of look shows that its check was skipped, not passed.
TEST(McpInputs, PatternsUseTheToolsMessagesAndSkipWhatDoesNotCompile) {
    // The J delimiter is needed because (?=x) puts a bracket right before a quote, which would end
    // a plain raw string.
    const char* schema = R"J({"properties":{"vkn":{"type":"string","pattern":"^\\d{10,11}$"},
      "code":{"type":"string","pattern":"^(?:[A-Z]{3})$"},"bad":{"type":"string","pattern":"(("},
      "look":{"type":"string","pattern":"(?=x)"}}})J";
    std::map<std::string, std::string> messages{{"^\\d{10,11}$", "VKN 10, TCKN 11 haneli olmalı."}};
    EXPECT_EQ(problems_of(schema, R"({"vkn":"123","code":"ab","bad":"x","look":"y"})", messages),
              (Problems{{"code", "Beklenen biçimde değil."}, {"vkn", "VKN 10, TCKN 11 haneli olmalı."}}));
    EXPECT_TRUE(problems_of(schema, R"({"vkn":"1234567890","code":"TRY"})", messages).empty());
    // An unanchored pattern matches anywhere.
    EXPECT_TRUE(problems_of(R"({"pattern":"[0-9]"})", R"("ab1c")").empty());
}

TEST(McpInputs, PatternCheckStaysFastOnHostileInput) {
    // A pattern that backtracking engines take exponential time on; here it is linear.
    std::string long_text(100000, 'a');
    // The final ! keeps $ from matching, which drives a backtracking engine through every way of
    // splitting the run of a. No time limit is asserted, so a slow engine would show as a hanging
    // test.
    long_text += "!";
    mcp::inputs::ToolNotes notes;
    notes.schema = Json::parse(R"({"type":"string","pattern":"^(a+)+$"})");
    auto found = mcp::inputs::problems(notes, Json(long_text));
    EXPECT_EQ(found.at("(girdi)"), "Beklenen biçimde değil.");
}

TEST(McpInputs, InvalidInputResult) {
    auto result = mcp::inputs::invalid_input({{"a", "Bu alan gerekli."}, {"b", "Metin olmalı."}});
    EXPECT_EQ(result["isError"], true);
    auto text = result["content"][0]["text"].get<std::string>();
    EXPECT_EQ(text,
              R"({"error":{"message":"Girdi aracın şemasına uymuyor.","code":"invalid-input","fields":{"a":"Bu alan gerekli.","b":"Metin olmalı."}}})");
    // The text is itself a JSON document, so dumping it again escapes its quotes.
    EXPECT_EQ(framework::dump(result["content"][0]), R"({"type":"text","text":)" + framework::dump(Json(text)) + "}");
}

TEST(McpInputs, SplitStripsTheExtensionAndKeepsNotes) {
    auto tools = Json::parse(R"([
      {"name":"a","x-korvane":{"check":"Faturalar’da","patterns":{"^x$":"X olmalı.","n":5}},"description":"d","inputSchema":{"type":"object"}},
      {"name":"b","annotations":{"readOnlyHint":true},"inputSchema":{"type":"object"},"x-korvane":{}},
      {"name":"c"},
      {"title":"no name"},
      7,
      {"name":"b","annotations":{"readOnlyHint":"yes"}}
    ])");
    auto split = mcp::inputs::split(tools);
    // Removing x-korvane moves the last member into its place: name, x-korvane, description,
    // inputSchema becomes name, inputSchema, description. In the first b it is already last, so
    // the order stands.
    EXPECT_EQ(framework::dump(split.listed),
              R"([{"name":"a","inputSchema":{"type":"object"},"description":"d"},)"
              R"({"name":"b","annotations":{"readOnlyHint":true},"inputSchema":{"type":"object"}},)"
              R"({"name":"c"},{"title":"no name"},7,{"name":"b","annotations":{"readOnlyHint":"yes"}}])");
    // Six entries give three notes: the nameless object and the 7 get none, and the two b entries
    // share one.
    ASSERT_EQ(split.notes.size(), 3u);
    const auto& a = split.notes.at("a");
    EXPECT_EQ(a.check, "Faturalar’da");
    // The entry n is dropped because its message is a number, not text.
    EXPECT_EQ(a.patterns, (std::map<std::string, std::string>{{"^x$", "X olmalı."}}));
    EXPECT_FALSE(a.read_only);
    EXPECT_FALSE(split.notes.at("b").read_only);  // the later entry of the same name wins
    // A missing inputSchema becomes a null schema, which accepts any arguments.
    EXPECT_TRUE(split.notes.at("c").schema.is_null());
    EXPECT_FALSE(split.notes.at("c").check);

    auto not_a_list = mcp::inputs::split(Json::parse(R"({"name":"a"})"));
    EXPECT_EQ(framework::dump(not_a_list.listed), R"({"name":"a"})");
    EXPECT_TRUE(not_a_list.notes.empty());
}

}  // namespace
