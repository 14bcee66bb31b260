# Embedded assets, page policy, permission table and the application context. The asset table of
# these tests is made by the real generator from a small built web UI under fixtures/assets/dist.
korvane_embed_assets(korvane_test_assets "${CMAKE_CURRENT_SOURCE_DIR}/fixtures/assets/dist")

korvane_test(assets_test SOURCES assets_test.cpp
  LIBS korvane_context korvane_test_assets OpenSSL::Crypto)
korvane_test(permissions_test SOURCES permissions_test.cpp LIBS korvane_framework)
korvane_test(context_test SOURCES context_test.cpp
  LIBS korvane_context korvane_test_assets PkgConfig::SODIUM)

# Building without a built web UI must stop with the hint, not with a half-written table.
add_test(NAME assets_generator.refuses_missing_dist
  COMMAND korvane_assets_gen "${CMAKE_CURRENT_BINARY_DIR}/no-such-dist" "${CMAKE_CURRENT_BINARY_DIR}/no-such-dist.cpp")
set_tests_properties(assets_generator.refuses_missing_dist PROPERTIES
  PASS_REGULAR_EXPRESSION "Run `npm run build` first")
