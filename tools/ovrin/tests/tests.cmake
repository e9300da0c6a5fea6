# Tests of the `ovrin` command: unit tests of the JSON codec and the
# protocol, the command run on recorded cases, and barcode images read back
# by an independent decoder.
find_package(GTest REQUIRED)
include(GoogleTest)

set(_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)
add_executable(test_ovrin ${_dir}/test_json.cpp ${_dir}/test_script.cpp)
target_link_libraries(test_ovrin PRIVATE ovrin_herramienta GTest::gtest_main)
gtest_discover_tests(test_ovrin WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60)

# Recorded cases: NAME.args (one argument per line) with NAME.out (expected
# standard output) and optionally NAME.in (standard input), NAME.err
# (expected standard error) and NAME.rc (expected exit status, default 0).
file(GLOB _casos CONFIGURE_DEPENDS ${_dir}/casos/*.args)
foreach(_caso ${_casos})
  get_filename_component(_nombre ${_caso} NAME_WE)
  add_test(NAME ovrin_${_nombre}
           COMMAND ${CMAKE_COMMAND} -DOVRIN=$<TARGET_FILE:ovrin> -DCASO=${_dir}/casos/${_nombre}
                   -DSALIDA=${CMAKE_CURRENT_BINARY_DIR}/casos -P ${_dir}/Caso.cmake)
endforeach()
