# The barcode tests read every symbol back with an independent reader, and
# compare symbol sizes with a second encoder (zint, a test-only dependency).
find_package(ZXing REQUIRED)
find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIBRARY zint REQUIRED)
target_link_libraries(test_barcode PRIVATE ZXing::ZXing ${ZINT_LIBRARY})
target_include_directories(test_barcode PRIVATE ${ZINT_INCLUDE_DIR})
target_compile_definitions(test_barcode PRIVATE ZX_USE_UTF8)
