# End-to-end runs of the real program through WebKitWebDriver (tests/e2e/); like the other GUI
# tests they need the test display (scripts/test). Node is looked up on PATH when the test runs.
find_program(KORVANE_WEBKIT_WEBDRIVER WebKitWebDriver)
if(TARGET Korvane AND KORVANE_WEBKIT_WEBDRIVER)
  add_test(NAME e2e_app COMMAND node "${CMAKE_CURRENT_SOURCE_DIR}/e2e/app.e2e.mjs")
  set_tests_properties(e2e_app PROPERTIES
    LABELS gui
    TIMEOUT 120
    # It looks at what the window draws and clicks into it: it runs alone, with no other window about.
    RUN_SERIAL TRUE
    ENVIRONMENT "KORVANE_BUILD_DIR=${CMAKE_BINARY_DIR};KORVANE_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
  # The window frame: routes, the native side's navigation, passwords and the keyring at quit and
  # start. It presses Ctrl+Q into the window, so it too runs alone.
  add_test(NAME e2e_frame COMMAND node "${CMAKE_CURRENT_SOURCE_DIR}/e2e/frame.e2e.mjs")
  set_tests_properties(e2e_frame PROPERTIES
    LABELS gui
    TIMEOUT 240
    RUN_SERIAL TRUE
    ENVIRONMENT "KORVANE_BUILD_DIR=${CMAKE_BINARY_DIR};KORVANE_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
elseif(TARGET Korvane)
  message(STATUS "WebKitWebDriver not found: the end-to-end tests are left out")
endif()
