// The page's side of the HTTP facility: decodes each operation's JSON arguments with explicit
// type checks and answers through the reply functions.
#include <limits>

#include "framework/http.hpp"

namespace framework::http {
namespace {

// 9007199254740991, the largest whole number a JavaScript number holds without ambiguity, so an id
// cannot be confused with its neighbour.
constexpr std::uint64_t kMaxSafeInteger = (std::uint64_t{1} << 53) - 1;
// One hour in milliseconds.
constexpr std::uint64_t kMaxTimeoutMs = 3'600'000;

Result<std::uint64_t> unsigned_member(const Json& args, const char* key, std::uint64_t max) {
    auto found = args.find(key);
    if (found == args.end()) return fail(std::string("missing ") + key);
    // Refuses anything written as a fraction, even 5.0, which the parser stores as floating point.
    if (!found->is_number_integer()) return fail(std::string(key) + " must be a whole number");
    if (found->is_number_unsigned()) {
        auto value = found->get<std::uint64_t>();
        if (value > max) return fail(std::string(key) + " is out of range");
        return value;
    }
    auto value = found->get<std::int64_t>();
    // The sign is tested before the cast, since -1 would turn into 18446744073709551615.
    if (value < 0 || static_cast<std::uint64_t>(value) > max) return fail(std::string(key) + " is out of range");
    return static_cast<std::uint64_t>(value);
}

// A missing member and an explicit null both give an empty optional; an empty string counts as
// present.
Result<std::optional<std::string>> optional_string(const Json& args, const char* key) {
    auto found = args.find(key);
    if (found == args.end() || found->is_null()) return std::optional<std::string>();
    if (!found->is_string()) return fail(std::string(key) + " must be a string");
    return std::optional<std::string>(found->get<std::string>());
}

int base64_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Decodes four characters into three bytes at a time and insists on full padding. "TWE=" gives 19,
// 22, 4 and one pad, so n is 5071104: its top byte is 77 (M), the next 97 (a), and the third is
// dropped. Empty text decodes to an empty body.
Result<std::string> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) return fail("bodyBase64 is not Base64");
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            unsigned char c = static_cast<unsigned char>(text[i + k]);
            // Padding is accepted only as the third or fourth character of the last group. Once
            // one is seen, an ordinary character fails, so "TQ=A" is refused.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (pad > 0 || (v[k] = base64_value(c)) < 0) {
                return fail("bodyBase64 is not Base64");
            }
        }
        std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<char>(n >> 16));
        // One pad leaves two bytes of the group, two pads leave one.
        if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xff));
        if (pad < 1) out.push_back(static_cast<char>(n & 0xff));
    }
    return out;
}

// Only url is required; members left out keep the defaults of Request. The URL, method and header
// contents are checked later, in Client::fetch.
Result<Request> decode_request(const Json& args) {
    Request request;
    auto url = args.find("url");
    if (url == args.end() || !url->is_string()) return fail("url must be a string");
    request.url = url->get<std::string>();
    auto method = optional_string(args, "method");
    if (!method) return fail(method.error());
    if (*method) request.method = **method;
    if (auto headers = args.find("headers"); headers != args.end() && !headers->is_null()) {
        if (!headers->is_array()) return fail("headers must be a list of [name, value] pairs");
        // A list of pairs keeps the order and allows a name to be repeated, which a JSON object
        // could not.
        for (const auto& pair : *headers) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                return fail("headers must be a list of [name, value] pairs");
            }
            request.headers.push_back({pair[0].get<std::string>(), pair[1].get<std::string>()});
        }
    }
    auto body = optional_string(args, "body");
    if (!body) return fail(body.error());
    auto body64 = optional_string(args, "bodyBase64");
    if (!body64) return fail(body64.error());
    // Presence decides, not content: an empty body together with bodyBase64 is still an error.
    if (*body && *body64) return fail("give body or bodyBase64, not both");
    if (*body) request.body = **body;
    if (*body64) {
        auto decoded = decode_base64(**body64);
        if (!decoded) return fail(decoded.error());
        request.body = std::move(*decoded);
    }
    // Each key is paired with the field it fills, through a pointer into request. Unlike the
    // optional strings, a null here is an error, because the key is present but not a number.
    for (auto [key, target] : {std::pair{"connectTimeoutMs", &request.connect_timeout},
                               std::pair{"stallTimeoutMs", &request.stall_timeout}}) {
        if (!args.contains(key)) continue;
        auto value = unsigned_member(args, key, kMaxTimeoutMs);
        if (!value) return fail(value.error());
        // Zero would not mean "no limit": libcurl takes a zero connect timeout as its own default,
        // and a zero stall limit would end a transfer almost at once.
        if (*value == 0) return fail(std::string(key) + " must be positive");
        *target = std::chrono::milliseconds(*value);
    }
    return request;
}

Json headers_json(const std::vector<Header>& headers) {
    Json list = Json::array();
    for (const auto& h : headers) list.push_back(Json::array({h.name, h.value}));
    return list;
}

}  // namespace

void handle_command(Client& client, std::string_view op, const Json& args, Reply reply) {
    if (!args.is_object()) return reply.error("arguments must be an object");
    // Handled before rid is read, as this operation is the one that creates the id. The page then
    // passes it back as rid.
    if (op == "fetch") {
        auto request = decode_request(args);
        if (!request) return reply.error(request.error());
        auto id = client.fetch(std::move(*request));
        if (!id) return reply.error(id.error());
        return reply.json(Json(*id));
    }
    auto rid = unsigned_member(args, "rid", kMaxSafeInteger);
    if (!rid) return reply.error(rid.error());
    if (op == "fetch_send") {
        // The callback holds its own copy of reply, because it normally runs later, on the
        // client's worker thread, after this function has returned.
        client.send(*rid, [reply](Result<ResponseMeta> meta) {
            if (!meta) return reply.error(meta.error());
            reply.json(Json{{"status", meta->status},
                            {"statusText", meta->status_text},
                            {"url", meta->url},
                            {"headers", headers_json(meta->headers)}});
        });
    } else if (op == "fetch_read_body") {
        client.read_body(*rid, [reply](Result<BodyChunk> chunk) {
            if (!chunk) return reply.error(chunk.error());
            // Only the bytes are passed on, not the end flag; the page recognises the end of the
            // body by an empty answer.
            reply.bytes(std::move(chunk->data));
        });
    } else if (op == "fetch_cancel") {
        // This only queues the cancellation, and null is answered without waiting for it. A
        // pending send or read on the same id gets its own "cancelled" error.
        client.cancel(*rid);
        reply.json(Json());
    } else if (op == "fetch_cancel_body") {
        client.cancel_body(*rid);
        reply.json(Json());
    } else {
        reply.error("unknown HTTP operation");
    }
}

}  // namespace framework::http
