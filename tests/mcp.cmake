korvane_test(mcp_files_test SOURCES mcp_files_test.cpp LIBS korvane_mcp)
korvane_test(mcp_inputs_test SOURCES mcp_inputs_test.cpp LIBS korvane_mcp)
korvane_test(mcp_rpc_test SOURCES mcp_rpc_test.cpp LIBS korvane_mcp)
korvane_test(mcp_runner_test SOURCES mcp_runner_test.cpp LIBS korvane_mcp)
korvane_test(mcp_server_test SOURCES mcp_server_test.cpp LIBS korvane_mcp)

add_subdirectory(mcp_harness)
