/*
 * Turns a raw command message into an Invocation and makes sure that it is answered once.
 * make_invocation checks the content type, parses a JSON body and refuses malformed or ambiguous
 * ones before a handler sees them. Copies of an Invocation share one Impl, and resolve,
 * resolve_bytes and reject all go through its answer(), where an atomic flag lets only the first
 * through to deliver. If the last copy disappears unanswered, the destructor sends an error, so
 * the page is not left waiting.
 */
#include <algorithm>
#include <cctype>

#include "framework/invocation_impl.hpp"

namespace framework {
namespace {

// Detects an object with the same member twice anywhere in the document: the parser would keep
// one of them silently, and a command must not act on a value the page did not mean.
struct DuplicateFinder : nlohmann::json_sax<Json> {
    // A stack with one list of member names per open object. Names are compared only within their
    // own object: {"a":{"a":1}} is accepted, {"a":1,"a":2} is not.
    std::vector<std::vector<std::string>> keys;
    bool duplicate = false;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { keys.emplace_back(); return true; }
    bool key(string_t& k) override {
        auto& seen = keys.back();
        if (std::find(seen.begin(), seen.end(), k) != seen.end()) {
            duplicate = true;
            // Returning false stops the parse, since one duplicate is enough.
            return false;
        }
        seen.push_back(k);
        return true;
    }
    bool end_object() override { keys.pop_back(); return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

}  // namespace

std::optional<std::string> Headers::get(std::string_view name) const {
    // The first matching header wins if a name occurs more than once.
    for (const auto& [key, value] : items) {
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(),
                       [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); }))
            return value;
    }
    return std::nullopt;
}

void Invocation::Impl::answer(Answer a) {
    // exchange sets the flag and reads its old value in one step, so of two threads answering
    // together only one reaches deliver.
    if (answered.exchange(true)) return;
    if (deliver) deliver(std::move(a));
}

// Runs when the last shared copy goes, for example when a handler drops its callback without
// calling it.
Invocation::Impl::~Impl() {
    if (!answered.load())
        answer({400, "text/plain; charset=utf-8", "command " + command + " ended without an answer"});
}

Invocation::Invocation(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

const std::string& Invocation::command() const { return impl_->command; }
bool Invocation::is_json() const { return impl_->is_json; }
const Json& Invocation::json() const { return impl_->json; }
const Bytes& Invocation::body() const { return impl_->body; }
const Headers& Invocation::headers() const { return impl_->headers; }
const std::string& Invocation::window_label() const { return impl_->window_label; }
const std::string& Invocation::origin() const { return impl_->origin; }
bool Invocation::answered() const { return impl_->answered.load(); }

void Invocation::resolve(const Json& value) const {
    impl_->answer({200, "application/json", dump(value)});
}

void Invocation::resolve_bytes(Bytes bytes, std::string content_type) const {
    impl_->answer({200, std::move(content_type), std::string(bytes.begin(), bytes.end())});
}

void Invocation::reject(std::string message) const {
    impl_->answer({400, "text/plain; charset=utf-8", std::move(message)});
}

std::string command_not_found(std::string_view command) {
    return "command " + std::string(command) + " not found";
}

std::string invalid_argument(std::string_view command, std::string_view key, std::string_view why) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(why);
}

Result<Invocation> make_invocation(std::string command, Bytes body, Headers headers, std::string window_label,
                                   std::string origin, std::function<void(Answer)> deliver) {
    auto impl = std::make_shared<Invocation::Impl>();
    impl->command = std::move(command);
    impl->window_label = std::move(window_label);
    impl->origin = std::move(origin);
    impl->deliver = std::move(deliver);
    // A missing content type becomes an empty string, so the body is treated as raw bytes and
    // is_json stays false.
    auto type = headers.get("content-type").value_or("");
    auto semicolon = type.find(';');
    // Drops parameters: "application/json; charset=utf-8" becomes "application/json". The
    // comparison below is exact and case-sensitive.
    if (semicolon != std::string::npos) type.resize(semicolon);
    if (type == "application/json") {
        impl->is_json = true;
        // An empty body counts as an object without members. The last argument turns exceptions
        // off, so bad input yields a discarded value that is tested below.
        impl->json = body.empty() ? Json::object() : Json::parse(body.begin(), body.end(), nullptr, false);
        DuplicateFinder finder;
        if (!impl->json.is_discarded() && !body.empty()) {
            // A second pass over the same bytes, made only once they are known to parse, because
            // the parsed value no longer shows duplicates.
            Json::sax_parse(body.begin(), body.end(), &finder);
            if (finder.duplicate) {
                // Keeps the destructor of impl from calling deliver as well; the caller learns of
                // the failure from the returned error.
                impl->answered = true;
                return fail("invalid JSON body: a member appears twice");
            }
        }
        if (impl->json.is_discarded()) {
            impl->answered = true;  // nobody else will answer this one
            return fail("invalid JSON body");
        }
    }
    // The raw bytes are kept for JSON too. They are moved only now because both parses read them.
    impl->body = std::move(body);
    impl->headers = std::move(headers);
    return Invocation(impl);
}

}  // namespace framework
