# The UI kit's layout measured in a real WebKitGTK view: the widget gallery, built on its own, is
# served over loopback and measured in both themes (needs the test display).
find_program(KORVANE_NODE node HINTS "${CMAKE_SOURCE_DIR}/.tools/node/node_modules/node/bin")
if(KORVANE_NODE AND TARGET PkgConfig::WEBKIT)
  set(kit_gallery_dist "${CMAKE_CURRENT_BINARY_DIR}/kit_layout_gallery")
  file(GLOB kit_gallery_sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/packages/ui/src/*.ts" "${CMAKE_SOURCE_DIR}/packages/ui/src/*.tsx"
       "${CMAKE_SOURCE_DIR}/packages/ui/src/*.css" "${CMAKE_SOURCE_DIR}/web/gallery/*")
  add_custom_command(
    OUTPUT "${kit_gallery_dist}/index.html"
    COMMAND "${KORVANE_NODE}" "${CMAKE_SOURCE_DIR}/node_modules/vite/bin/vite.js" build
            --config "${CMAKE_SOURCE_DIR}/web/gallery/vite.config.ts" --outDir "${kit_gallery_dist}" --logLevel error
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
    DEPENDS ${kit_gallery_sources}
    COMMENT "Bundling the widget gallery"
    VERBATIM)
  add_custom_target(kit_layout_gallery ALL DEPENDS "${kit_gallery_dist}/index.html")
  add_executable(kit_layout_test kit_layout/main.cpp)
  target_link_libraries(kit_layout_test PRIVATE PkgConfig::GTK PkgConfig::WEBKIT)
  add_dependencies(kit_layout_test kit_layout_gallery)
  add_test(NAME kit_layout
           COMMAND timeout 240 "${KORVANE_NODE}" "${CMAKE_CURRENT_SOURCE_DIR}/kit_layout/run.mjs"
                   $<TARGET_FILE:kit_layout_test> "${kit_gallery_dist}")
  # A real window with keyboard focus, for the focus rings: one per display at a time.
  set_tests_properties(kit_layout PROPERTIES LABELS gui RESOURCE_LOCK display-focus
    ENVIRONMENT "WEBKIT_DISABLE_DMABUF_RENDERER=1;NO_AT_BRIDGE=1;GDK_BACKEND=x11")
endif()
