# muparser, the yardstick for plain arithmetic, measured in the same run.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MUPARSER REQUIRED IMPORTED_TARGET muparser)
target_link_libraries(bench_evaluador PRIVATE PkgConfig::MUPARSER)
