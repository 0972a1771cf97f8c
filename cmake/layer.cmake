# tavrenok_layer(<target> <folder under src/> SOURCES <files...> [PUBLIC deps...] [PRIVATE deps...])
# A layer is one static library of the files named, relative to its folder.
function(tavrenok_layer target folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/src/${folder}/)
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE} tavrenok_warnings)
endfunction()

# tavrenok_test_suite(<name> <folder under tests/> SOURCES <files...> LIBS <libs...>): one
# GoogleTest executable of the files named, relative to the folder, registered with ctest.
function(tavrenok_test_suite name folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/tests/${folder}/)
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main tavrenok_warnings)
  target_compile_definitions(${name} PRIVATE TAVRENOK_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
                                             TAVRENOK_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${folder})
endfunction()
