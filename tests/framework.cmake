# A real page in a real web view talking to the framework (needs the test display).
if(COMMAND korvane_embed_assets)
  korvane_embed_assets(ipc_page_assets "${CMAKE_CURRENT_SOURCE_DIR}/fixtures/ipc_page")
  add_executable(framework_ipc_test framework_ipc/main.cpp)
  target_link_libraries(framework_ipc_test PRIVATE korvane_framework ipc_page_assets)
  target_include_directories(framework_ipc_test PRIVATE "${CMAKE_SOURCE_DIR}/src")
  add_test(NAME framework_ipc_round_trip COMMAND timeout 60 dbus-run-session -- $<TARGET_FILE:framework_ipc_test>)
  set_tests_properties(framework_ipc_round_trip PROPERTIES LABELS gui
    ENVIRONMENT "WEBKIT_DISABLE_DMABUF_RENDERER=1;NO_AT_BRIDGE=1;GDK_BACKEND=x11")
endif()

korvane_test(framework_runtime_test SOURCES framework_runtime_test.cpp LIBS korvane_framework)
