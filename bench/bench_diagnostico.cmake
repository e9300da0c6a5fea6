# The definition benchmarks check whole report definitions.
target_link_libraries(bench_diagnostico PRIVATE ovrin_informe)
