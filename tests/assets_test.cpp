// The asset table generated from tests/fixtures/assets/dist by the real generator, served through
// the lookup rules, with the page policy of the real application context.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "context/context.hpp"
#include "framework/assets.hpp"

namespace {

namespace fs = std::filesystem;

// Root of the source files; an asset's key is `/` followed by its path relative to this directory.
const fs::path kDist = fs::path(KORVANE_TEST_FIXTURES) / "assets" / "dist";

// Reads in binary mode so that the bytes compare exactly. A file that cannot be opened gives an
// empty string.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Builds a hash source as a Content-Security-Policy spells it, single quotes included. The 32 hash
// bytes become 44 base64 characters, which with the 8 characters `'sha256-` and the closing quote
// make 53. `EVP_EncodeBlock` also writes a terminating zero, so the buffer needs at least 45
// bytes.
std::string digest_of(const std::string& bytes) {
    unsigned char hash[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), hash);
    unsigned char base64[64] = {};
    EVP_EncodeBlock(base64, hash, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<const char*>(base64)) + "'";
}

// Built on first use and then shared by the tests, so a test that needs a changed context must
// work on a copy.
const framework::Context& context() {
    static const framework::Context value = korvane_context::build();
    return value;
}

// A failed lookup is recorded with its path and gives an empty response, so a loop over many cases
// goes on to the next one.
framework::assets::Response serve(std::string_view path) {
    auto response = framework::assets::serve(context(), path);
    EXPECT_TRUE(response.ok()) << path << ": " << (response.ok() ? "" : response.error());
    return response.ok() ? *response : framework::assets::Response{};
}

// Splits the policy at `;` and returns what follows the directive's name. For `default-src 'self';
// object-src 'none'` and `object-src`, the second part loses its leading space and yields
// `'none'`. Matching the name with a space after it keeps `script-src` from also matching
// `script-src-elem`.
std::string source_list(const std::string& policy, const std::string& directive) {
    std::stringstream parts(policy);
    std::string part;
    while (std::getline(parts, part, ';')) {
        if (!part.empty() && part.front() == ' ') part.erase(0, 1);
        if (part.rfind(directive + " ", 0) == 0) return part.substr(directive.size() + 1);
    }
    return "<absent>";
}

TEST(Assets, TableHoldsEveryFileOfTheDistUnderItsKey) {
    std::set<std::string> expected;
    // The expected keys come from the directory itself, so adding a file to the fixture needs no
    // change here.
    for (const auto& entry : fs::recursive_directory_iterator(kDist))
        if (entry.is_regular_file()) expected.insert("/" + fs::relative(entry.path(), kDist).generic_string());
    const auto& table = context().assets;
    std::set<std::string> keys;
    for (const auto& file : table.files) {
        keys.insert(std::string(file.key));
        // Comparing addresses shows that the lookup leads to this very element. It also catches a
        // key listed twice, which the set would hide: one of the two elements could not be the one
        // found.
        EXPECT_EQ(table.find(file.key), &file) << file.key;
    }
    EXPECT_EQ(keys, expected);
    // The table's own lookup is exact, with no fallback, no case folding and no trimming of
    // slashes. Those rules belong to `serve`.
    for (std::string_view absent : {"", "/", "index.html", "/index.htm", "/index.html/", "/INDEX.HTML", "/assets"})
        EXPECT_EQ(table.find(absent), nullptr) << absent;
}

TEST(Assets, EveryFileDecompressesToItsSourceBytes) {
    for (const auto& file : context().assets.files) {
        const auto response = serve(file.key);
        EXPECT_EQ(response.key, file.key);
        // The leading slash has to be cut off, because joining a path with an absolute one would
        // discard `kDist`.
        EXPECT_EQ(response.body, read(kDist / std::string(file.key.substr(1)))) << file.key;
    }
}

TEST(Assets, ScriptDigestsMatchTheScriptsOneToOne) {
    std::map<std::string, int> owners;
    for (const auto& digest : context().assets.script_digests) owners[std::string(digest)] = 0;
    // The map merges equal digests, so a smaller size reveals a repeated one.
    EXPECT_EQ(owners.size(), context().assets.script_digests.size()) << "a digest is listed twice";
    int scripts = 0;
    for (const auto& file : context().assets.files) {
        if (!file.key.ends_with(".js")) continue;
        ++scripts;
        // Hashes the decompressed body, since a browser checks the script text it runs and not the
        // stored form.
        const std::string digest = digest_of(serve(file.key).body);
        EXPECT_EQ(digest.size(), 53u);
        // Must stop here on an unknown digest, because the increment below would otherwise insert
        // it into the map.
        ASSERT_TRUE(owners.contains(digest)) << file.key;
        ++owners[digest];
    }
    EXPECT_EQ(scripts, 2);
    // A count of 0 is a digest that belongs to no script, and 2 means that two scripts have the
    // same bytes.
    for (const auto& [digest, count] : owners) EXPECT_EQ(count, 1) << digest;
}

TEST(Assets, InlineScriptsOfAPageGetTheirOwnDigests) {
    const auto& pages = context().assets.page_script_digests;
    ASSERT_TRUE(pages.contains("/index.html"));
    // A page without inline scripts is still listed, with an empty list.
    EXPECT_TRUE(pages.at("/index.html").empty());
    ASSERT_TRUE(pages.contains("/inline.html"));
    // The hash covers exactly the text between the script tags, so one more space in the fixture
    // would change it.
    EXPECT_EQ(pages.at("/inline.html"), std::vector<std::string>{digest_of("window.korvaneInline = 1;")});
    const auto policy = serve("/inline").csp.value_or("");
    EXPECT_NE(source_list(policy, "script-src").find(digest_of("window.korvaneInline = 1;")), std::string::npos);
}

TEST(Assets, LookupRules) {
    // A request can reach a file by its exact key, by its name without `.html` or through the
    // `index.html` of a directory; what matches nothing gets the root page, even a missing `.js`.
    // The query is ignored and percent codes are decoded, so `%C3%A7` becomes `ç` and `%20` a
    // space. `%zz` is no hex code and `%FF%FE` is not valid UTF-8, and both end at the root page.
    const struct {
        std::string_view request;
        std::string_view key;
    } cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/faturalar/3f2a9c1e-7b4d-4e8a-9c21-5d6e7f8a9b0c", "/index.html"},
        {"/faturalar/", "/index.html"},
        {"/yeni", "/index.html"},
        {"/assets/missing.js", "/index.html"},
        {"/assets/index-Bq3xY7aD.js", "/assets/index-Bq3xY7aD.js"},
        {"/assets/index-Bq3xY7aD.js?v=1", "/assets/index-Bq3xY7aD.js"},
        {"/inline", "/inline.html"},
        {"/docs", "/docs/index.html"},
        {"/docs/", "/docs/index.html"},
        {"/assets/%C3%A7izelge%201.txt", "/assets/çizelge 1.txt"},
        {"/assets/icon%2DAb12Cd34.png", "/assets/icon-Ab12Cd34.png"},
        {"%2Fassets%2Froute-C9kPz2Lm.js", "/assets/route-C9kPz2Lm.js"},
        {"/assets/%zz", "/index.html"},
        {"/assets/%FF%FE", "/index.html"},
        {"/assets/../index.html", "/index.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(serve(c.request).key, c.key) << c.request;
}

TEST(Assets, OnlyHtmlCarriesThePolicyAndEachKindItsType) {
    const struct {
        std::string_view request;
        std::string_view mime;
        bool policy;
    } cases[] = {
        {"/", "text/html; charset=utf-8", true},
        {"/faturalar/123", "text/html; charset=utf-8", true},
        {"/docs", "text/html; charset=utf-8", true},
        {"/assets/index-Bq3xY7aD.js", "text/javascript; charset=utf-8", false},
        {"/assets/index-D4fGh8Jk.css", "text/css; charset=utf-8", false},
        {"/assets/inter-latin-wght-normal-Dx4kXJAl.woff2", "font/woff2", false},
        {"/assets/icon-Ab12Cd34.png", "image/png", false},
        {"/assets/%C3%A7izelge%201.txt", "text/plain; charset=utf-8", false},
    };
    for (const auto& c : cases) {
        const auto response = serve(c.request);
        EXPECT_EQ(response.mime, c.mime) << c.request;
        // The policy must be absent on other kinds, not merely empty.
        EXPECT_EQ(response.csp.has_value(), c.policy) << c.request;
    }
    // Asked of `mime_type` directly, so the fixture need not hold such files. `.TTF` shows that
    // case is ignored, and in `/a.v1/file` the dot belongs to a directory and so starts no
    // extension.
    const std::pair<std::string_view, std::string_view> types[] = {
        {"/a.TTF", "font/ttf"}, {"/a.svg", "image/svg+xml"}, {"/a.wasm", "application/wasm"},
        {"/a.json", "application/json"}, {"/a.ico", "image/vnd.microsoft.icon"},
        {"/a.v1/file", "application/octet-stream"}, {"/noextension", "application/octet-stream"},
    };
    for (const auto& [key, mime] : types) EXPECT_EQ(framework::assets::mime_type(key), mime) << key;
}

TEST(Assets, PolicyOfTheApplicationPage) {
    const std::string policy = serve("/").csp.value_or("");
    // The comparison is on the whole string, so the digests must follow the two keywords in the
    // order of the table.
    std::string scripts = "'self' 'wasm-unsafe-eval'";
    for (const auto& digest : context().assets.script_digests) scripts += " " + std::string(digest);
    EXPECT_EQ(source_list(policy, "script-src"), scripts);
    EXPECT_EQ(source_list(policy, "style-src"), "'self' 'unsafe-inline'");
    EXPECT_EQ(source_list(policy, "connect-src"), "'self' ipc: ipc://localhost");
    EXPECT_EQ(source_list(policy, "default-src"), "'self'");
    EXPECT_EQ(source_list(policy, "object-src"), "'none'");
    EXPECT_EQ(source_list(policy, "frame-src"), "'self' blob: data: about:");
    // Semicolons separate the directives, so the count starts at one and nine of them make ten.
    // This notices a directive added or dropped beyond those compared above.
    std::size_t directives = 1;
    for (char c : policy) directives += c == ';';
    EXPECT_EQ(directives, 10u);
}

TEST(Assets, BrokenEntryIsAnErrorNotACrash) {
    static constexpr std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0x00, 0x12};
    // Static, so that the lambda below can refer to it without a capture.
    static const framework::EmbeddedFile broken{"/index.html", garbage};
    // The replaced lookup goes into a copy, which leaves the shared context intact for the other
    // tests.
    framework::Context broken_context = context();
    broken_context.assets.find = [](std::string_view key) { return key == "/index.html" ? &broken : nullptr; };
    // Calls the framework directly, because the local `serve` would record the expected error as a
    // failure.
    EXPECT_FALSE(framework::assets::serve(broken_context, "/").ok());
    // With no root page in the table, the fallback has nothing to return and must report an error.
    broken_context.assets.find = [](std::string_view) -> const framework::EmbeddedFile* { return nullptr; };
    EXPECT_FALSE(framework::assets::serve(broken_context, "/").ok());
}

}  // namespace
