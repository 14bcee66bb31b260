// The vault and secret commands against the Secret Service of the test session (gnome-keyring).
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "secrets/keychain.hpp"
#include "secrets/vault.hpp"

namespace fs = std::filesystem;

namespace {

// Every test process shares the one keyring of the session, so each case uses keys of its own.
std::string unique_key(const std::string& name) { return "test-" + name + "-" + std::to_string(::getpid()); }

// A second item under the same service and account, told apart by an extra attribute: what a
// keyring looks like after another program stored a copy.
void store_copy(const std::string& key, const std::string& copy, const std::string& text) {
    static const SecretSchema with_copy = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"copy", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    GError* error = nullptr;
    bool ok = secret_password_store_sync(&with_copy, SECRET_COLLECTION_DEFAULT, "copy", text.c_str(), nullptr,
                                         &error, "service", "com.melvot.korvane", "account", key.c_str(), "copy",
                                         copy.c_str(), nullptr);
    ASSERT_TRUE(ok) << (error ? error->message : "");
}

std::string output_of(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    ::pclose(pipe);
    return out;
}

}  // namespace

// The only case that touches the item "vault", so parallel test processes never race on it.
TEST(Vault, WriteThenReadGivesTheSameBytes) {
    secrets::VaultStore store;
    ASSERT_TRUE(secrets::secret_delete("vault"));
    auto empty = secrets::vault_read(store);
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(*empty, std::nullopt) << "no vault item yet reads as none";

    std::string mebibyte(1 << 20, 'x');
    for (std::size_t i = 0; i < mebibyte.size(); i += 997) mebibyte[i] = static_cast<char>('a' + i % 26);
    const std::string documents[] = {
        R"({"passwords":{"a":"s3cr3t"}})",
        "not JSON at all {",
        "Şirket şifresi: ğüşiöçĞÜŞİÖÇ — “tırnak” ’",
        std::string("with\0nul", 8),
        "",
        mebibyte,
    };
    for (const auto& text : documents) {
        ASSERT_TRUE(secrets::vault_write(store, text));
        auto back = secrets::vault_read(store);
        ASSERT_TRUE(back) << back.error();
        ASSERT_TRUE(back->has_value());
        EXPECT_EQ(back->value().size(), text.size());
        EXPECT_TRUE(back->value() == text) << "first bytes: " << text.substr(0, 40);
    }

    // The secret commands address the same item.
    ASSERT_TRUE(secrets::vault_write(store, "second"));
    auto same = secrets::secret_get("vault");
    ASSERT_TRUE(same) << same.error();
    EXPECT_EQ(*same, std::optional<std::string>("second"));
}

TEST(Secrets, EmptyKeyIsRefusedAsInvalid) {
    auto got = secrets::secret_get("");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().rfind("Invalid: ", 0), 0u) << got.error();
    auto removed = secrets::secret_delete("");
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().rfind("Invalid: ", 0), 0u) << removed.error();
}

TEST(Secrets, MissingKeyReadsAndDeletesAsNull) {
    auto key = unique_key("missing");
    auto got = secrets::secret_get(key);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, std::nullopt);
    for (int i = 0; i < 2; ++i) {
        auto removed = secrets::secret_delete(key);
        EXPECT_TRUE(removed) << "delete " << i + 1 << ": " << removed.error();
    }
}

TEST(Secrets, DeleteRemovesTheItem) {
    auto key = unique_key("delete");
    auto handle = secrets::entry(key);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(std::holds_alternative<secrets::Done>(secrets::set_password(*handle, "eski şifre")));
    EXPECT_EQ(*secrets::secret_get(key), std::optional<std::string>("eski şifre"));
    ASSERT_TRUE(secrets::secret_delete(key));
    EXPECT_EQ(*secrets::secret_get(key), std::nullopt);
}

TEST(Secrets, TwoItemsForOneKeyAreAmbiguous) {
    auto key = unique_key("ambiguous");
    store_copy(key, "1", "first");
    store_copy(key, "2", "second");

    auto got = secrets::secret_get(key);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().rfind("Ambiguous: ", 0), 0u) << got.error();
    auto removed = secrets::secret_delete(key);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().rfind("Ambiguous: ", 0), 0u) << removed.error();
    auto handle = secrets::entry(key);
    auto stored = secrets::set_password(*handle, "third");
    ASSERT_TRUE(std::holds_alternative<secrets::KeychainError>(stored));
    EXPECT_EQ(std::get<secrets::KeychainError>(stored).kind, secrets::ErrorKind::Ambiguous);

    GError* error = nullptr;
    secret_password_clear_sync(nullptr, nullptr, &error, "service", "com.melvot.korvane", "account", key.c_str(),
                               nullptr);
}

TEST(Secrets, DataThatIsNotUtf8IsBadEncoding) {
    auto key = unique_key("encoding");
    auto handle = secrets::entry(key);
    ASSERT_TRUE(std::holds_alternative<secrets::Done>(secrets::set_password(*handle, "\xff\xfe\x80")));
    auto got = secrets::secret_get(key);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().rfind("BadEncoding: ", 0), 0u) << got.error();
    ASSERT_TRUE(secrets::secret_delete(key));
}

// With no Secret Service on the bus every command fails with NoStorageAccess, and nothing lands
// on disk instead: there is no plaintext fallback.
TEST(Secrets, NoSecretServiceIsNoStorageAccess) {
    auto dir = fs::temp_directory_path() / ("korvane-nobus-" + std::to_string(::getpid()));
    fs::create_directories(dir / "home");
    {
        std::ofstream config(dir / "bus.conf");
        config << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>
<policy context="default">
<allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
</policy>
</busconfig>)";
    }
    // A hung probe must fail the case, not stall the suite.
    auto env = "timeout 10 env HOME=" + (dir / "home").string() + " XDG_DATA_HOME=" + (dir / "home/data").string() +
               " XDG_RUNTIME_DIR=" + dir.string() + " ";
    struct Case {
        const char* name;
        std::string command;
    };
    const Case cases[] = {
        {"nothing listens at the bus address",
         env + "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "nobody").string() + " " SECRETS_PROBE},
        {"a bus without a keyring",
         env + "dbus-run-session --config-file=" + (dir / "bus.conf").string() + " -- " SECRETS_PROBE},
    };
    for (const auto& c : cases) {
        auto out = output_of(c.command + " 2>/dev/null");
        std::size_t lines = 0;
        for (std::size_t at = 0; at < out.size();) {
            auto end = out.find('\n', at);
            auto line = out.substr(at, end - at);
            EXPECT_EQ(line.rfind("NoStorageAccess: ", 0), 0u) << c.name << ": " << line;
            ++lines;
            at = end == std::string::npos ? out.size() : end + 1;
        }
        EXPECT_EQ(lines, 3u) << c.name << ": " << out;
        EXPECT_TRUE(fs::is_empty(dir / "home")) << c.name;
    }
    fs::remove_all(dir);
}
