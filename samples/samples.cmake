# The bundled sample data: zelvora-import turns the CSV histories of
# samples/csv into the data directory BUILD_DIR/samples/data, and
# BUILD_DIR/samples gets a DEFAULT.PTH naming data/, so that
# `cd build/samples && ../zelvora` charts them at once. Build output stays in
# the build directory; the source tree keeps only the CSVs and DEFAULT.PTH.
# Each import keeps the place of a name BASENAME lists already, so the order
# stays MSFT, USDCHF, TTRC when the data is built again.
if(TARGET zelvora-import)
  set(ZELVORA_SAMPLES_WORKDIR ${CMAKE_BINARY_DIR}/samples)
  set(ZELVORA_SAMPLE_DATA ${ZELVORA_SAMPLES_WORKDIR}/data)
  set(ZELVORA_SAMPLE_CSV ${CMAKE_CURRENT_LIST_DIR}/csv)
  set(ZELVORA_SAMPLE_FILES ${ZELVORA_SAMPLE_DATA}/BASENAME)
  set(ZELVORA_SAMPLE_COMMANDS)
  # data-set name, fields per record, CSV file
  foreach(sample "MSFT;7;msft" "USDCHF;5;usdchf" "TTRC;4;ttrc-generated")
    list(GET sample 0 name)
    list(GET sample 1 fields)
    list(GET sample 2 csv)
    list(APPEND ZELVORA_SAMPLE_FILES ${ZELVORA_SAMPLE_DATA}/${name}.hdr ${ZELVORA_SAMPLE_DATA}/${name}.ndx)
    list(APPEND ZELVORA_SAMPLE_COMMANDS
      COMMAND zelvora-import --data ${ZELVORA_SAMPLE_DATA} --name ${name} --fields ${fields}
              ${ZELVORA_SAMPLE_CSV}/${csv}.csv)
    list(APPEND ZELVORA_SAMPLE_SOURCES ${ZELVORA_SAMPLE_CSV}/${csv}.csv)
  endforeach()
  add_custom_command(
    OUTPUT ${ZELVORA_SAMPLE_FILES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELVORA_SAMPLE_DATA}
    ${ZELVORA_SAMPLE_COMMANDS}
    DEPENDS zelvora-import ${ZELVORA_SAMPLE_SOURCES}
    COMMENT "Building the sample data sets in ${ZELVORA_SAMPLE_DATA}")
  # The working directory's DEFAULT.PTH is copied only when the source one
  # changes, so a path typed in the data path dialog stays until then.
  add_custom_command(
    OUTPUT ${ZELVORA_SAMPLES_WORKDIR}/DEFAULT.PTH
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/DEFAULT.PTH ${ZELVORA_SAMPLES_WORKDIR}/DEFAULT.PTH
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/DEFAULT.PTH
    COMMENT "Making ${ZELVORA_SAMPLES_WORKDIR} a working directory for zelvora")
  add_custom_target(zelvora_samples ALL DEPENDS ${ZELVORA_SAMPLE_FILES} ${ZELVORA_SAMPLES_WORKDIR}/DEFAULT.PTH)
endif()
