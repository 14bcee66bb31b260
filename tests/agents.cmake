# Agent client configuration: the three editors, the catalogue, the Claude Code path, the registrar.
korvane_test(agents_json_test SOURCES agents_json_test.cpp LIBS korvane_agents)
korvane_test(agents_toml_test SOURCES agents_toml_test.cpp LIBS korvane_agents)
korvane_test(agents_yaml_test SOURCES agents_yaml_test.cpp LIBS korvane_agents)
korvane_test(agents_catalog_test SOURCES agents_catalog_test.cpp LIBS korvane_agents)
korvane_test(agents_claude_test SOURCES agents_claude_test.cpp LIBS korvane_agents)
korvane_test(agents_registrar_test SOURCES agents_registrar_test.cpp LIBS korvane_agents)

# File permissions do not bind the superuser, so as root the read-only-directory case runs again
# as the unprivileged user "nobody", with the read-only-file case.
add_test(NAME agents_registrar_read_only_as_user
  COMMAND sh -c "if [ \"$(id -u)\" = 0 ] && command -v setpriv >/dev/null; then exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" --gtest_filter=Registrar.ReadOnly*; else exec \"$0\" --gtest_filter=Registrar.ReadOnly*; fi"
          $<TARGET_FILE:agents_registrar_test>
  WORKING_DIRECTORY /tmp)
