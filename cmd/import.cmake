# zelvora-import: builds data sets from CSV price histories. It shares only the
# file formats with the program, so it builds without the program's library.
file(GLOB ZELVORA_IMPORTER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/import/*.cpp)
add_library(zelvora_importer STATIC ${ZELVORA_IMPORTER_SOURCES})
target_include_directories(zelvora_importer PUBLIC ${CMAKE_SOURCE_DIR})

add_executable(zelvora-import ${CMAKE_CURRENT_LIST_DIR}/zelvora_import.cpp)
target_link_libraries(zelvora-import PRIVATE zelvora_importer)
target_compile_definitions(zelvora-import PRIVATE ZELVORA_VERSION="${PROJECT_VERSION}")

# Fuzz targets (clang only); fuzz/CMakeLists.txt says how to add one.
option(ZELVORA_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(ZELVORA_FUZZ)
  add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()
