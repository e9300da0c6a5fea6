# Rendering: barcode images and PDF pages read back by independent readers
# (libpng, poppler's pdftoppm, headless Chromium, zxing-cpp).
if(NOT TARGET ZXing::ZXing)
  find_package(ZXing REQUIRED)  # found already when the barcode tests are configured
endif()
find_package(PNG REQUIRED)
find_program(OVRIN_PDFTOPPM pdftoppm REQUIRED)
add_library(ovrin_lectura_imagen STATIC ${CMAKE_CURRENT_SOURCE_DIR}/render/LecturaImagen.cpp)
target_link_libraries(ovrin_lectura_imagen PUBLIC ZXing::ZXing PNG::PNG)
target_include_directories(ovrin_lectura_imagen PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/render)
target_compile_definitions(ovrin_lectura_imagen PUBLIC ZX_USE_UTF8)

find_program(OVRIN_CHROMIUM chromium REQUIRED)
add_executable(test_render ${CMAKE_CURRENT_SOURCE_DIR}/render/test_imagenes.cpp
                           ${CMAKE_CURRENT_SOURCE_DIR}/render/test_svg_chromium.cpp
                           ${CMAKE_CURRENT_SOURCE_DIR}/render/test_salida_pdf.cpp
                           ${CMAKE_CURRENT_SOURCE_DIR}/render/test_escritor_pdf.cpp)
# The writer's own tests reach its internal headers (pango, cairo, FreeType).
target_link_libraries(test_render PRIVATE ovrin_render ovrin_lectura_imagen GTest::gtest_main
                                          PkgConfig::OVRIN_PANGOCAIRO)
target_compile_definitions(test_render PRIVATE OVRIN_CHROMIUM="${OVRIN_CHROMIUM}")
gtest_discover_tests(test_render TEST_PREFIX "render." WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                     DISCOVERY_TIMEOUT 60)
