# The keyring cases talk to a real Secret Service: run them inside scripts/test (a private D-Bus
# session with an unlocked gnome-keyring).
add_executable(secrets_probe secrets_probe/main.cpp)
target_link_libraries(secrets_probe PRIVATE korvane_secrets)

korvane_test(secrets_test
  SOURCES secrets_test.cpp
  LIBS korvane_secrets PkgConfig::LIBSECRET
  LABELS keyring)
target_compile_definitions(secrets_test PRIVATE SECRETS_PROBE="$<TARGET_FILE:secrets_probe>")
add_dependencies(secrets_test secrets_probe)

korvane_test(write_file_test
  SOURCES write_file_test.cpp
  LIBS korvane_secrets)
