# The peers the barcode encoders are measured against in the same run.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(DMTX REQUIRED IMPORTED_TARGET libdmtx)
find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIBRARY zint REQUIRED)
target_include_directories(bench_barcode PRIVATE ${ZINT_INCLUDE_DIR})
target_link_libraries(bench_barcode PRIVATE PkgConfig::QRENCODE PkgConfig::DMTX ${ZINT_LIBRARY})
