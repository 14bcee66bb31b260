# Agent client configuration: the three editors, the catalogue, the Claude Code path, the registrar.
korvane_test(agents_json_test SOURCES agents_json_test.cpp LIBS korvane_agents)
korvane_test(agents_toml_test SOURCES agents_toml_test.cpp LIBS korvane_agents PkgConfig::TOMLPP)
korvane_test(agents_yaml_test SOURCES agents_yaml_test.cpp LIBS korvane_agents)
korvane_test(agents_catalog_test SOURCES agents_catalog_test.cpp LIBS korvane_agents)
korvane_test(agents_claude_test SOURCES agents_claude_test.cpp LIBS korvane_agents)
korvane_test(agents_registrar_test SOURCES agents_registrar_test.cpp LIBS korvane_agents)
