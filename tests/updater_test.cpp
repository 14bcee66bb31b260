// The updater against a local HTTPS manifest server, with a signing key made for the test.
#include <gtest/gtest.h>
#include <sodium.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "framework/updater.hpp"
#include "support/process.hpp"
#include "support/tls_server.hpp"

namespace {

namespace fs = std::filesystem;
namespace updater = framework::updater;
using testing_support::Reply;

// The length macro counts the closing NUL that sodium writes, so the last character is dropped
// afterwards. Three bytes need a buffer of 5 and give 4 characters.
std::string b64(const std::uint8_t* data, std::size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}
std::string b64(const std::string& s) { return b64(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

// A minisign key pair: the public key as the build setting holds it, and a signer.
struct Key {
    // Random bytes that name the key pair. They go into both the public key and each signature,
    // which is how a verifier can match the two.
    std::uint8_t id[8];
    std::uint8_t pk[crypto_sign_PUBLICKEYBYTES];
    std::uint8_t sk[crypto_sign_SECRETKEYBYTES];

    // sodium_init returns 1 when the library is already set up, which happens from the second Key
    // on, so any result from 0 up is fine.
    Key() {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk, sk);
        randombytes_buf(id, sizeof id);
    }

    // Base64 is applied twice: the raw key is "Ed", 8 id bytes and 32 key bytes, 42 in all,
    // encoded as the second line of a minisign key file, and then the whole file text is encoded
    // again.
    std::string pubkey() const {
        std::string raw = "Ed" + std::string(reinterpret_cast<const char*>(id), 8) +
                          std::string(reinterpret_cast<const char*>(pk), sizeof pk);
        return b64("untrusted comment: minisign public key\n" + b64(raw) + "\n");
    }

    // Produces the four lines of a minisign signature file, encoded as a whole: untrusted comment,
    // signature, trusted comment, global signature. The trusted comment is where the updater finds
    // the signed version, as in "version:0.2.0".
    std::string sign(const std::string& data, const std::string& comment, bool prehashed = false) const {
        std::uint8_t sig[crypto_sign_BYTES];
        if (prehashed) {
            // The prehashed form signs a 64-byte BLAKE2b digest in place of the data, and the "ED"
            // tag below tells the verifier to hash first.
            std::uint8_t digest[64];
            crypto_generichash(digest, sizeof digest, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
                               nullptr, 0);
            crypto_sign_detached(sig, nullptr, digest, sizeof digest, sk);
        } else {
            crypto_sign_detached(sig, nullptr, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), sk);
        }
        std::string raw = std::string(prehashed ? "ED" : "Ed") + std::string(reinterpret_cast<const char*>(id), 8) +
                          std::string(reinterpret_cast<const char*>(sig), sizeof sig);
        // The global signature covers the first signature followed by the trusted comment. This
        // ties the two together, so a comment cannot be altered or moved to another signature
        // unnoticed.
        std::string global_input = std::string(reinterpret_cast<const char*>(sig), sizeof sig) + comment;
        std::uint8_t global[crypto_sign_BYTES];
        crypto_sign_detached(global, nullptr, reinterpret_cast<const std::uint8_t*>(global_input.data()),
                             global_input.size(), sk);
        return b64("untrusted comment: signature from minisign secret key\n" + b64(raw) + "\ntrusted comment: " +
                   comment + "\n" + b64(global, sizeof global) + "\n");
    }
};

// A view, not a copy: the string must live as long as the span is used. A temporary such as data +
// "!" lasts until the end of the full expression, which covers the call to verify.
std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(UpdaterSignature, PlainAndPrehashedFormsAndTheSignedVersion) {
    Key key, other;
    const std::string data = "update archive bytes";
    const std::string comment = "timestamp:1700000000\tfile:korvane.tar.gz\tversion:0.2.0";
    EXPECT_TRUE(updater::verify(key.pubkey(), key.sign(data, comment), bytes(data), "0.2.0"));
    EXPECT_TRUE(updater::verify(key.pubkey(), key.sign(data, comment, true), bytes(data), "0.2.0"));
    // Passing nullopt as the version skips that comparison, so a comment without a version field
    // is accepted.
    EXPECT_TRUE(updater::verify(key.pubkey(), key.sign(data, "timestamp:1 file:x"), bytes(data), std::nullopt));

    struct Case {
        const char* why;
        framework::Result<void> result;
    };
    std::string signature = key.sign(data, comment);
    // A trusted comment changed after signing: the global signature no longer covers it.
    std::string forged = b64(std::string("untrusted comment: x\n") +
                             [&] {
                                 // Decoded base64 is shorter than its text, so a buffer of the
                                 // encoded size is large enough; len then gives the real length.
                                 std::string raw(signature.size(), '\0');
                                 std::size_t len = 0;
                                 sodium_base642bin(reinterpret_cast<std::uint8_t*>(raw.data()), raw.size(),
                                                   signature.data(), signature.size(), nullptr, &len, nullptr,
                                                   sodium_base64_VARIANT_ORIGINAL);
                                 raw.resize(len);
                                 // l1, l2 and l3 are where the second, third and fourth lines
                                 // start. The new text keeps the signature line and the global
                                 // signature line and replaces just the trusted comment between
                                 // them.
                                 auto l1 = raw.find('\n') + 1, l2 = raw.find('\n', l1) + 1, l3 = raw.find('\n', l2) + 1;
                                 return raw.substr(l1, l2 - l1) + "trusted comment: timestamp:1 version:0.3.0\n" +
                                        raw.substr(l3);
                             }());
    // Each row differs from the accepted call in one respect. The forged comment is checked
    // against 0.3.0, the version it claims, so that the refusal has to come from the global
    // signature and not from a version mismatch.
    Case cases[] = {
        {"data changed", updater::verify(key.pubkey(), signature, bytes(data + "!"), "0.2.0")},
        {"another key", updater::verify(other.pubkey(), signature, bytes(data), "0.2.0")},
        {"another version", updater::verify(key.pubkey(), signature, bytes(data), "0.3.0")},
        {"no version", updater::verify(key.pubkey(), key.sign(data, "timestamp:1"), bytes(data), "0.2.0")},
        {"forged comment", updater::verify(key.pubkey(), forged, bytes(data), "0.3.0")},
        {"not base64", updater::verify(key.pubkey(), "@@@", bytes(data), std::nullopt)},
        {"bad key", updater::verify(b64("untrusted comment: x\nAAAA\n"), signature, bytes(data), std::nullopt)},
    };
    for (const auto& c : cases) EXPECT_FALSE(c.result) << c.why;
}

// Parts compare as numbers, so 0.10.0 is above 0.9.0 and beta.2 below beta.11. A pre-release comes
// before its release, a numeric identifier before a worded one, and build data after "+" does not
// count.
TEST(UpdaterVersions, SemanticOrder) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"0.2.0", "0.1.0", 1},      {"0.1.0", "0.1.0", 0},          {"0.0.9", "0.1.0", -1},
        {"0.10.0", "0.9.0", 1},     {"1.0.0-beta", "1.0.0", -1},    {"1.0.0-beta.2", "1.0.0-beta.11", -1},
        {"1.0.0-alpha", "1.0.0-1", 1}, {"0.1.0+build.5", "0.1.0", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(updater::compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // Malformed versions give nullopt instead of an order: a missing part, a prefix, a leading
    // zero, an empty pre-release, letters, and a number too large for 64 bits.
    for (const char* bad : {"1.0", "v1.0.0", "01.0.0", "1.0.0-", "a.b.c", "99999999999999999999.0.0"})
        EXPECT_EQ(updater::compare_versions(bad, "0.1.0"), std::nullopt) << bad;
}

// Gives each test a temporary directory, a running HTTPS server and version 0.1.0 installed in
// app/korvane. The install has a parent folder to itself, so a test can list app/ to see whether
// an update left anything beside it.
class UpdaterServer : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/korvane-updater-XXXXXX";
        dir_ = mkdtemp(tmpl);
        server_ = std::make_unique<testing_support::TlsServer>(dir_);
        // The server has to exist first, because its port is chosen when it starts and is part of
        // the URL.
        settings_.endpoints = {server_->url("/updates/latest.json")};
        settings_.pubkey = key_.pubkey();
        settings_.current_version = "0.1.0";
        settings_.ca_file = server_->ca_file();
        settings_.install_dir = dir_ / "app" / "korvane";
        settings_.executable_name = "Korvane";
        settings_.stall_timeout = std::chrono::seconds(10);
        fs::create_directories(settings_.install_dir);
        write_program(settings_.install_dir, "0.1.0");
    }
    // Stopping the server joins its thread before its certificate files go. The mode is restored
    // because one test makes app/ read-only, which would keep remove_all from deleting its
    // contents when not run as root.
    void TearDown() override {
        server_.reset();
        chmod((dir_ / "app").c_str(), 0755);
        fs::remove_all(dir_);
    }

    // The program is a shell script that prints its version, so running it shows which version is
    // installed. The owner needs the execute bit for that.
    static void write_program(const fs::path& dir, const std::string& version) {
        std::ofstream(dir / "Korvane") << "#!/bin/sh\necho " << version << "\n";
        fs::permissions(dir / "Korvane", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        std::ofstream(dir / "korvane-mcp") << "bridge " << version << "\n";
    }

    // A gzip tar of an install directory holding the given version; `extra` adds tar arguments.
    std::string archive(const std::string& version, bool with_program = true,
                        const std::function<void(const fs::path&)>& change = {}, const std::string& extra = "") {
        // The counter gives each call a source folder of its own. Without it, a pipe or link
        // placed by one change function would still be there when the same version is packed
        // again.
        static int made = 0;
        fs::path src = dir_ / ("src-" + version + "-" + std::to_string(++made));
        fs::create_directories(src);
        if (with_program) write_program(src, version);
        else std::ofstream(src / "README") << "nothing";
        // Runs after the program is written and before tar, so a change can add to the folder or
        // replace the program itself.
        if (change) change(src);
        fs::path out = src.string() + ".tar.gz";
        // The extra arguments follow the "." entry, so "-C / dev/null" makes tar switch to the
        // root folder and add dev/null to the same archive.
        std::string cmd = "tar -czf '" + out.string() + "' -C '" + src.string() + "' . " + extra;
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Publishes a manifest and the matching archive under fixed paths, replacing what an earlier
    // offer of the same version set. The version in the manifest and the one in the signature are
    // separate arguments, so a test can make them disagree.
    void offer(const std::string& version, const std::string& data, const std::string& signed_version,
               bool content_length = true, const std::string& url_scheme = "https") {
        std::string url = server_->url("/download/korvane-" + version + ".tar.gz");
        if (url_scheme != "https") url = url_scheme + url.substr(5);
        framework::Json manifest = {
            {"version", version},
            {"notes", "Yenilikler"},
            {"pub_date", "2026-12-01T00:00:00Z"},
            {"platforms",
             {{"linux-x86_64",
               {{"url", url}, {"signature", key_.sign(data, "timestamp:1 file:k.tar.gz version:" + signed_version)}}}}}};
        server_->set("/updates/latest.json", Reply{manifest.dump()});
        server_->set("/download/korvane-" + version + ".tar.gz", Reply{data, content_length});
    }

    // Runs the installed script and returns its output including the newline, "0.1.0\n" before an
    // update.
    std::string installed() const {
        return testing_support::run_capture("'" + (settings_.install_dir / "Korvane").string() + "'");
    }

    fs::path dir_;
    Key key_;
    std::unique_ptr<testing_support::TlsServer> server_;
    updater::Settings settings_;
};

TEST_F(UpdaterServer, OffersOnlyANewerVersion) {
    struct Case {
        const char* version;
        bool offered;
    } cases[] = {{"0.2.0", true}, {"0.1.0", false}, {"0.0.9", false}, {"0.1.1-rc.1", true}};
    for (const auto& c : cases) {
        offer(c.version, "data", c.version);
        auto update = updater::check(settings_);
        // There are two layers: the result says whether the check worked, and the optional inside
        // it whether something newer was found. An equal or older version is therefore a success
        // without a value. 0.1.1-rc.1 is offered because even as a pre-release it ranks above
        // 0.1.0.
        ASSERT_TRUE(update) << update.error();
        EXPECT_EQ(update->has_value(), c.offered) << c.version;
        if (*update) {
            EXPECT_EQ((*update)->version, c.version);
            EXPECT_EQ((*update)->current_version, "0.1.0");
            EXPECT_EQ((*update)->body, "Yenilikler");
        }
    }
}

TEST_F(UpdaterServer, HttpsOnlyAndTrustedCertificatesOnly) {
    // The manifest itself arrives over HTTPS and the signature fits the data, so the http download
    // address is what makes check fail.
    offer("0.2.0", "data", "0.2.0", true, "http");
    EXPECT_FALSE(updater::check(settings_)) << "a manifest offering an http download is refused";

    offer("0.2.0", "data", "0.2.0");
    auto plain = settings_;
    plain.endpoints = {"http" + settings_.endpoints[0].substr(5)};
    EXPECT_FALSE(updater::check(plain));
    // The endpoint is unchanged and works with ca_file, as other tests show, so the missing
    // certificate authority is the sole difference.
    auto untrusted = settings_;
    untrusted.ca_file.reset();
    EXPECT_FALSE(updater::check(untrusted)) << "the self-signed test certificate is trusted only through ca_file";
}

TEST_F(UpdaterServer, DownloadReportsProgressAndVerifies) {
    // Both ways of ending a body are covered: by its declared length, and by the close of the
    // connection, where the Started event has no length to report.
    for (bool with_length : {true, false}) {
        std::string data(200'000, 'x');
        offer("0.2.0", data, "0.2.0", with_length);
        auto update = updater::check(settings_);
        ASSERT_TRUE(update && *update);
        std::vector<updater::DownloadEvent> events;
        auto body = updater::download(settings_, **update, [&](const updater::DownloadEvent& e) { events.push_back(e); });
        ASSERT_TRUE(body) << body.error();
        EXPECT_EQ(body->size(), data.size());
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events.front().kind, updater::DownloadEvent::Kind::Started);
        EXPECT_EQ(events.front().content_length, with_length ? std::optional<std::uint64_t>(data.size()) : std::nullopt);
        std::size_t received = 0;
        // Skips the first and last events, which are Started and Finished. How many Progress
        // events come between them depends on how the data arrives, so the test checks their kind
        // and the sum of their lengths.
        for (std::size_t i = 1; i + 1 < events.size(); ++i) {
            EXPECT_EQ(events[i].kind, updater::DownloadEvent::Kind::Progress);
            received += events[i].chunk_length;
        }
        EXPECT_EQ(received, data.size());
        EXPECT_EQ(events.back().kind, updater::DownloadEvent::Kind::Finished);
    }
}

// The stall limit is shortened so that a steady 30 MiB takes several times longer than it.
TEST_F(UpdaterServer, ASlowLineMayTakeAsLongAsItNeedsOnlyAStalledOneFails) {
    using namespace std::chrono_literals;
    settings_.stall_timeout = 1s;
    // 30 MiB in pieces of 512 KiB takes 60 pauses of 50 ms, about 3 s in total, yet no single gap
    // comes near the 1 s limit. The second row pauses for 3 s after its first MiB, so one gap
    // alone exceeds it.
    struct Case {
        const char* what;
        std::size_t size;
        std::size_t chunk;
        std::chrono::milliseconds pause;
        bool arrives;
    } cases[] = {
        {"30 MiB at a steady pace for about 3 s", 30u << 20, 512u << 10, 50ms, true},
        {"a line that goes quiet after 1 MiB", 2u << 20, 1u << 20, 3000ms, false},
    };
    for (const auto& c : cases) {
        std::string data(c.size, 'u');
        offer("0.2.0", data, "0.2.0");
        // Replaces the reply from offer() with a paced one holding the same bytes, so the
        // signature in the manifest still matches.
        server_->set("/download/korvane-0.2.0.tar.gz", Reply{data, true, 200, c.chunk, c.pause});
        auto update = updater::check(settings_);
        ASSERT_TRUE(update && *update) << c.what;
        auto body = updater::download(settings_, **update, {});
        EXPECT_EQ(body.ok(), c.arrives) << c.what << ": " << (body ? "" : body.error());
        if (body) {
            EXPECT_EQ(body->size(), c.size) << c.what;
        } else {
            // The message must name the configured limit, 1 s written as 1000 ms, which also rules
            // out a failure for some other reason.
            EXPECT_NE(body.error().find("sent nothing for 1000 ms"), std::string::npos) << body.error();
        }
    }
}

TEST_F(UpdaterServer, RefusesBadSignaturesAndAnotherSignedVersion) {
    offer("0.2.0", "the real archive", "0.2.0");
    auto update = updater::check(settings_);
    ASSERT_TRUE(update && *update);
    // The manifest keeps the signature of the real archive, so the check above succeeded and the
    // mismatch appears after the download.
    server_->set("/download/korvane-0.2.0.tar.gz", Reply{"a tampered archive"});
    EXPECT_FALSE(updater::download(settings_, **update, {}));

    // The manifest says 0.2.0 while the signature, valid for these bytes, names 0.1.5. check()
    // still offers the update; download() compares the two versions and reports the signed one.
    offer("0.2.0", "the real archive", "0.1.5");
    update = updater::check(settings_);
    ASSERT_TRUE(update && *update);
    auto refused = updater::download(settings_, **update, {});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("0.1.5"), std::string::npos) << refused.error();
    // With this setting off, the same update downloads, which shows that the version comparison
    // alone caused the refusal.
    auto lenient = settings_;
    lenient.require_signed_version = false;
    EXPECT_TRUE(updater::download(lenient, **update, {}));
}

TEST_F(UpdaterServer, InstallReplacesTheInstallDirectory) {
    EXPECT_EQ(installed(), "0.1.0\n");
    std::string data = archive("0.2.0");
    offer("0.2.0", data, "0.2.0");
    auto update = updater::check(settings_);
    ASSERT_TRUE(update && *update);
    auto done = updater::download_and_install(settings_, **update, {});
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(installed(), "0.2.0\n");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_ / "app")) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"korvane"}) << "no staging or previous directory is left";

    // Installing is never a downgrade, even of verified bytes.
    auto older = **update;
    // The comparison is with settings_.current_version, still 0.1.0 here although 0.2.0 is now on
    // disk, so 0.0.1 counts as older.
    older.version = "0.0.1";
    EXPECT_FALSE(updater::install(settings_, older, framework::Bytes(data.begin(), data.end())));
}

// The archive is signed and newer, so it passes verification and fails on its contents. The old
// program must still run, and app/ must hold one entry, meaning that the staging folder was
// removed on the error path too.
TEST_F(UpdaterServer, AnArchiveWithoutTheProgramLeavesTheInstallAlone) {
    std::string data = archive("0.2.0", false);
    offer("0.2.0", data, "0.2.0");
    auto update = updater::check(settings_);
    ASSERT_TRUE(update && *update);
    auto done = updater::download_and_install(settings_, **update, {});
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().find("does not contain Korvane"), std::string::npos) << done.error();
    EXPECT_EQ(installed(), "0.1.0\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "app"), fs::directory_iterator()), 1);
}

// Each archive is validly signed and newer, so the refusal must come from the kind or mode of one
// entry. Apart from the link case, each also holds a proper program, which shows that one bad
// entry rejects the whole archive.
TEST_F(UpdaterServer, OnlyDirectoriesAndPlainFilesAreInstalled) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::string extra;
        const char* error;  // also the error as root, which may create anything
    } cases[] = {
        {"a device node", {}, "-C / dev/null", "dev/null, which is neither"},
        {"a named pipe", [](const fs::path& src) { ASSERT_EQ(::mkfifo((src / "pipe").c_str(), 0644), 0); }, "",
         "pipe, which is neither"},
        {"a setuid program",
         [](const fs::path& src) {
             std::ofstream(src / "helper") << "#!/bin/sh\n";
             // The leading 4 in the mode is the setuid bit; in the folder case below, the leading
             // 2 is the setgid bit.
             ASSERT_EQ(::chmod((src / "helper").c_str(), 04755), 0);
         },
         "", "helper a setuid"},
        {"a setgid folder",
         [](const fs::path& src) {
             fs::create_directories(src / "share");
             ASSERT_EQ(::chmod((src / "share").c_str(), 02755), 0);
         },
         "", "share/ a setuid"},
        {"the program as a link",
         [](const fs::path& src) {
             // The real program is in the archive under another name and the link would resolve to
             // it, yet a link is refused even where its target is present.
             fs::rename(src / "Korvane", src / "Korvane.real");
             fs::create_symlink("Korvane.real", src / "Korvane");
         },
         "", "Korvane -> Korvane.real, which is neither"},
    };
    for (const auto& c : cases) {
        offer("0.2.0", archive("0.2.0", true, c.change, c.extra), "0.2.0");
        auto update = updater::check(settings_);
        ASSERT_TRUE(update && *update) << c.what;
        auto done = updater::download_and_install(settings_, **update, {});
        ASSERT_FALSE(done) << c.what;
        // Without root, tar itself may already refuse to make a device node.
        if (::geteuid() == 0 || std::string(c.what) != "a device node") {
            // The expected text names the offending entry, so a case cannot pass because of some
            // unrelated error.
            EXPECT_NE(done.error().find(c.error), std::string::npos) << c.what << ": " << done.error();
        }
        // Checked in each round, since all cases share one install: a partial change by one would
        // otherwise carry over into the next.
        EXPECT_EQ(installed(), "0.1.0\n") << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "app"), fs::directory_iterator()), 1) << c.what;
    }
}

// What a killed install leaves: a staging folder with a half-unpacked program beside the install.
TEST_F(UpdaterServer, LeftoverStagingFoldersAreRemovedAndOneInUseIsKept) {
    // Mimics the staging name, ".korvane.update-" plus the six characters mkdtemp fills in, with a
    // subfolder and a 1 MiB file so that removal has to be recursive.
    auto leftover = [&](const std::string& suffix) {
        auto path = dir_ / "app" / (".korvane.update-" + suffix);
        fs::create_directories(path / "lib");
        std::ofstream(path / "Korvane") << std::string(1 << 20, 'k');
        return path;
    };
    auto first = leftover("a1B2c3");
    auto second = leftover("Zz9yY8");
    auto unrelated = dir_ / "app" / ".korvane.update-notes";  // not a name mkdtemp makes
    fs::create_directories(unrelated);
    auto busy = leftover("busy00");
    // An exclusive flock on the folder marks it as in use. The lock belongs to this open
    // descriptor, so it also conflicts with an attempt through another open in the same process,
    // and closing it gives the lock up.
    int held = ::open(busy.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    updater::remove_staging_leftovers(settings_);  // what start-up does
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::exists(unrelated));
    EXPECT_TRUE(fs::exists(busy)) << "an install still unpacking into it";
    ::close(held);

    // A new install clears what is left before it unpacks.
    leftover("q7W8e9");
    std::string data = archive("0.2.0");
    // install() gets the archive bytes directly, so just the versions are filled in and the
    // remaining fields stay empty.
    auto update = updater::Update{"0.2.0", "0.1.0", "", "", "", ""};
    auto done = updater::install(settings_, update, framework::Bytes(data.begin(), data.end()));
    ASSERT_TRUE(done) << done.error();
    // The folder that was busy before is gone as well, because its lock was released by the close
    // above. What remains is the install and the folder whose suffix, "notes", has five characters
    // instead of six.
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_ / "app")) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"korvane", ".korvane.update-notes"}));
}

TEST_F(UpdaterServer, ANotWritableInstallDirectoryGivesAClearError) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    std::string data = archive("0.2.0");
    offer("0.2.0", data, "0.2.0");
    auto update = updater::check(settings_);
    ASSERT_TRUE(update && *update);
    // Write permission is taken from the parent, not from the install folder, because staging and
    // swapping happen in app/. Mode 0555 still allows reading and entering, so the old program can
    // be run afterwards.
    chmod((dir_ / "app").c_str(), 0555);
    auto done = updater::download_and_install(settings_, **update, {});
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().find("is not writable"), std::string::npos) << done.error();
    EXPECT_EQ(installed(), "0.1.0\n");
}

}  // namespace
