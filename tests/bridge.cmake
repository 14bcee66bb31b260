# The stdio bridge korvane-mcp: its library in-process, the real binary black-box, and the
# official MCP TypeScript SDK as a stdio client.
korvane_test(bridge_http_test SOURCES bridge_http_test.cpp LIBS korvane_bridge)
korvane_test(bridge_state_test SOURCES bridge_state_test.cpp LIBS korvane_bridge)
korvane_test(bridge_forward_test SOURCES bridge_forward_test.cpp LIBS korvane_bridge)
