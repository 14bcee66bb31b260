/*
 * Answers a request path with an embedded file, its MIME type and, for pages, a content security
 * policy. The path loses its query and fragment, is percent-decoded and made valid UTF-8, and is
 * then tried as several keys, ending at the application page. The Brotli data of the file found is
 * decompressed anew on each call. MIME type and policy follow from the key found, not from the
 * path asked for, so a route of the web UI gets the headers of the page that is really sent.
 */
#include "framework/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

namespace framework::assets {
namespace {

constexpr std::string_view kIndexKey = "/index.html";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A "%" that does not start two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" is copied unchanged; "%41"
        // gives 4 * 16 + 1 = 65, an "A".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Length of the well-formed UTF-8 sequence at the start of text, or 0 when it is not one; when it
// is not, *bad gets the length of the maximal ill-formed prefix (at least 1), which becomes one
// replacement character.
std::size_t utf8_sequence(std::string_view text, std::size_t* bad) {
    // The text must not be empty, since its first byte is read unchecked.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    *bad = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // Bounds for the second byte alone. Four leads narrow them: E0 and F0 to shut out overlong
    // forms, ED surrogates, and F4 code points above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size()) return 0;
        const unsigned char c = byte(i);
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xBF;
        if (c < min || c > max) return 0;
        *bad = i + 1;
    }
    return length;
}

// Each round removes at least one byte, so the loop ends. In the bytes E2 82 41 the first two are
// a cut-off sequence with bad = 2: they become one U+FFFD, and the "A" is kept.
std::string replace_invalid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t bad = 1;
        const std::size_t length = utf8_sequence(text, &bad);
        if (length > 0) {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        } else {
            out += "\xEF\xBF\xBD";
            text.remove_prefix(std::min(bad, text.size()));
        }
    }
    return out;
}

// The key that answers a request path: the exact file, then the page of that name, then the
// folder's index page, then the application page itself (every route of the web UI).
const EmbeddedFile* lookup(const EmbeddedAssets& table, std::string_view request_path) {
    if (!table.find) return nullptr;
    // A query or fragment is not part of the file name.
    request_path = request_path.substr(0, std::min(request_path.find('?'), request_path.find('#')));
    // "/docs/" and "/docs" thus give the same keys: /docs, /docs.html and /docs/index.html.
    if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
    // Decoding after the query is cut keeps an escaped "?" in the name. UTF-8 is repaired last
    // because escapes may spell multi-byte characters: "%C3%A9" is a single letter.
    std::string path = replace_invalid_utf8(percent_decode(request_path));
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    if (path.empty()) path = "index.html";
    for (const std::string& key : {"/" + path, "/" + path + ".html", "/" + path + "/index.html"}) {
        if (const EmbeddedFile* file = table.find(key)) return file;
    }
    // An unknown path such as /missing.js ends here too and gets the page instead of an error.
    return table.find(kIndexKey);
}

Result<std::string> decompress(const EmbeddedFile& file) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return fail("out of memory decoding " + std::string(file.key));
    std::string out;
    std::size_t available_in = file.brotli.size();
    const std::uint8_t* next_in = file.brotli.data();
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    std::array<std::uint8_t, 64 * 1024> buffer;
    // The whole input is offered at once, so a decoder asking for more input has met truncated
    // data; that ends the loop and fails below. Only pending output leads to another round.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::size_t available_out = buffer.size();
        std::uint8_t* next_out = buffer.data();
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    }
    BrotliDecoderDestroyInstance(state);
    // Bytes left over after a complete stream count as damage as well.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0)
        return fail("embedded asset " + std::string(file.key) + " does not decompress");
    return out;
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string lower_extension(std::string_view key) {
    const std::size_t slash = key.rfind('/');
    const std::size_t dot = key.rfind('.');
    // A dot before the last slash belongs to a folder: /v1.2/readme has no extension, while
    // /img/LOGO.PNG gives "png".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
    std::string extension(key.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

// New entries must be in lower case, because the key's extension is lowered before the comparison.
std::string mime_type(std::string_view key) {
    static const std::pair<std::string_view, std::string_view> kTypes[] = {
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"webmanifest", "application/manifest+json"},
        {"txt", "text/plain; charset=utf-8"},
        {"xml", "application/xml"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"avif", "image/avif"},
        {"ico", "image/vnd.microsoft.icon"},
        {"woff2", "font/woff2"},
        {"woff", "font/woff"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"wasm", "application/wasm"},
        {"pdf", "application/pdf"},
    };
    const std::string extension = lower_extension(key);
    for (const auto& [ext, type] : kTypes) {
        if (ext == extension) return std::string(type);
    }
    return "application/octet-stream";
}

// page_key has to be the table key of the page, as serve() passes it, or the page's own digests
// are not found.
std::string policy_for(const Context& context, std::string_view page_key) {
    std::string header;
    for (const auto& [directive, sources] : context.csp) {
        std::string value = sources;
        if (directive == "script-src" && !context.csp_no_additions.contains(directive)) {
            const auto append = [&value](std::string_view source) {
                if (!value.empty()) value += ' ';
                value += source;
            };
            // Digests shared by all pages come first, then those of this page: sources 'self' with
            // one digest in each list give "script-src 'self' D1 D2". A policy without script-src
            // gets no digests.
            for (std::string_view digest : context.assets.script_digests) append(digest);
            const auto page = context.assets.page_script_digests.find(std::string(page_key));
            if (page != context.assets.page_script_digests.end()) {
                for (const std::string& digest : page->second) append(digest);
            }
        }
        if (!header.empty()) header += "; ";
        header += directive;
        // A directive without sources is written alone, with no trailing space.
        if (!value.empty()) header += ' ' + value;
    }
    return header;
}

Result<Response> serve(const Context& context, std::string_view request_path) {
    const EmbeddedFile* file = lookup(context.assets, request_path);
    if (!file) return fail("the embedded assets have no " + std::string(kIndexKey));
    auto body = decompress(*file);
    if (!body) return fail(body.error());
    Response response;
    response.key = std::string(file->key);
    response.body = std::move(*body);
    response.mime = mime_type(file->key);
    // A route that fell back to /index.html therefore carries that page's digests.
    if (ends_with(file->key, ".html")) response.csp = policy_for(context, file->key);
    return response;
}

}  // namespace framework::assets
