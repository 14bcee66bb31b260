// Commands whose modules are not part of this build yet answer as unknown commands.
#include "lib/commands.hpp"

namespace korvane_lib {

namespace commands {
namespace {
void not_found(const Invocation& inv) { inv.reject(framework::command_not_found(inv.command())); }
}  // namespace

awaitable<void> mcp_agents_remove(AppHandle, Invocation inv) { not_found(inv); co_return; }
awaitable<void> mcp_agents_add(AppHandle, Invocation inv) { not_found(inv); co_return; }
awaitable<void> mcp_agents(AppHandle, Invocation inv) { not_found(inv); co_return; }

}  // namespace commands
}  // namespace korvane_lib
