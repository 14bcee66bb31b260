# The keyring cases talk to a real Secret Service: run them inside scripts/test (a private D-Bus
# session with an unlocked gnome-keyring).
add_executable(secrets_probe secrets_probe/main.cpp)
target_link_libraries(secrets_probe PRIVATE korvane_secrets)

# Keychain calls waiting on an unlock prompt nobody answers, beside a save (see secrets_test).
add_executable(secrets_prompt_probe secrets_probe/prompt.cpp)
target_link_libraries(secrets_prompt_probe PRIVATE korvane_secrets korvane_downloads)

korvane_test(secrets_test
  SOURCES secrets_test.cpp
  LIBS korvane_secrets korvane_test_support PkgConfig::LIBSECRET
  LABELS keyring)
target_compile_definitions(secrets_test PRIVATE SECRETS_PROBE="$<TARGET_FILE:secrets_probe>"
  SECRETS_PROMPT_PROBE="$<TARGET_FILE:secrets_prompt_probe>")
add_dependencies(secrets_test secrets_probe secrets_prompt_probe)

korvane_test(write_file_test
  SOURCES write_file_test.cpp
  LIBS korvane_secrets)
