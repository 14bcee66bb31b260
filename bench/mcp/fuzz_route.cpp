// libFuzzer target: any request body, with any of the protocol headers, through the protocol
// layer, against the harness's tool list. The first bytes choose the headers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../../tests/mcp_harness/tools.hpp"
#include "mcp/rpc.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto split = mcp::inputs::split(mcp_harness::tool_list());
    std::string input(reinterpret_cast<const char*>(data), size);
    mcp::rpc::McpHeaders headers;
    // "version\nmethod\nname\nbody": the first three lines are header values when present.
    std::size_t at = 0;
    std::optional<std::string>* slots[] = {&headers.protocol_version, &headers.method, &headers.name};
    for (auto* slot : slots) {
        auto end = input.find('\n', at);
        if (end == std::string::npos) break;
        if (end > at) *slot = input.substr(at, end - at);
        at = end + 1;
    }
    mcp::rpc::RouteContext context{split.listed, split.notes, "0.1.0", [](mcp::rpc::ClientInfo) {}};
    auto outcome = mcp::rpc::route(std::string_view(input).substr(at), headers, context);
    if (auto* reply = std::get_if<mcp::rpc::Reply>(&outcome)) (void)framework::dump(reply->body);
    return 0;
}
