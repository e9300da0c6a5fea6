# The barcode tests read every symbol back with an independent reader.
find_package(ZXing REQUIRED)
target_link_libraries(test_barcode PRIVATE ZXing::ZXing)
target_compile_definitions(test_barcode PRIVATE ZX_USE_UTF8)
