# Black-box runs of the real program; they need the test display and a session bus (scripts/test).
if(TARGET Korvane)
  # Keyboard focus is one per display: tests that type into a window take turns.
  korvane_test(gui_app_test SOURCES gui_app_test.cpp LIBS korvane_test_support LABELS gui LOCKS display-focus)
  add_dependencies(gui_app_test Korvane)
endif()
