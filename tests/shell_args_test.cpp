/*
 * Checks that command arguments are refused rather than coerced, and that a call gets exactly one
 * answer. The argument tests build an invocation from a JSON body with json_call and pass it to
 * the typed readers, which return a value or an error. Malformed bodies go straight to
 * make_invocation, because the refusal has to come before a reader runs.
 */
#include <gtest/gtest.h>

#include "framework/invocation_impl.hpp"
#include "lib/args.hpp"

namespace {

// The callback keeps the raw answer pointer, so the string must outlive every copy of the returned
// invocation; with null the answer is dropped.
framework::Invocation json_call(const std::string& body, std::string* answer = nullptr) {
    framework::Headers headers;
    headers.items.emplace_back("content-type", "application/json");
    auto inv = framework::make_invocation("mcp_start", framework::Bytes(body.begin(), body.end()), headers, "main",
                                          "korvane://localhost", [answer](framework::Answer a) {
                                              if (answer) *answer = a.body;
                                          });
    EXPECT_TRUE(inv.ok()) << body;
    return *inv;
}

// A plain cast would turn 70000 into 4464 and -1 into 65535, so both must fail. 1.0 passes because
// it is whole, 1.5 does not.
TEST(ArgsTest, U16RefusesWhatDoesNotFitInsteadOfCasting) {
    struct Case {
        const char* body;
        bool ok;
        std::uint16_t value;
    } cases[] = {
        {R"({"port": 41234})", true, 41234}, {R"({"port": 0})", true, 0},
        {R"({"port": 65535})", true, 65535}, {R"({"port": 1.0})", true, 1},
        {R"({"port": 70000})", false, 0},    {R"({"port": -1})", false, 0},
        {R"({"port": 1.5})", false, 0},      {R"({"port": "80"})", false, 0},
        {R"({"port": null})", false, 0},     {R"({})", false, 0},
        {R"({"port": 1e300})", false, 0},
    };
    for (const auto& c : cases) {
        auto r = korvane_lib::args::u16(json_call(c.body), "port");
        EXPECT_EQ(r.ok(), c.ok) << c.body;
        if (c.ok && r.ok()) {
            EXPECT_EQ(*r, c.value) << c.body;
        }
        if (!r.ok()) {
            // The error has to name both the argument and the command.
            EXPECT_NE(r.error().find("port"), std::string::npos) << r.error();
            EXPECT_NE(r.error().find("mcp_start"), std::string::npos) << r.error();
        }
    }
}

TEST(ArgsTest, U64TakesTheWholeRangeAndRefusesFractions) {
    // This is 2^64 - 1, which a double cannot hold: a reader going through floating point would
    // round it to 2^64 and miss the value.
    EXPECT_EQ(*korvane_lib::args::u64(json_call(R"({"id": 18446744073709551615})"), "id"), 18446744073709551615ull);
    EXPECT_FALSE(korvane_lib::args::u64(json_call(R"({"id": -3})"), "id").ok());
    EXPECT_FALSE(korvane_lib::args::u64(json_call(R"({"id": 2.5})"), "id").ok());
    EXPECT_FALSE(korvane_lib::args::u64(json_call(R"({"id": true})"), "id").ok());
}

TEST(ArgsTest, StringsNeedAnArrayOfStrings) {
    EXPECT_EQ(korvane_lib::args::strings(json_call(R"({"ids": ["a", "b"]})"), "ids")->size(), 2u);
    // One element of the wrong type fails the whole array; the good "a" is not returned alone.
    EXPECT_FALSE(korvane_lib::args::strings(json_call(R"({"ids": ["a", 1]})"), "ids").ok());
    EXPECT_FALSE(korvane_lib::args::strings(json_call(R"({"ids": "a"})"), "ids").ok());
}

TEST(ArgsTest, DuplicateMembersAndBrokenJsonAreRefusedBeforeAnyCommand) {
    // The duplicate may also sit in a nested object, as x does inside a.
    for (const char* body : {R"({"port": 1, "port": 2})", R"({"a": {"x": 1, "x": 1}})", R"({"port": )"}) {
        framework::Headers headers;
        headers.items.emplace_back("content-type", "application/json");
        auto inv = framework::make_invocation("mcp_start", framework::Bytes(body, body + std::strlen(body)), headers,
                                              "main", "korvane://localhost", [](framework::Answer) {});
        EXPECT_FALSE(inv.ok()) << body;
    }
}

TEST(ArgsTest, InvocationIsAnsweredOnceAndNeverLeftHanging) {
    // Declared outside both scopes, since the callbacks write to it and the second fires while its
    // invocation is being destroyed.
    std::vector<std::string> answers;
    {
        framework::Headers headers;
        auto inv = framework::make_invocation("x", {}, headers, "main", "korvane://localhost",
                                              [&](framework::Answer a) { answers.push_back(a.body); });
        inv->resolve(1);
        // The call is already resolved, so this must add no second entry.
        inv->reject("late");
    }
    {
        framework::Headers headers;
        auto inv = framework::make_invocation("dropped", {}, headers, "main", "korvane://localhost",
                                              [&](framework::Answer a) { answers.push_back(std::to_string(a.status)); });
    }
    // "1" is the body from resolve; "400" is the status sent when the second invocation goes out
    // of scope unanswered.
    EXPECT_EQ(answers, (std::vector<std::string>{"1", "400"}));
}

}  // namespace
