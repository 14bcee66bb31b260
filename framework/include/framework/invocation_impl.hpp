#pragma once
// How an Invocation is put together and answered. Backends and tests build invocations with it;
// commands only see framework::Invocation.
#include <atomic>
#include <functional>

#include "framework/app.hpp"

namespace framework {

struct Answer {
    int status = 200;              // 200 success, 400 refused or failed
    std::string content_type;      // "application/json", "application/octet-stream", "text/plain; charset=utf-8"
    std::string body;
};

struct Invocation::Impl {
    std::string command;
    bool is_json = false;
    Json json;
    Bytes body;
    Headers headers;
    std::string window_label;
    std::string origin;
    std::function<void(Answer)> deliver;  // called once, from any thread
    std::atomic<bool> answered{false};

    void answer(Answer a);
    ~Impl();
};

// Builds an invocation from a request: a body whose Content-Type is JSON is parsed (an unparsable one
// yields an error text instead).
Result<Invocation> make_invocation(std::string command, Bytes body, Headers headers, std::string window_label,
                                   std::string origin, std::function<void(Answer)> deliver);

}  // namespace framework
