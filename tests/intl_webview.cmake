# The web UI's behaviours that rest on the engine's Intl data and case mapping, run in a real WebKitGTK
# view: a page of cases built from the web modules, served over loopback (needs the test display).
find_program(KORVANE_NODE node HINTS "${CMAKE_SOURCE_DIR}/.tools/node/node_modules/node/bin")
if(KORVANE_NODE AND TARGET PkgConfig::WEBKIT)
  set(intl_page_dir "${CMAKE_CURRENT_SOURCE_DIR}/intl_webview")
  set(intl_page_dist "${CMAKE_CURRENT_BINARY_DIR}/intl_webview_page")
  file(GLOB_RECURSE intl_page_sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/web/src/*.ts" "${CMAKE_SOURCE_DIR}/web/src/*.tsx"
       "${CMAKE_SOURCE_DIR}/packages/ui/src/*.ts" "${CMAKE_SOURCE_DIR}/packages/ui/src/*.tsx")
  list(FILTER intl_page_sources EXCLUDE REGEX "\\.test\\.tsx?$")
  add_custom_command(
    OUTPUT "${intl_page_dist}/index.html"
    COMMAND "${KORVANE_NODE}" "${CMAKE_SOURCE_DIR}/node_modules/vite/bin/vite.js" build
            --config "${intl_page_dir}/vite.config.ts" --outDir "${intl_page_dist}"
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
    DEPENDS "${intl_page_dir}/vite.config.ts" "${intl_page_dir}/page/index.html" "${intl_page_dir}/page/main.ts"
            "${intl_page_dir}/page/cases.ts" ${intl_page_sources}
    COMMENT "Bundling the page of engine-dependent cases"
    VERBATIM)
  add_custom_target(intl_webview_page ALL DEPENDS "${intl_page_dist}/index.html")
  # The same plain host that measures the kit's layout: load a page, run a script, print its result.
  add_executable(intl_webview_test kit_layout/main.cpp)
  target_link_libraries(intl_webview_test PRIVATE PkgConfig::GTK PkgConfig::WEBKIT)
  add_dependencies(intl_webview_test intl_webview_page)
  add_test(NAME intl_webview
           COMMAND timeout 120 "${KORVANE_NODE}" "${intl_page_dir}/run.mjs" $<TARGET_FILE:intl_webview_test> "${intl_page_dist}")
  set_tests_properties(intl_webview PROPERTIES LABELS gui
    ENVIRONMENT "WEBKIT_DISABLE_DMABUF_RENDERER=1;NO_AT_BRIDGE=1;GDK_BACKEND=x11")
endif()
