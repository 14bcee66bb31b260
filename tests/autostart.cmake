korvane_test(autostart_test SOURCES autostart_test.cpp LIBS korvane_framework PkgConfig::GTK)
