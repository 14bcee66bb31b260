# The own invoice PDF rendered by the web UI's code in a real WebKitGTK page under the application's
# context and content security policy, read back with poppler and zbar (needs the test display).
find_program(KORVANE_NODE node HINTS "${CMAKE_SOURCE_DIR}/.tools/node/node_modules/node/bin")
if(COMMAND korvane_embed_assets AND KORVANE_NODE AND TARGET korvane_context)
  set(pdf_page_dir "${CMAKE_CURRENT_SOURCE_DIR}/pdf_webview")
  set(pdf_page_dist "${CMAKE_CURRENT_BINARY_DIR}/pdf_webview_page")
  file(GLOB pdf_page_web_sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/web/src/invoice-pdf/*.ts" "${CMAKE_SOURCE_DIR}/web/src/invoice-pdf/*.tsx"
       "${CMAKE_SOURCE_DIR}/web/src/invoice/*.ts" "${CMAKE_SOURCE_DIR}/web/src/records/*.ts"
       "${CMAKE_SOURCE_DIR}/web/src/native/*.ts" "${CMAKE_SOURCE_DIR}/web/src/portal/invoice-html.ts"
       "${CMAKE_SOURCE_DIR}/framework/js/src/*.ts")
  add_custom_command(
    OUTPUT "${pdf_page_dist}/index.html" "${pdf_page_dist}/assets/app.js"
    COMMAND "${KORVANE_NODE}" "${CMAKE_SOURCE_DIR}/node_modules/vite/bin/vite.js" build --config "${pdf_page_dir}/vite.config.ts" --outDir "${pdf_page_dist}"
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
    DEPENDS "${pdf_page_dir}/vite.config.ts" "${pdf_page_dir}/page/index.html" "${pdf_page_dir}/page/main.ts"
            ${pdf_page_web_sources}
    COMMENT "Bundling the invoice PDF page"
    VERBATIM)
  set(pdf_page_assets "${CMAKE_CURRENT_BINARY_DIR}/pdf_webview_assets.cpp")
  add_custom_command(
    OUTPUT "${pdf_page_assets}"
    COMMAND korvane_assets_gen "${pdf_page_dist}" "${pdf_page_assets}"
    DEPENDS korvane_assets_gen "${pdf_page_dist}/index.html" "${pdf_page_dist}/assets/app.js"
    COMMENT "Embedding the invoice PDF page"
    VERBATIM)
  add_executable(pdf_webview_test pdf_webview/main.cpp "${pdf_page_assets}")
  target_link_libraries(pdf_webview_test PRIVATE korvane_context korvane_framework)
  target_include_directories(pdf_webview_test PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tools/assets")
  add_test(NAME pdf_webview
           COMMAND timeout 120 dbus-run-session -- "${KORVANE_NODE}" "${pdf_page_dir}/run.mjs" $<TARGET_FILE:pdf_webview_test>)
  set_tests_properties(pdf_webview PROPERTIES LABELS gui
    ENVIRONMENT "WEBKIT_DISABLE_DMABUF_RENDERER=1;NO_AT_BRIDGE=1;GDK_BACKEND=x11")
endif()
