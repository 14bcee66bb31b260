# The web UI's portal client in a real page, through the native HTTP facility, against the portal
# simulator over HTTPS on loopback (needs the test display, Node.js and openssl).
find_program(KORVANE_NODE node HINTS "${CMAKE_SOURCE_DIR}/.tools/node/node_modules/node/bin")
if(COMMAND korvane_embed_assets AND KORVANE_NODE)
  set(roundtrip_dir "${CMAKE_CURRENT_SOURCE_DIR}/portal_roundtrip")
  set(roundtrip_dist "${CMAKE_CURRENT_BINARY_DIR}/portal_roundtrip_page")
  file(GLOB roundtrip_web_sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/web/src/portal/*.ts" "${CMAKE_SOURCE_DIR}/web/src/invoice/*.ts"
       "${CMAKE_SOURCE_DIR}/web/src/*.ts" "${CMAKE_SOURCE_DIR}/web/src/records/*.ts" "${CMAKE_SOURCE_DIR}/packages/ui/search.ts"
       "${CMAKE_SOURCE_DIR}/framework/js/src/*.ts")
  # The page is bundled at build time; its two files have fixed names so the table can list them.
  add_custom_command(
    OUTPUT "${roundtrip_dist}/index.html" "${roundtrip_dist}/assets/app.js"
    COMMAND "${KORVANE_NODE}" "${CMAKE_SOURCE_DIR}/node_modules/vite/bin/vite.js" build --config "${roundtrip_dir}/vite.config.ts" --outDir "${roundtrip_dist}"
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
    DEPENDS "${roundtrip_dir}/vite.config.ts" "${roundtrip_dir}/page/index.html" "${roundtrip_dir}/page/main.ts"
            ${roundtrip_web_sources}
    COMMENT "Bundling the portal round-trip page"
    VERBATIM)
  set(roundtrip_assets "${CMAKE_CURRENT_BINARY_DIR}/portal_roundtrip_assets.cpp")
  add_custom_command(
    OUTPUT "${roundtrip_assets}"
    COMMAND korvane_assets_gen "${roundtrip_dist}" "${roundtrip_assets}"
    DEPENDS korvane_assets_gen "${roundtrip_dist}/index.html" "${roundtrip_dist}/assets/app.js"
    COMMENT "Embedding the portal round-trip page"
    VERBATIM)
  add_executable(portal_roundtrip_test portal_roundtrip/main.cpp "${roundtrip_assets}")
  target_link_libraries(portal_roundtrip_test PRIVATE korvane_framework)
  target_include_directories(portal_roundtrip_test PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tools/assets")
  add_test(NAME portal_roundtrip
           COMMAND timeout 60 dbus-run-session -- "${KORVANE_NODE}" "${roundtrip_dir}/run.mjs" $<TARGET_FILE:portal_roundtrip_test>)
  set_tests_properties(portal_roundtrip PROPERTIES LABELS gui
    ENVIRONMENT "WEBKIT_DISABLE_DMABUF_RENDERER=1;NO_AT_BRIDGE=1;GDK_BACKEND=x11")
endif()
