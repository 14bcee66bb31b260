# The stdio bridge korvane-mcp: its library in-process, the real binary black-box, and the
# official MCP TypeScript SDK as a stdio client.
korvane_test(bridge_http_test SOURCES bridge_http_test.cpp LIBS korvane_bridge)
korvane_test(bridge_state_test SOURCES bridge_state_test.cpp LIBS korvane_bridge)
korvane_test(bridge_forward_test SOURCES bridge_forward_test.cpp LIBS korvane_bridge)

# Stands in for the main program in the launch tests.
add_executable(bridge_stub_korvane bridge/stub_korvane.cpp)

korvane_test(bridge_binary_test SOURCES bridge_binary_test.cpp LIBS korvane_bridge)
add_dependencies(bridge_binary_test korvane-mcp bridge_stub_korvane)
target_compile_definitions(bridge_binary_test PRIVATE
  KORVANE_BRIDGE_BINARY="$<TARGET_FILE:korvane-mcp>"
  KORVANE_STUB_KORVANE="$<TARGET_FILE:bridge_stub_korvane>")

# The official MCP TypeScript SDK as the agent client: its stdio transport starts korvane-mcp.
# The project's own Node.js (installed by scripts/setup when the system's is too old) comes first.
find_program(KORVANE_NODE node HINTS "${CMAKE_SOURCE_DIR}/.tools/node/node_modules/node/bin")
if(KORVANE_NODE)
  add_test(NAME BridgeSdk.StdioClientInitializesListsAndCalls
           COMMAND "${KORVANE_NODE}" "${CMAKE_CURRENT_SOURCE_DIR}/bridge/sdk_client.mjs" "$<TARGET_FILE:korvane-mcp>"
           WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}")
  set_tests_properties(BridgeSdk.StdioClientInitializesListsAndCalls PROPERTIES TIMEOUT 60)
else()
  message(WARNING "node not found: the MCP SDK client test of korvane-mcp is left out")
endif()
