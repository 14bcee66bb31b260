korvane_test(downloads_test
  SOURCES downloads_test.cpp
  LIBS korvane_downloads PkgConfig::GTK)
