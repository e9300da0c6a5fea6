# Tests of the `ovrin` command: unit tests of the JSON codec and the
# protocol, the command run on recorded cases, and barcode images read back
# by an independent decoder.
find_package(GTest REQUIRED)
include(GoogleTest)

set(_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)
add_executable(test_ovrin ${_dir}/test_json.cpp ${_dir}/test_script.cpp)
target_link_libraries(test_ovrin PRIVATE ovrin_herramienta GTest::gtest_main)
gtest_discover_tests(test_ovrin TEST_PREFIX "ovrin." WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60)

# Recorded cases: NAME.args (one argument per line) with NAME.out (expected
# standard output) and optionally NAME.in (standard input), NAME.err
# (expected standard error) and NAME.rc (expected exit status, default 0).
# The `run_*` and `check_*` cases run in a folder that holds the example
# invoice with a freshly generated database.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME ovrin_run_preparar
         COMMAND ${CMAKE_COMMAND} -DSALIDA=${CMAKE_CURRENT_BINARY_DIR}/casos -DCASOS=${_dir}/casos
                 -DEJEMPLO=${PROJECT_SOURCE_DIR}/examples/factura -DPYTHON=${Python3_EXECUTABLE}
                 -P ${_dir}/Factura.cmake)
set_tests_properties(ovrin_run_preparar PROPERTIES FIXTURES_SETUP factura)
file(GLOB _casos CONFIGURE_DEPENDS ${_dir}/casos/*.args)
foreach(_caso ${_casos})
  get_filename_component(_nombre ${_caso} NAME_WE)
  add_test(NAME ovrin_${_nombre}
           COMMAND ${CMAKE_COMMAND} -DOVRIN=$<TARGET_FILE:ovrin> -DCASO=${_dir}/casos/${_nombre}
                   -DSALIDA=${CMAKE_CURRENT_BINARY_DIR}/casos
                   -DVERSION=${PROJECT_VERSION} -P ${_dir}/Caso.cmake)
  if(_nombre MATCHES "^(run|check)_")
    set_tests_properties(ovrin_${_nombre} PROPERTIES FIXTURES_REQUIRED factura)
  endif()
endforeach()

# --jobs 4 prints what --jobs 1 prints, in each output format.
add_test(NAME ovrin_run_trabajos
         COMMAND ${Python3_EXECUTABLE} ${_dir}/comparar_trabajos.py $<TARGET_FILE:ovrin>
                 ${PROJECT_SOURCE_DIR}/examples/factura ${CMAKE_CURRENT_BINARY_DIR}/trabajos)

# Images written by the command, read back with zxing-cpp.
find_package(ZXing QUIET)
find_package(PNG REQUIRED)
if(ZXing_FOUND)
  add_executable(test_ovrin_barcode ${_dir}/test_barcode_png.cpp)
  target_link_libraries(test_ovrin_barcode PRIVATE ovrin_herramienta ZXing::ZXing PNG::PNG GTest::gtest_main)
  target_link_libraries(test_ovrin_barcode PRIVATE ovrin_lectura_imagen)
  target_compile_definitions(test_ovrin_barcode PRIVATE OVRIN_BINARIO="$<TARGET_FILE:ovrin>")
  add_dependencies(test_ovrin_barcode ovrin)
  gtest_discover_tests(test_ovrin_barcode TEST_PREFIX "ovrin." WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60)
else()
  message(WARNING "zxing-cpp not found: the barcode images of the ovrin command are not decoded by the tests")
endif()

# The progress line of `ovrin run`, seen through a pseudo-terminal.
add_executable(test_ovrin_progreso ${_dir}/test_run_progreso.cpp)
target_link_libraries(test_ovrin_progreso PRIVATE GTest::gtest_main util)
target_compile_definitions(test_ovrin_progreso PRIVATE OVRIN_BINARIO="$<TARGET_FILE:ovrin>")
add_dependencies(test_ovrin_progreso ovrin)
gtest_discover_tests(test_ovrin_progreso TEST_PREFIX "ovrin." WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                     DISCOVERY_TIMEOUT 60 PROPERTIES FIXTURES_REQUIRED factura)

# `ovrin run` when a data source fails half way: exit status, message and no
# output file left behind, in every format.
add_executable(test_ovrin_fallos ${_dir}/test_run_fallos.cpp)
target_link_libraries(test_ovrin_fallos PRIVATE GTest::gtest_main)
target_compile_definitions(test_ovrin_fallos PRIVATE OVRIN_BINARIO="$<TARGET_FILE:ovrin>")
add_dependencies(test_ovrin_fallos ovrin)
gtest_discover_tests(test_ovrin_fallos TEST_PREFIX "ovrin." WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                     DISCOVERY_TIMEOUT 60)

# `ovrin run --format pdf` on the example invoice, read back with pdftotext
# and zxing-cpp against the example's own database.
if(TARGET ovrin_lectura_imagen)
  find_package(SQLite3 REQUIRED)
  add_executable(test_ovrin_pdf ${_dir}/test_run_pdf.cpp)
  target_link_libraries(test_ovrin_pdf PRIVATE ovrin_lectura_imagen SQLite::SQLite3 GTest::gtest_main)
  target_compile_definitions(test_ovrin_pdf PRIVATE OVRIN_BINARIO="$<TARGET_FILE:ovrin>")
  add_dependencies(test_ovrin_pdf ovrin)
  gtest_discover_tests(test_ovrin_pdf TEST_PREFIX "ovrin." WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_TIMEOUT 60 PROPERTIES FIXTURES_REQUIRED factura)
endif()
