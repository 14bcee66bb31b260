// The vault and secret commands against the Secret Service of the test session (gnome-keyring).
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "secrets/keychain.hpp"
#include "secrets/vault.hpp"
#include "support/process.hpp"

namespace fs = std::filesystem;

namespace {

// Every test process shares the one keyring of the session, so each case uses keys of its own.
std::string unique_key(const std::string& name) { return "test-" + name + "-" + std::to_string(::getpid()); }

// A second item under the same service and account, told apart by an extra attribute: what a
// keyring looks like after another program stored a copy.
// Items of the program's kind with one more attribute, so that two of them can share one key.
const SecretSchema with_copy = {
    "org.freedesktop.Secret.Generic",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {"copy", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

void store_copy(const std::string& key, const std::string& copy, const std::string& text) {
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
    secret_password_clear_sync(&with_copy, nullptr, &error, "service", "com.melvot.korvane", "account", key.c_str(),
                               nullptr);
    g_clear_error(&error);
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

namespace {

// A Secret Service whose one item is locked and whose unlock prompts nobody answers: Prompt is
// accepted and then nothing happens until the caller dismisses it. Served on a private bus from
// a thread of its own.
class UnansweredKeyring {
public:
    explicit UnansweredKeyring(std::string address) : address_(std::move(address)) {
        thread_ = std::thread([this] { serve(); });
        std::unique_lock lock(mutex_);
        ready_.wait_for(lock, std::chrono::seconds(10), [&] { return state_ != State::Starting; });
    }
    ~UnansweredKeyring() {
        {
            std::lock_guard lock(mutex_);
            if (loop_) g_main_loop_quit(loop_);
        }
        thread_.join();
    }
    bool serving() const { return state_ == State::Serving; }
    int prompts() const { return prompts_; }
    int dismissed() const { return dismissed_; }

private:
    static constexpr const char* kXml = R"(<node>
<interface name="org.freedesktop.Secret.Service">
  <method name="OpenSession"><arg type="s" direction="in"/><arg type="v" direction="in"/>
    <arg type="v" direction="out"/><arg type="o" direction="out"/></method>
  <method name="SearchItems"><arg type="a{ss}" direction="in"/>
    <arg type="ao" direction="out"/><arg type="ao" direction="out"/></method>
  <method name="Unlock"><arg type="ao" direction="in"/>
    <arg type="ao" direction="out"/><arg type="o" direction="out"/></method>
  <property name="Collections" type="ao" access="read"/>
</interface>
<interface name="org.freedesktop.Secret.Item">
  <property name="Locked" type="b" access="read"/>
  <property name="Attributes" type="a{ss}" access="read"/>
  <property name="Label" type="s" access="read"/>
  <property name="Created" type="t" access="read"/>
  <property name="Modified" type="t" access="read"/>
</interface>
<interface name="org.freedesktop.Secret.Prompt">
  <method name="Prompt"><arg type="s" direction="in"/></method>
  <method name="Dismiss"/>
  <signal name="Completed"><arg type="b"/><arg type="v"/></signal>
</interface>
</node>)";

    static void on_call(GDBusConnection* connection, const char*, const char* path, const char*, const char* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<UnansweredKeyring*>(data);
        std::string name = method;
        if (name == "OpenSession") {
            const char* algorithm = nullptr;
            g_variant_get(params, "(&sv)", &algorithm, nullptr);
            if (std::string(algorithm) != "plain") {
                g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.NotSupported",
                                                           "only plain sessions");
                return;
            }
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(vo)", g_variant_new_string(""), "/org/freedesktop/secrets/session/1"));
        } else if (name == "SearchItems") {
            const char* locked[] = {"/org/freedesktop/secrets/collection/login/1", nullptr};
            const char* none[] = {nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^ao^ao)", none, locked));
        } else if (name == "Unlock") {
            std::string prompt = "/org/freedesktop/secrets/prompt/p" + std::to_string(++self->next_prompt_);
            g_dbus_connection_register_object(connection, prompt.c_str(), self->info_->interfaces[2], &self->vtable_,
                                              self, nullptr, nullptr);
            const char* none[] = {nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^aoo)", none, prompt.c_str()));
        } else if (name == "Prompt") {
            ++self->prompts_;
            g_dbus_method_invocation_return_value(invocation, nullptr);
        } else if (name == "Dismiss") {
            ++self->dismissed_;
            g_dbus_method_invocation_return_value(invocation, nullptr);
            g_dbus_connection_emit_signal(connection, nullptr, path, "org.freedesktop.Secret.Prompt", "Completed",
                                          g_variant_new("(bv)", TRUE, g_variant_new_objv(nullptr, 0)), nullptr);
        }
    }

    static GVariant* on_property(GDBusConnection*, const char*, const char*, const char*, const char* property,
                                 GError**, gpointer) {
        std::string name = property;
        if (name == "Locked") return g_variant_new_boolean(TRUE);
        if (name == "Label") return g_variant_new_string("com.melvot.korvane: prompt-probe");
        if (name == "Created" || name == "Modified") return g_variant_new_uint64(0);
        if (name == "Attributes") {
            GVariantBuilder attributes;
            g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
            g_variant_builder_add(&attributes, "{ss}", "service", "com.melvot.korvane");
            g_variant_builder_add(&attributes, "{ss}", "account", "prompt-probe");
            return g_variant_builder_end(&attributes);
        }
        const char* collections[] = {"/org/freedesktop/secrets/collection/login", nullptr};
        return g_variant_new_objv(collections, -1);
    }

    void serve() {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        info_ = g_dbus_node_info_new_for_xml(kXml, nullptr);
        vtable_ = {on_call, on_property, nullptr, {}};
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GVariant* owned = nullptr;
        if (connection) {
            g_dbus_connection_register_object(connection, "/org/freedesktop/secrets", info_->interfaces[0], &vtable_,
                                              this, nullptr, nullptr);
            g_dbus_connection_register_object(connection, "/org/freedesktop/secrets/collection/login/1",
                                              info_->interfaces[1], &vtable_, this, nullptr, nullptr);
            owned = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", "org.freedesktop.secrets", 4u), nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        }
        {
            std::lock_guard lock(mutex_);
            state_ = owned ? State::Serving : State::Failed;
            if (owned) loop_ = g_main_loop_new(context, FALSE);
        }
        ready_.notify_all();
        if (owned) {
            g_variant_unref(owned);
            g_main_loop_run(loop_);
            g_main_loop_unref(loop_);
        }
        if (connection) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_dbus_node_info_unref(info_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    enum class State { Starting, Serving, Failed };
    std::string address_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::atomic<State> state_{State::Starting};
    GMainLoop* loop_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    GDBusInterfaceVTable vtable_{};
    int next_prompt_ = 0;
    std::atomic<int> prompts_{0}, dismissed_{0};
};

}  // namespace

// Six keychain calls, more than the blocking pool has threads, each waiting on an unlock prompt
// nobody answers: they give up after their (shortened) wait with the keychain error and dismiss
// their prompts, and a save issued while they wait is not held up.
TEST(Secrets, AnUnansweredUnlockPromptNeitherBlocksForeverNorHoldsUpASave) {
    using namespace std::chrono_literals;
    testing_support::PrivateBus bus(testing_support::PrivateBus::Keyring::none);
    UnansweredKeyring keyring(bus.address());
    ASSERT_TRUE(keyring.serving());
    auto downloads = fs::temp_directory_path() / ("korvane-prompt-" + std::to_string(::getpid()));
    fs::create_directories(downloads);

    testing_support::Child probe({SECRETS_PROMPT_PROBE, downloads.string()},
                                 {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}}, true);
    std::vector<std::string> lines;
    while (auto line = probe.read_line(40s)) lines.push_back(*line);
    EXPECT_EQ(probe.wait_for(10s), std::optional<int>(0)) << "the probe did not get every answer in time";
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines.front(), "saved") << "the save waited for the keychain calls";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind("keychain NoStorageAccess: ", 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find("not answered within 3000 ms"), std::string::npos) << lines[i];
    }
    EXPECT_EQ(keyring.prompts(), 6);
    EXPECT_EQ(keyring.dismissed(), 6) << "every prompt is taken down again";
    EXPECT_TRUE(fs::exists(downloads / "Fatura.pdf"));
    fs::remove_all(downloads);
}
