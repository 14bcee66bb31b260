korvane_test(http_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_test.cpp LIBS korvane_framework PkgConfig::CURL)
korvane_test(http_tls_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_tls_test.cpp LIBS korvane_framework OpenSSL::SSL OpenSSL::Crypto)
