# End-to-end runs of the real program through WebKitWebDriver (tests/e2e/); like the other GUI
# tests they need the test display (scripts/test). Node is looked up on PATH when the test runs.
find_program(KORVANE_WEBKIT_WEBDRIVER WebKitWebDriver)
if(TARGET Korvane AND KORVANE_WEBKIT_WEBDRIVER)
  set(e2e_env "KORVANE_BUILD_DIR=${CMAKE_BINARY_DIR};KORVANE_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
  add_test(NAME e2e_app COMMAND node "${CMAKE_CURRENT_SOURCE_DIR}/e2e/app.e2e.mjs")
  set_tests_properties(e2e_app PROPERTIES
    LABELS gui
    TIMEOUT 120
    # It looks at what the window draws and clicks into it: it runs alone, with no other window about.
    RUN_SERIAL TRUE
    ENVIRONMENT "${e2e_env}")
  # The e-Arşiv documents of a portal simulator invoice: html_to_pdf and save_download of the real program.
  add_test(NAME e2e_documents COMMAND node "${CMAKE_CURRENT_SOURCE_DIR}/e2e/documents.e2e.mjs")
  set_tests_properties(e2e_documents PROPERTIES
    LABELS gui
    TIMEOUT 180
    ENVIRONMENT "${e2e_env}")

  # MCP switched on in the page, the SDK client through korvane-mcp, the menu-bar menu's rows and switch.
  add_test(NAME e2e_mcp COMMAND node "${CMAKE_CURRENT_SOURCE_DIR}/e2e/mcp.e2e.mjs")
  set_tests_properties(e2e_mcp PROPERTIES LABELS gui TIMEOUT 120 ENVIRONMENT "${e2e_env}")

  # korvane_e2e_simulator_test(<name> <file in tests/e2e> [TIMEOUT <s>] [LOCKS <resource>...])
  # A test of the simulator build (`make e2e`, in ${CMAKE_BINARY_DIR}/e2e) against the simulators.
  # They listen on the build's fixed ports, so such tests take turns; one that types or clicks adds
  # LOCKS display-focus, as the other GUI tests that type do.
  function(korvane_e2e_simulator_test name file)
    cmake_parse_arguments(T "" "TIMEOUT" "LOCKS" ${ARGN})
    if(NOT T_TIMEOUT)
      set(T_TIMEOUT 120)
    endif()
    set(locks e2e-simulator-ports ${T_LOCKS})
    add_test(NAME ${name} COMMAND node "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/e2e/${file}")
    set_tests_properties(${name} PROPERTIES
      LABELS "gui;e2e-simulator"
      TIMEOUT ${T_TIMEOUT}
      RESOURCE_LOCK "${locks}"
      ENVIRONMENT "${e2e_env};KORVANE_E2E_BUILD_DIR=${CMAKE_BINARY_DIR}/e2e")
  endfunction()

  korvane_e2e_simulator_test(e2e_simulator_build simulator_build.e2e.mjs)
  # Waits out a signing operation's 180 s life once.
  korvane_e2e_simulator_test(e2e_mcp_invoices mcp-invoices.e2e.mjs TIMEOUT 480)
  korvane_e2e_simulator_test(e2e_editor editor.e2e.mjs TIMEOUT 240 LOCKS display-focus)
  korvane_e2e_simulator_test(e2e_frame_portal frame_portal.e2e.mjs LOCKS display-focus)
  korvane_e2e_simulator_test(e2e_settings settings.e2e.mjs TIMEOUT 300)
  korvane_e2e_simulator_test(e2e_mcp_records mcp-records.e2e.mjs TIMEOUT 300)
  # The journeys: a user's first day from an empty home, and an agent's first session through
  # korvane-mcp with Korvane not running. They press Ctrl+Q into the window.
  korvane_e2e_simulator_test(e2e_first_day first_day.e2e.mjs TIMEOUT 480 LOCKS display-focus)
  korvane_e2e_simulator_test(e2e_agent agent.e2e.mjs TIMEOUT 360 LOCKS display-focus)
  # Faults of the portal and a web process killed mid-session; one step waits out a hung transfer.
  korvane_e2e_simulator_test(e2e_faults faults.e2e.mjs TIMEOUT 420 LOCKS display-focus)

  # Every screen at the default and the smallest window size: no sideways scroll, nothing over a text;
  # it resizes the window and clicks into it.
  korvane_e2e_simulator_test(e2e_screens screens.e2e.mjs TIMEOUT 480 LOCKS display-focus)

  # The window frame: routes, the native side's navigation, passwords and the keyring at quit and
  # start. It presses Ctrl+Q into the window.
  add_test(NAME e2e_frame COMMAND node "${CMAKE_CURRENT_SOURCE_DIR}/e2e/frame.e2e.mjs")
  set_tests_properties(e2e_frame PROPERTIES
    LABELS gui
    TIMEOUT 240
    RESOURCE_LOCK display-focus
    ENVIRONMENT "${e2e_env}")

  # The MCP screen: agent set-up writing configuration files in the session's home, the activity
  # log's pages, agent input shown as text. It clicks into the window.
  add_test(NAME e2e_mcp_screen COMMAND node "${CMAKE_CURRENT_SOURCE_DIR}/e2e/mcp_screen.e2e.mjs")
  set_tests_properties(e2e_mcp_screen PROPERTIES
    LABELS gui
    TIMEOUT 120
    RESOURCE_LOCK display-focus
    ENVIRONMENT "${e2e_env}")

  # The invoice list and detail against the portal simulator; it types and clicks. It waits out the
  # portal session's linger once, so it takes a while.
  korvane_e2e_simulator_test(e2e_invoices invoices.e2e.mjs TIMEOUT 300 LOCKS display-focus)
  # What a keyboard or mouse user meets across the screens: the palette's keys, the focus after a
  # control acted, panes that scroll themselves, the start view's rows, axe-core inside the page.
  korvane_e2e_simulator_test(e2e_screen_details screen_details.e2e.mjs TIMEOUT 300 LOCKS display-focus)
elseif(TARGET Korvane)
  message(STATUS "WebKitWebDriver not found: the end-to-end tests are left out")
endif()
