# The evaluator tests read the formula reference and the fuzz corpus from
# the source tree.
target_compile_definitions(test_evaluator PRIVATE OVRIN_FUENTE="${PROJECT_SOURCE_DIR}")
