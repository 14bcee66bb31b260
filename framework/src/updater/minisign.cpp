// minisign signatures (Ed25519 over the file, or over its BLAKE2b-512 for the prehashed form) and
// semantic version order.
#include <sodium.h>

#include <charconv>
#include <cstring>
#include <sstream>

#include "framework/updater.hpp"

namespace framework::updater {
namespace {

constexpr std::size_t kKeyIdBytes = 8;

// Decodes strictly: trailing whitespace is removed first, since the decoder gets no characters to
// ignore and fails on any that is left. The buffer is an upper bound and is cut to the decoded
// length afterwards: 56 unpadded characters get 45 bytes of room and give 42 of data.
Result<Bytes> base64(const std::string& text, const char* what) {
    std::string trimmed = text;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.pop_back();
    Bytes out(trimmed.size() * 3 / 4 + 3);
    std::size_t len = 0;
    if (sodium_base642bin(out.data(), out.size(), trimmed.data(), trimmed.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return fail(std::string(what) + " is not valid Base64");
    out.resize(len);
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

struct PublicKey {
    std::uint8_t key_id[kKeyIdBytes];
    std::uint8_t key[crypto_sign_PUBLICKEYBYTES];
};

// The setting is Base64 of a whole key file, whose second line is Base64 again. That line decodes
// to 42 bytes: the letters "Ed", 8 bytes of key id and 32 of key. register_updater recognises
// these errors by their opening words, so keep "the update public key" in front.
Result<PublicKey> parse_public_key(const std::string& pubkey_base64) {
    auto file = base64(pubkey_base64, "the update public key");
    if (!file) return fail(file.error());
    auto lines = lines_of(std::string(file->begin(), file->end()));
    if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:"))
        return fail("the update public key is not a minisign public key");
    auto raw = base64(lines[1], "the update public key");
    if (!raw) return fail(raw.error());
    if (raw->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES || (*raw)[0] != 'E' || (*raw)[1] != 'd')
        return fail("the update public key is not an Ed25519 minisign key");
    PublicKey key;
    std::memcpy(key.key_id, raw->data() + 2, kKeyIdBytes);
    std::memcpy(key.key, raw->data() + 2 + kKeyIdBytes, crypto_sign_PUBLICKEYBYTES);
    return key;
}

// The value of the "version:" field of a trusted comment ("timestamp:1 file:x version:0.2.0").
std::optional<std::string> comment_version(const std::string& comment) {
    std::size_t pos = 0;
    while (pos < comment.size()) {
        while (pos < comment.size() && std::isspace(static_cast<unsigned char>(comment[pos]))) ++pos;
        std::size_t end = pos;
        while (end < comment.size() && !std::isspace(static_cast<unsigned char>(comment[end]))) ++end;
        std::string_view token(comment.data() + pos, end - pos);
        // 8 is the length of "version:"; the first such field wins.
        if (token.starts_with("version:")) return std::string(token.substr(8));
        pos = end;
    }
    return std::nullopt;
}

struct Version {
    std::uint64_t core[3];
    std::vector<std::string> pre;
};

bool numeric(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<Version> parse_version(std::string_view text) {
    // Build metadata goes first because it may contain a dash: "1.2.3+a-b" is a release, not a
    // pre-release.
    if (auto plus = text.find('+'); plus != std::string_view::npos) text = text.substr(0, plus);
    std::string_view pre;
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        pre = text.substr(dash + 1);
        text = text.substr(0, dash);
        if (pre.empty()) return std::nullopt;
    }
    Version v{};
    for (int i = 0; i < 3; ++i) {
        auto dot = text.find('.');
        std::string_view part = i < 2 ? text.substr(0, dot) : text;
        if (i < 2 && dot == std::string_view::npos) return std::nullopt;
        if (!numeric(part) || (part.size() > 1 && part[0] == '0')) return std::nullopt;
        // A number beyond 64 bits makes from_chars report an error, and the version is refused
        // rather than wrapped.
        auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v.core[i]);
        if (ec != std::errc() || p != part.data() + part.size()) return std::nullopt;
        if (i < 2) text = text.substr(dot + 1);
    }
    while (!pre.empty()) {
        auto dot = pre.find('.');
        std::string_view id = pre.substr(0, dot);
        if (id.empty()) return std::nullopt;
        v.pre.emplace_back(id);
        pre = dot == std::string_view::npos ? std::string_view{} : pre.substr(dot + 1);
        // A dot must be followed by another identifier, so "1.0.0-rc." is refused.
        if (dot != std::string_view::npos && pre.empty()) return std::nullopt;
    }
    return v;
}

int compare_pre(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // A release ranks above its pre-releases.
    if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        bool na = numeric(a[i]), nb = numeric(b[i]);
        if (na && nb) {
            // Comparing digit counts first puts 9 below 10 and works for numbers too long for an
            // integer; it relies on identifiers without leading zeros.
            if (a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
            if (int c = a[i].compare(b[i])) return c < 0 ? -1 : 1;
        } else if (na != nb) {
            // A numeric identifier ranks below any other: "1.0.0-1" comes before "1.0.0-alpha".
            return na ? -1 : 1;
        } else if (int c = a[i].compare(b[i])) {
            return c < 0 ? -1 : 1;
        }
    }
    // With equal beginnings the shorter list is lower: "alpha" comes before "alpha.1".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// Gives -1, 0 or 1, or no value if either version cannot be parsed. An equal pair still has a
// value, 0, so testing the optional asks whether both parsed, not whether they differ. Build
// metadata does not count: "1.0.0+a" equals "1.0.0+b".
std::optional<int> compare_versions(const std::string& a, const std::string& b) {
    auto va = parse_version(a), vb = parse_version(b);
    if (!va || !vb) return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (va->core[i] != vb->core[i]) return va->core[i] < vb->core[i] ? -1 : 1;
    return compare_pre(va->pre, vb->pre);
}

// Checks the key, the signature's format, the key id, the signature over the data, the one over
// the trusted comment and last the version, and returns the first failure. The key has to come
// first, because register_updater uses this function to test it. Without an expected version the
// last step is skipped.
Result<void> verify(const std::string& pubkey_base64, const std::string& signature_base64,
                    std::span<const std::uint8_t> data, const std::optional<std::string>& expected_version) {
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0) return fail("could not initialise the signature library");
    auto key = parse_public_key(pubkey_base64);
    if (!key) return fail(key.error());

    auto file = base64(signature_base64, "the update signature");
    if (!file) return fail(file.error());
    auto lines = lines_of(std::string(file->begin(), file->end()));
    constexpr std::string_view kTrusted = "trusted comment: ";
    if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(kTrusted))
        return fail("the update signature is not a minisign signature");
    auto sig = base64(lines[1], "the update signature");
    if (!sig) return fail(sig.error());
    if (sig->size() != 2 + kKeyIdBytes + crypto_sign_BYTES)
        return fail("the update signature is not a minisign signature");
    bool prehashed;
    if ((*sig)[0] == 'E' && (*sig)[1] == 'd') prehashed = false;
    else if ((*sig)[0] == 'E' && (*sig)[1] == 'D') prehashed = true;
    else return fail("the update signature uses an unknown algorithm");
    // The id only tells keys apart and gives a clearer error; the proof is the signature check
    // below.
    if (std::memcmp(sig->data() + 2, key->key_id, kKeyIdBytes) != 0)
        return fail("the update was signed with another key");
    const std::uint8_t* signature = sig->data() + 2 + kKeyIdBytes;

    int valid;
    if (prehashed) {
        std::uint8_t digest[crypto_generichash_BYTES_MAX];
        crypto_generichash(digest, sizeof digest, data.data(), data.size(), nullptr, 0);
        valid = crypto_sign_verify_detached(signature, digest, sizeof digest, key->key);
    } else {
        valid = crypto_sign_verify_detached(signature, data.data(), data.size(), key->key);
    }
    if (valid != 0) return fail("the update signature does not match the downloaded file");

    // The trusted comment is only believed once the global signature over it verifies.
    std::string comment = lines[2].substr(kTrusted.size());
    auto global = base64(lines[3], "the update signature");
    if (!global || global->size() != crypto_sign_BYTES) return fail("the update signature has no valid global signature");
    // The global signature covers the 64 signature bytes followed by the comment text without its
    // "trusted comment: " prefix, which ties the comment to this one signature.
    Bytes signed_part(signature, signature + crypto_sign_BYTES);
    signed_part.insert(signed_part.end(), comment.begin(), comment.end());
    if (crypto_sign_verify_detached(global->data(), signed_part.data(), signed_part.size(), key->key) != 0)
        return fail("the update signature's trusted comment is not signed");
    if (expected_version) {
        auto version = comment_version(comment);
        if (!version) return fail("the update signature names no version");
        // Compared as text, not by compare_versions, so "1.0.0" and "1.0.0+a" differ here.
        if (*version != *expected_version)
            return fail("the update signature is for version " + *version + ", not " + *expected_version);
    }
    return {};
}

}  // namespace framework::updater
