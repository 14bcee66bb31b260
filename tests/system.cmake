# Tests that join pieces the way they meet in use (every other fragment is read before this one).
if(KORVANE_NODE AND TARGET korvane-mcp-harness)
  add_test(NAME BridgeSdk.ThroughTheRealServer
           COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/bridge/with_harness.sh" "${KORVANE_NODE}" "$<TARGET_FILE:korvane-mcp>"
                   "$<TARGET_FILE:korvane-mcp-harness>" "${CMAKE_CURRENT_SOURCE_DIR}/bridge/sdk_client.mjs"
           WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}")
  set_tests_properties(BridgeSdk.ThroughTheRealServer PROPERTIES TIMEOUT 60)
endif()
