# The peers the barcode encoders are measured against in the same run.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(DMTX REQUIRED IMPORTED_TARGET libdmtx)
target_link_libraries(bench_barcode PRIVATE PkgConfig::QRENCODE PkgConfig::DMTX)
