korvane_test(updater_test
  SOURCES updater_test.cpp support/tls_server.cpp
  LIBS korvane_framework korvane_test_support PkgConfig::SODIUM OpenSSL::SSL OpenSSL::Crypto)
