# The set-up scripts: installing packages while another program holds the package manager's lock.
find_program(KORVANE_FLOCK flock)
find_program(KORVANE_SETSID setsid)
if(KORVANE_FLOCK AND KORVANE_SETSID)
  add_test(NAME Setup.WaitsForThePackageLock COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/setup/apt_lock_test.sh")
  set_tests_properties(Setup.WaitsForThePackageLock PROPERTIES TIMEOUT 60)
endif()
