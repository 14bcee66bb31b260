// libFuzzer target: a schema and arguments (two JSON texts separated by a NUL byte) through the
// argument walker, with the harness's pattern messages.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mcp/inputs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    auto split_at = input.find('\0');
    if (split_at == std::string::npos) return 0;
    // Bodies reach the walker only after the protocol layer's depth limit; keep to what it admits.
    auto schema = framework::Json::parse(input.substr(0, split_at), nullptr, false);
    auto arguments = framework::Json::parse(input.substr(split_at + 1), nullptr, false);
    if (schema.is_discarded() || arguments.is_discarded()) return 0;
    mcp::inputs::ToolNotes notes;
    notes.schema = schema;
    notes.patterns = {{"^\\d{2}/\\d{2}/\\d{4}$", "Tarih GG/AA/YYYY biçiminde olmalı."}};
    auto problems = mcp::inputs::problems(notes, arguments);
    if (!problems.empty()) (void)framework::dump(mcp::inputs::invalid_input(problems));
    return 0;
}
