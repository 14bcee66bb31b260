korvane_test(updater_test
  SOURCES updater_test.cpp support/tls_server.cpp
  LIBS korvane_framework korvane_test_support PkgConfig::SODIUM OpenSSL::SSL OpenSSL::Crypto)

# Install over the running program's own directory, then restart (needs the test display).
add_executable(updater_restart_helper updater_restart/main.cpp)
target_link_libraries(updater_restart_helper PRIVATE korvane_framework)
korvane_test(gui_updater_test SOURCES gui_updater_test.cpp LIBS korvane_test_support LABELS gui)
target_compile_definitions(gui_updater_test PRIVATE KORVANE_RESTART_HELPER="$<TARGET_FILE:updater_restart_helper>")
add_dependencies(gui_updater_test updater_restart_helper)
