// Scope matching on normalised URLs and canonical paths, against real files and symlinks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/permissions.hpp"

namespace {

namespace fs = std::filesystem;
using framework::Scope;
using framework::ScopeEntry;
namespace permissions = framework::permissions;

ScopeEntry url(std::string pattern) { return {ScopeEntry::Kind::Url, std::move(pattern)}; }
ScopeEntry path(std::string pattern) { return {ScopeEntry::Kind::Path, std::move(pattern)}; }

TEST(Permissions, GrantNeedsLabelOriginAndOperation) {
    framework::Permissions table{"main", {"vault_read", "http/fetch"}, {}};
    const struct {
        std::string_view label, origin, operation;
        bool allowed;
    } cases[] = {
        {"main", "korvane://localhost", "vault_read", true},
        {"main", "korvane://localhost", "http/fetch", true},
        {"main", "korvane://localhost", "vault_write", false},
        {"main", "korvane://localhost", "fetch", false},
        {"main", "korvane://localhost", "", false},
        {"other", "korvane://localhost", "vault_read", false},
        {"", "korvane://localhost", "vault_read", false},
        {"Main", "korvane://localhost", "vault_read", false},
        {"main", "https://evil.example", "vault_read", false},
        {"main", "korvane://localhost.evil", "vault_read", false},
        {"main", "korvane://evil", "vault_read", false},
        {"main", "http://localhost", "vault_read", false},
        {"main", "", "vault_read", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(permissions::allowed(table, c.label, c.origin, c.operation), c.allowed)
            << c.label << " " << c.origin << " " << c.operation;
    EXPECT_FALSE(permissions::allowed(framework::Permissions{}, "", "korvane://localhost", "vault_read"));
}

TEST(Permissions, NormalizeUrl) {
    const struct {
        std::string_view input;
        std::optional<std::string> normal;
    } cases[] = {
        {"https://example.com", "https://example.com/"},
        {"HTTPS://Example.COM/A/b", "https://example.com/A/b"},
        {"https://example.com:443/x", "https://example.com/x"},
        {"http://example.com:80/x", "http://example.com/x"},
        {"https://example.com:0443/x", "https://example.com/x"},
        {"https://example.com:/x", "https://example.com/x"},
        {"https://example.com:8443/x", "https://example.com:8443/x"},
        {"http://127.0.0.1:5173/a", "http://127.0.0.1:5173/a"},
        {"http://[::1]:8080/a", "http://[::1]:8080/a"},
        {"https://example.com/a/./b/../c", "https://example.com/a/c"},
        {"https://example.com/a/..", "https://example.com/"},
        {"https://example.com/../../x", "https://example.com/x"},
        {"https://example.com/a/%2e%2E/x", "https://example.com/x"},
        {"https://example.com/%7euser/%41", "https://example.com/~user/A"},
        {"https://example.com/a%2fb%3F", "https://example.com/a%2Fb%3F"},
        {"https://example.com/a?b=../c#d", "https://example.com/a?b=../c#d"},
        {"https://example.com?q", "https://example.com/?q"},
        {"https://user@example.com/", std::nullopt},
        {"https://user:pass@example.com/", std::nullopt},
        {"https://example.com:99999/", std::nullopt},
        {"https://example.com:12a/", std::nullopt},
        {"https://exa mple.com/", std::nullopt},
        {"https://example.com/a b", std::nullopt},
        {"https://example.com\\@evil.com/", std::nullopt},
        {"https://exa%6Dple.com/", std::nullopt},
        {"https://example.com/%zz", std::nullopt},
        {"https://example.com/%4", std::nullopt},
        {"https://ex\xC3\xA4mple.com/", std::nullopt},
        {"https:///x", std::nullopt},
        {"https:example.com/x", std::nullopt},
        {"ftp://example.com/", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"example.com/x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(permissions::normalize_url(c.input), c.normal) << c.input;
}

TEST(Permissions, UrlScope) {
    const Scope http{{url("https://earsivportal.efatura.gov.tr/*"), url("https://www.tcmb.gov.tr/kurlar/*")}, {}};
    const struct {
        std::string_view url;
        bool allowed;
    } cases[] = {
        {"https://earsivportal.efatura.gov.tr/earsiv-services/dispatch", true},
        {"https://earsivportal.efatura.gov.tr/", true},
        {"https://earsivportal.efatura.gov.tr", true},
        {"HTTPS://EarsivPortal.Efatura.GOV.TR/x", true},
        {"https://earsivportal.efatura.gov.tr:443/x", true},
        {"http://earsivportal.efatura.gov.tr/x", false},
        {"https://earsivportal.efatura.gov.tr:8443/x", false},
        {"https://earsivportal.efatura.gov.tr.evil.com/x", false},
        {"https://earsivportal.efatura.gov.tr@evil.com/x", false},
        {"https://user:pw@earsivportal.efatura.gov.tr/x", false},
        {"https://evil.com/earsivportal.efatura.gov.tr/", false},
        {"https://www.tcmb.gov.tr/kurlar/today.xml", true},
        {"https://www.tcmb.gov.tr/kurlar/202401/02012024.xml", true},
        {"https://www.tcmb.gov.tr/kurlar/a/../today.xml", true},
        {"https://www.tcmb.gov.tr/%6Burlar/today.xml", true},
        {"https://www.tcmb.gov.tr/", false},
        {"https://www.tcmb.gov.tr/kurlar", false},
        {"https://www.tcmb.gov.tr/kurlarx/today.xml", false},
        {"https://www.tcmb.gov.tr/KURLAR/today.xml", false},
        {"https://www.tcmb.gov.tr/kurlar/../x", false},
        {"https://www.tcmb.gov.tr/kurlar/%2e%2e/x", false},
        {"https://www.tcmb.gov.tr/kurlar/.%2E/x", false},
        {"https://www.tcmb.gov.tr/kurlar%2F..%2Fx", false},
        {"https://www.tcmb.gov.tr\\kurlar\\today.xml", false},
        {"http://www.tcmb.gov.tr/kurlar/today.xml", false},
        {"https://www.tcmb.gov.tr:99999/kurlar/x", false},
        {"", false},
        {"not a url", false},
    };
    for (const auto& c : cases) EXPECT_EQ(permissions::url_in_scope(http, c.url), c.allowed) << c.url;

    const Scope exact{{url("https://github.com/melvot/korvane")}, {}};
    EXPECT_TRUE(permissions::url_in_scope(exact, "https://github.com/melvot/korvane"));
    EXPECT_TRUE(permissions::url_in_scope(exact, "HTTPS://GitHub.com:443/melvot/korvane"));
    for (std::string_view other : {"https://github.com/melvot/korvane/issues", "https://github.com/melvot/korvane/",
                                   "https://github.com/melvot/korvane-other", "https://github.com/melvot",
                                   "https://github.com/", "https://github.com/melvot/korvane?tab=x"})
        EXPECT_FALSE(permissions::url_in_scope(exact, other)) << other;

    // A pattern without a slash before its star still stops at the host.
    const Scope loose{{url("https://example.com*")}, {}};
    EXPECT_TRUE(permissions::url_in_scope(loose, "https://example.com/a"));
    EXPECT_FALSE(permissions::url_in_scope(loose, "https://example.com.evil.net/a"));

    const Scope with_deny{{url("https://example.com/*")}, {url("https://example.com/private/*")}};
    EXPECT_TRUE(permissions::url_in_scope(with_deny, "https://example.com/public"));
    EXPECT_FALSE(permissions::url_in_scope(with_deny, "https://example.com/private/x"));
    EXPECT_FALSE(permissions::url_in_scope(with_deny, "https://example.com/public/../private/x"));

    const Scope path_only{{path("$DOWNLOAD/*")}, {}};
    EXPECT_FALSE(permissions::url_in_scope(path_only, "https://example.com/"));
}

class PathScope : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("korvane-permissions-" + std::to_string(::getpid()));
        fs::remove_all(root);
        downloads = root / "home" / "Downloads";
        fs::create_directories(downloads / "sub");
        fs::create_directories(root / "secret");
        fs::create_directories(root / "home" / "Downloads-evil");
        touch(downloads / "fatura.pdf");
        touch(downloads / "sub" / "arsiv.zip");
        touch(root / "secret" / "key.txt");
        touch(root / "home" / "Downloads-evil" / "x.pdf");
        fs::create_directory_symlink(root / "secret", downloads / "link-out");
        fs::create_symlink(root / "secret" / "key.txt", downloads / "key.pdf");
        fs::create_directory_symlink(downloads / "sub", downloads / "link-in");
        fs::create_directory_symlink(downloads, root / "downloads-link");
    }
    void TearDown() override { fs::remove_all(root); }

    static void touch(const fs::path& file) { std::ofstream(file) << "x"; }

    fs::path root, downloads;
    const Scope scope{{path("$DOWNLOAD/*")}, {}};
};

TEST_F(PathScope, OnlyFilesInsideTheDownloadsFolder) {
    const struct {
        fs::path path;
        bool allowed;
    } cases[] = {
        {downloads / "fatura.pdf", true},
        {downloads / "sub" / "arsiv.zip", true},
        {downloads / "yeni" / "henuz-yok.pdf", true},
        {downloads / "link-in" / "arsiv.zip", true},
        {downloads / "sub" / ".." / "fatura.pdf", true},
        {downloads / ".." / "Downloads" / "fatura.pdf", true},
        {downloads, false},
        {downloads / "", false},
        {downloads / ".." / "x", false},
        {downloads / ".." / ".." / "secret" / "key.txt", false},
        {downloads / "yok" / ".." / ".." / "x", false},
        {downloads / "link-out" / "key.txt", false},
        {downloads / "key.pdf", false},
        {root / "home" / "Downloads-evil" / "x.pdf", false},
        {root / "secret" / "key.txt", false},
        {"/etc/passwd", false},
        {"fatura.pdf", false},
        {"", false},
        {fs::path(downloads.string() + std::string("/a\0/../../x", 11)), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(permissions::path_in_scope(scope, c.path, downloads).has_value(), c.allowed) << c.path;
}

// ".." after a link climbs from the link's target for the kernel but from the link itself for
// GIO: the path that passed must be the one acted on, and it must mean the same to both.
TEST_F(PathScope, TheAllowedPathIsTheOneCheckedNotTheTextGiven) {
    fs::path deep = downloads;
    for (int i = 1; i <= 6; ++i) deep /= "d" + std::to_string(i);
    fs::create_directories(deep);
    touch(deep / "fatura.pdf");
    fs::create_directory_symlink(deep, downloads / "deep");
    const fs::path cases[] = {
        downloads / "deep" / ".." / ".." / ".." / "secret" / "key.txt",
        downloads / "deep" / ".." / ".." / ".." / ".." / ".." / ".." / "secret" / "key.txt",
        downloads / "deep" / "fatura.pdf",
        downloads / "link-in" / ".." / "fatura.pdf",
    };
    for (const auto& text : cases) {
        auto checked = permissions::path_in_scope(scope, text, downloads);
        ASSERT_TRUE(checked) << text;
        // No link and no dot-segment is left, so no later reading of it can land elsewhere.
        EXPECT_EQ(checked->lexically_normal(), *checked) << text;
        EXPECT_EQ(fs::weakly_canonical(*checked), *checked) << text;
        auto relative = checked->lexically_relative(downloads);
        EXPECT_FALSE(relative.empty() || *relative.begin() == "..") << text << " allowed as " << *checked;
        std::error_code ec;
        EXPECT_FALSE(fs::equivalent(*checked, root / "secret" / "key.txt", ec)) << text;
    }
}

TEST_F(PathScope, DownloadsFolderReachedThroughASymlink) {
    const fs::path linked = root / "downloads-link";
    EXPECT_TRUE(permissions::path_in_scope(scope, downloads / "fatura.pdf", linked));
    EXPECT_TRUE(permissions::path_in_scope(scope, linked / "fatura.pdf", downloads));
    EXPECT_FALSE(permissions::path_in_scope(scope, linked / ".." / "secret" / "key.txt", linked));
}

TEST_F(PathScope, NoDownloadsFolderOrOtherEntries) {
    EXPECT_FALSE(permissions::path_in_scope(scope, downloads / "fatura.pdf", ""));
    const Scope other{{path("$DOWNLOADS/*"), url("https://example.com/*")}, {}};
    EXPECT_FALSE(permissions::path_in_scope(other, downloads / "fatura.pdf", downloads));
    const Scope exact{{path("$DOWNLOAD/fatura.pdf")}, {path("$DOWNLOAD/sub/*")}};
    EXPECT_TRUE(permissions::path_in_scope(exact, downloads / "sub" / ".." / "fatura.pdf", downloads));
    EXPECT_FALSE(permissions::path_in_scope(exact, downloads / "sub" / "arsiv.zip", downloads));
    const Scope denied{{path("$DOWNLOAD/*")}, {path("$DOWNLOAD/sub/*")}};
    EXPECT_TRUE(permissions::path_in_scope(denied, downloads / "fatura.pdf", downloads));
    EXPECT_FALSE(permissions::path_in_scope(denied, downloads / "link-in" / "arsiv.zip", downloads));
}

}  // namespace
