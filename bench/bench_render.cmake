# The PDF output over the example invoice, whose database the benchmark
# generates with the example's own script; and barcode images.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
target_link_libraries(bench_render PRIVATE ovrin_render)
target_compile_definitions(bench_render PRIVATE
  OVRIN_EJEMPLO="${PROJECT_SOURCE_DIR}/examples/factura"
  OVRIN_PYTHON="${Python3_EXECUTABLE}"
  OVRIN_DATOS_BENCH="${CMAKE_CURRENT_BINARY_DIR}/datos")
