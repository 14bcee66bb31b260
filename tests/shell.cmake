korvane_test(shell_test
  SOURCES shell_args_test.cpp shell_quit_test.cpp shell_background_test.cpp
  LIBS korvane_lib)
