# Pictures of every screen, rendered by zelvora-headless over the samples
# (scripts/screenshots BUILD_DIR --update copies changed ones into docs/).
if(TARGET zelvora_samples)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/screens/chart.png
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/screenshots ${CMAKE_BINARY_DIR}
    DEPENDS zelvora-headless zelvora_samples ${CMAKE_SOURCE_DIR}/docs/screens.keys
            ${CMAKE_SOURCE_DIR}/scripts/screenshots
    COMMENT "Rendering a picture of every screen")
  add_custom_target(zelvora_screenshots ALL DEPENDS ${CMAKE_BINARY_DIR}/screens/chart.png)
endif()
