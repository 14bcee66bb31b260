#pragma once
// The process activity held while a server listens. The desktop this build targets has no
// activity to take (an idle system may sleep and the server still answers once awake), so begin
// and end are kept as points in the life of a server and do nothing.
namespace mcp::awake {

inline constexpr const char* REASON = "Korvane MCP sunucusu ajanlara yanıt veriyor";

class Awake {
public:
    static Awake begin() { return Awake(); }
    Awake(Awake&&) noexcept = default;
    Awake& operator=(Awake&&) noexcept = default;
    ~Awake() = default;  // the end of the activity

private:
    Awake() = default;
};

}  // namespace mcp::awake
