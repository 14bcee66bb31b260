// Build step: turns the built web UI (a dist directory) into one C++ source that holds every file
// Brotli-compressed, a perfect-hash index over the keys and the CSP digests of the scripts.
//
//   korvane_assets_gen <dist directory> <output .cpp>
//
// Digests are computed from the very bytes that are compressed, and the whole table is checked
// (index, round trip through the decoder) before the output is written, so a broken table fails the
// build instead of the running program.
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "perfect_hash.hpp"

namespace fs = std::filesystem;

namespace {

struct Asset {
    std::string key;  // "/assets/index-abc.js"
    std::string bytes;
    std::string brotli;
};

struct Index {
    std::uint64_t seed = 0;
    std::vector<assets_gen::Displacement> displacements;  // one per bucket
    std::vector<std::size_t> slot_to_asset;
};

[[noreturn]] void die(const std::string& message) {
    std::cerr << "korvane_assets_gen: " << message << "\n";
    std::exit(1);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    if (!in.good() && !in.eof()) die("cannot read " + path.string());
    return out.str();
}

// Quality 11 takes seconds per megabyte; large bundles get a level that keeps the build quick.
int quality_for(std::size_t size) {
    if (size <= 256 * 1024) return 11;
    if (size <= 1024 * 1024) return 10;
    return 9;
}

std::string compress(const std::string& bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
    std::size_t out_size = out.size();
    const int ok = BrotliEncoderCompress(quality_for(bytes.size()), BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                         bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), &out_size,
                                         reinterpret_cast<std::uint8_t*>(out.data()));
    if (!ok) die("Brotli compression failed");
    out.resize(out_size);
    return out;
}

std::optional<std::string> decompress(const std::string& brotli) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    std::string out;
    std::size_t available_in = brotli.size();
    const auto* next_in = reinterpret_cast<const std::uint8_t*>(brotli.data());
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t buffer[65536];
        std::size_t available_out = sizeof buffer;
        std::uint8_t* next_out = buffer;
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    }
    BrotliDecoderDestroyInstance(state);
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    return out;
}

std::string csp_digest(std::string_view bytes) {
    unsigned char hash[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), hash);
    unsigned char base64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    EVP_EncodeBlock(base64, hash, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<const char*>(base64)) + "'";
}

bool ends_with_ci(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(),
                      [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
}

std::size_t find_ci(std::string_view text, std::string_view needle, std::size_t from) {
    auto it = std::search(text.begin() + from, text.end(), needle.begin(), needle.end(),
                          [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
    return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

// A script element whose start tag names a "src" attribute loads a file; any other carries its
// code inline and needs its own digest in the page's policy.
bool has_src_attribute(std::string_view tag) {
    for (std::size_t at = find_ci(tag, "src", 0); at != std::string_view::npos; at = find_ci(tag, "src", at + 1)) {
        if (at == 0) continue;
        const char before = tag[at - 1];
        const bool starts_name = before == ' ' || before == '\t' || before == '\n' || before == '\r' || before == '/';
        std::size_t after = at + 3;
        while (after < tag.size() && (tag[after] == ' ' || tag[after] == '\t' || tag[after] == '\n')) ++after;
        const bool ends_name = after >= tag.size() || tag[after] == '=' || tag[after] == '>' || tag[after] == '/';
        if (starts_name && ends_name) return true;
    }
    return false;
}

std::vector<std::string> inline_script_digests(std::string_view html) {
    std::vector<std::string> digests;
    std::size_t at = 0;
    while ((at = find_ci(html, "<script", at)) != std::string_view::npos) {
        const std::size_t tag_end = html.find('>', at);
        if (tag_end == std::string_view::npos) break;
        const std::size_t close = find_ci(html, "</script", tag_end + 1);
        if (close == std::string_view::npos) break;
        if (!has_src_attribute(html.substr(at, tag_end - at)))
            digests.push_back(csp_digest(html.substr(tag_end + 1, close - tag_end - 1)));
        at = close + 1;
    }
    return digests;
}

std::uint64_t next_seed(std::uint64_t& state) {
    state += 0x9e3779b97f4a7c15ULL;
    return assets_gen::second_hash(state);
}

// Hash and displace: the largest buckets are placed first, each with the first displacement pair
// that puts all its keys on free slots; a seed that leaves some bucket without a pair is dropped.
std::optional<Index> try_seed(const std::vector<Asset>& assets, std::uint64_t seed) {
    const std::size_t n = assets.size();
    const std::size_t bucket_count = std::max<std::size_t>(1, (n + 4) / 5);
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < n; ++i)
        buckets[assets_gen::bucket_of(assets_gen::key_hash(assets[i].key, seed), bucket_count)].push_back(i);
    std::vector<std::size_t> order(bucket_count);
    for (std::size_t b = 0; b < bucket_count; ++b) order[b] = b;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

    Index index{seed, std::vector<assets_gen::Displacement>(bucket_count, {0, 0}),
                std::vector<std::size_t>(n, SIZE_MAX)};
    for (std::size_t b : order) {
        if (buckets[b].empty()) continue;
        bool placed = false;
        for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
                std::vector<std::size_t> slots;
                for (std::size_t i : buckets[b]) {
                    const std::size_t slot =
                        assets_gen::slot_of(assets_gen::key_hash(assets[i].key, seed), {d1, d2}, n);
                    if (index.slot_to_asset[slot] != SIZE_MAX ||
                        std::find(slots.begin(), slots.end(), slot) != slots.end())
                        break;
                    slots.push_back(slot);
                }
                if (slots.size() != buckets[b].size()) continue;
                for (std::size_t k = 0; k < slots.size(); ++k) index.slot_to_asset[slots[k]] = buckets[b][k];
                index.displacements[b] = {d1, d2};
                placed = true;
            }
        }
        if (!placed) return std::nullopt;
    }
    return index;
}

Index build_index(const std::vector<Asset>& assets) {
    std::uint64_t state = 0x4b6f7276616e6521ULL;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (auto index = try_seed(assets, next_seed(state))) return *index;
    }
    die("no perfect hash found for " + std::to_string(assets.size()) + " keys");
}

void verify(const std::vector<Asset>& assets, const Index& index) {
    const std::size_t n = assets.size();
    std::vector<bool> seen(n, false);
    for (std::size_t slot = 0; slot < n; ++slot) {
        const std::size_t i = index.slot_to_asset[slot];
        if (i >= n || seen[i]) die("perfect hash index is not a permutation");
        seen[i] = true;
        const std::uint64_t h = assets_gen::key_hash(assets[i].key, index.seed);
        const auto d = index.displacements[assets_gen::bucket_of(h, index.displacements.size())];
        if (assets_gen::slot_of(h, d, n) != slot) die("perfect hash index misplaces " + assets[i].key);
        const auto round_trip = decompress(assets[i].brotli);
        if (!round_trip || *round_trip != assets[i].bytes) die("Brotli round trip failed for " + assets[i].key);
    }
}

// Printable bytes stay as they are; everything else becomes a three-digit octal escape, which can
// never swallow the character after it.
// For comments: a file name must not end the comment line early.
std::string printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text) out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    return out;
}

void write_literal(std::ostream& out, std::string_view bytes) {
    out << '"';
    std::size_t column = 0;
    for (unsigned char c : bytes) {
        if (column >= 100) {
            out << "\"\n    \"";
            column = 0;
        }
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
            out << static_cast<char>(c);
            column += 1;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out << escape;
            column += 4;
        }
    }
    out << '"';
}

std::string generate(const fs::path& dist, const std::vector<Asset>& assets, const Index& index,
                     const std::vector<std::string>& script_digests,
                     const std::map<std::string, std::vector<std::string>>& page_digests) {
    std::ostringstream out;
    out << "// Generated by korvane_assets_gen from " << printable(dist.generic_string()) << ". Do not edit.\n"
        << "#include <cstdint>\n#include <string_view>\n\n"
        << "#include \"context/embedded_assets.hpp\"\n#include \"perfect_hash.hpp\"\n\n"
        << "namespace {\n\n";
    for (std::size_t slot = 0; slot < assets.size(); ++slot) {
        const Asset& asset = assets[index.slot_to_asset[slot]];
        out << "// " << printable(asset.key) << "\nconstexpr unsigned char data_" << slot << "[] =\n    ";
        write_literal(out, asset.brotli);
        out << ";\n\n";
    }
    out << "constexpr framework::EmbeddedFile files[] = {\n";
    for (std::size_t slot = 0; slot < assets.size(); ++slot) {
        const Asset& asset = assets[index.slot_to_asset[slot]];
        out << "    {";
        write_literal(out, asset.key);
        out << ", {data_" << slot << ", " << asset.brotli.size() << "}},\n";
    }
    out << "};\n\n";
    out << "constexpr std::string_view script_digests[] = {\n";
    for (const auto& digest : script_digests) out << "    \"" << digest << "\",\n";
    if (script_digests.empty()) out << "    \"\",\n";
    out << "};\n\n";
    out << "constexpr std::uint64_t seed = " << index.seed << "ULL;\n"
        << "constexpr assets_gen::Displacement displacements[] = {\n";
    for (const auto& d : index.displacements) out << "    {" << d.d1 << ", " << d.d2 << "},\n";
    out << "};\n\n"
        << "const framework::EmbeddedFile* find(std::string_view key) {\n"
        << "    constexpr std::size_t count = sizeof files / sizeof files[0];\n"
        << "    const std::uint64_t h = assets_gen::key_hash(key, seed);\n"
        << "    const auto d = displacements[assets_gen::bucket_of(h, sizeof displacements / sizeof displacements[0])];\n"
        << "    const framework::EmbeddedFile& file = files[assets_gen::slot_of(h, d, count)];\n"
        << "    return file.key == key ? &file : nullptr;\n"
        << "}\n\n"
        << "}  // namespace\n\n"
        << "namespace korvane_context {\n\n"
        << "const framework::EmbeddedAssets& embedded_assets() {\n"
        << "    static const framework::EmbeddedAssets table{\n"
        << "        find,\n        files,\n"
        << "        std::span<const std::string_view>(script_digests, " << script_digests.size() << "),\n"
        << "        {\n";
    for (const auto& [page, digests] : page_digests) {
        out << "            {";
        write_literal(out, page);
        out << ", {";
        for (const auto& digest : digests) out << "\"" << digest << "\", ";
        out << "}},\n";
    }
    out << "        }};\n    return table;\n}\n\n}  // namespace korvane_context\n";
    return out.str();
}

void write_atomically(const fs::path& target, const std::string& content) {
    const fs::path temporary = target.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.flush();
        if (!out) die("cannot write " + temporary.string());
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) die("cannot write " + target.string() + ": " + error.message());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) die("usage: korvane_assets_gen <dist directory> <output .cpp>");
    const fs::path dist = argv[1];
    std::error_code error;
    if (!fs::is_directory(dist, error) || !fs::is_regular_file(dist / "index.html", error))
        die("the web UI is not built: " + (dist / "index.html").string() +
            " is missing. Run `npm run build` first (or point KORVANE_DIST_DIR at a built web UI).");

    std::vector<Asset> assets;
    for (auto it = fs::recursive_directory_iterator(dist, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_regular_file()) continue;
        const std::string relative = fs::relative(it->path(), dist).generic_string();
        assets.push_back({"/" + relative, read_file(it->path()), {}});
    }
    if (error) die("cannot walk " + dist.string() + ": " + error.message());
    std::sort(assets.begin(), assets.end(), [](const Asset& a, const Asset& b) { return a.key < b.key; });

    std::vector<std::string> script_digests;
    std::map<std::string, std::vector<std::string>> page_digests;
    for (Asset& asset : assets) {
        asset.brotli = compress(asset.bytes);
        if (ends_with_ci(asset.key, ".js")) script_digests.push_back(csp_digest(asset.bytes));
        if (ends_with_ci(asset.key, ".html")) page_digests[asset.key] = inline_script_digests(asset.bytes);
    }

    const Index index = build_index(assets);
    verify(assets, index);
    write_atomically(argv[2], generate(dist, assets, index, script_digests, page_digests));
    return 0;
}
