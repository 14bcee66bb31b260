korvane_test(mcp_files_test SOURCES mcp_files_test.cpp LIBS korvane_mcp)
korvane_test(mcp_inputs_test SOURCES mcp_inputs_test.cpp LIBS korvane_mcp)
korvane_test(mcp_rpc_test SOURCES mcp_rpc_test.cpp LIBS korvane_mcp)
korvane_test(mcp_runner_test SOURCES mcp_runner_test.cpp LIBS korvane_mcp)
korvane_test(mcp_server_test SOURCES mcp_server_test.cpp LIBS korvane_mcp)

add_subdirectory(mcp_harness)
# Tests that run the server in processes of their own, several on one data directory (every test
# that includes mcp_support.hpp).
foreach(t mcp_files_test mcp_runner_test mcp_server_test)
  target_compile_definitions(${t} PRIVATE KORVANE_MCP_HARNESS="$<TARGET_FILE:korvane-mcp-harness>")
  add_dependencies(${t} korvane-mcp-harness)
endforeach()
