korvane_test(tray_test SOURCES tray_test.cpp LIBS korvane_tray)

# The real program's icon on a private session bus (needs the test display: scripts/test).
if(TARGET Korvane)
  korvane_test(gui_tray_test SOURCES gui_tray_test.cpp LIBS korvane_test_support PkgConfig::GTK LABELS gui)
  add_dependencies(gui_tray_test Korvane)
endif()
