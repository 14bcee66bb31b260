korvane_test(tray_test SOURCES tray_test.cpp LIBS korvane_tray)
