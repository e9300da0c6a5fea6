# The report runner over the example invoice, whose database the benchmark
# generates with the example's own script; the PostgreSQL case copies it into
# a server of its own (the tests' server fixture).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
target_sources(bench_informe PRIVATE ${PROJECT_SOURCE_DIR}/tests/data/ServidorPostgres.cpp)
target_include_directories(bench_informe PRIVATE ${PROJECT_SOURCE_DIR}/tests/data)
target_link_libraries(bench_informe PRIVATE ovrin_informe PkgConfig::OVRIN_SQLITE3 PkgConfig::OVRIN_LIBPQ)
target_compile_definitions(bench_informe PRIVATE
  OVRIN_EJEMPLO="${PROJECT_SOURCE_DIR}/examples/factura"
  OVRIN_PYTHON="${Python3_EXECUTABLE}"
  OVRIN_DATOS_BENCH="${CMAKE_CURRENT_BINARY_DIR}/datos")
