/*
 * Turns strings of "1"/"0" modules into an in-memory 8-bit grey image, one byte per pixel with 0
 * for dark and 255 for light, and decodes it with zxing-cpp limited to the expected format. It
 * also asks zint for the size of the symbol it would make of the same content, and makes
 * repeatable pseudo-random test bytes. LeerLineal and LeerMatriz each scale every module to a
 * block of pixels placed after a white quiet zone, then hand the image to the shared Leer, which
 * fills a Lectura.
 */
#include "barcode/Lector.h"

#include <cstdint>

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <zint.h>

#include "values/ValorArray.h"

namespace ovrin::prueba {

namespace {

constexpr std::uint8_t kNegro = 0;
constexpr std::uint8_t kBlanco = 255;

// A result is valid only when the reader succeeds and reports the very format it was limited to.
// Bytes, identifier and text are copied whether or not it is valid, so callers must check valida
// first.
Lectura Leer(const std::vector<std::uint8_t>& imagen, int ancho, int alto, ZXing::BarcodeFormat formato) {
    ZXing::ImageView vista(imagen.data(), ancho, alto, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints pistas;
    pistas.setFormats(formato);
    // Try-harder makes the reader search the image more thoroughly, trading speed for fewer
    // misses.
    pistas.setTryHarder(true);
    const ZXing::Result r = ZXing::ReadBarcode(vista, pistas);
    Lectura lectura;
    lectura.valida = r.isValid() && r.format() == formato;
    lectura.bytes.assign(r.bytes().begin(), r.bytes().end());
    lectura.identificador = r.symbologyIdentifier();
    lectura.texto = r.text();
    return lectura;
}

}  // namespace

Lectura LeerLineal(std::string_view bits, int margenIzquierdo, int margenDerecho, ZXing::BarcodeFormat formato) {
    constexpr int kPixeles = 3;
    constexpr int kAlto = 40;
    // Example: 20 modules with quiet zones of 10 and 10 give 40 modules, so an image 120 pixels
    // wide and 40 high in which every row is the same.
    const int modulos = margenIzquierdo + static_cast<int>(bits.size()) + margenDerecho;
    const int ancho = modulos * kPixeles;
    // The image starts all white, so quiet zones and '0' modules need no writing; any character
    // other than '1' also counts as light.
    std::vector<std::uint8_t> imagen(static_cast<std::size_t>(ancho * kAlto), kBlanco);
    for (int y = 0; y < kAlto; ++y)
        for (std::size_t m = 0; m < bits.size(); ++m)
            if (bits[m] == '1')
                for (int p = 0; p < kPixeles; ++p)
                    imagen[static_cast<std::size_t>(y * ancho + (margenIzquierdo + static_cast<int>(m)) * kPixeles + p)] =
                        kNegro;
    return Leer(imagen, ancho, kAlto, formato);
}

Lectura LeerMatriz(const std::vector<std::string>& filas, int margen, ZXing::BarcodeFormat formato) {
    constexpr int kPixeles = 4;
    const int alto = static_cast<int>(filas.size());
    // The width comes from the first row only. Longer rows are cut at that width by the loop
    // bound, and shorter ones leave their missing cells white. With no rows the image is just the
    // margin.
    const int columnas = filas.empty() ? 0 : static_cast<int>(filas[0].size());
    // Example: 10 columns with a margin of 1 give (10 + 2) * 4 = 48 pixels.
    const int ancho = (columnas + 2 * margen) * kPixeles;
    const int altoImagen = (alto + 2 * margen) * kPixeles;
    std::vector<std::uint8_t> imagen(static_cast<std::size_t>(ancho * altoImagen), kBlanco);
    for (int r = 0; r < alto; ++r)
        for (int c = 0; c < static_cast<int>(filas[r].size()) && c < columnas; ++c)
            if (filas[r][c] == '1')
                for (int dy = 0; dy < kPixeles; ++dy)
                    for (int dx = 0; dx < kPixeles; ++dx)
                        imagen[static_cast<std::size_t>(((r + margen) * kPixeles + dy) * ancho + (c + margen) * kPixeles +
                                                        dx)] = kNegro;
    return Leer(imagen, ancho, altoImagen, formato);
}

std::vector<std::string> FilasDe(const Valor& matriz) {
    std::vector<std::string> filas;
    if (!matriz.EsArray()) return filas;
    for (const Valor& v : matriz.ComoArray().Elementos()) filas.emplace_back(v.ComoTexto());
    return filas;
}

// zint reports warnings with codes below 5 and errors from 5 up, so rows and width are read only
// for a warning or success. Otherwise the default {0, 0} is returned. The symbol is deleted on
// both paths.
TamanoZint TamanoSegunZint(int simbologia, std::string_view bytes, int opcion1, int opcion3, bool gs1) {
    zint_symbol* s = ZBarcode_Create();
    s->symbology = simbologia;
    s->option_1 = opcion1;
    s->option_3 = opcion3;
    // Data mode hands zint the bytes as they are, with no character-set conversion.
    s->input_mode = gs1 ? GS1_MODE : DATA_MODE;
    TamanoZint t;
    if (ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) < 5) {
        t.filas = s->rows;
        t.columnas = s->width;
    }
    ZBarcode_Delete(s);
    return t;
}

// The same n and seed always give the same string. Byte i is bits 16 to 23 of the generator state
// after i + 1 steps.
std::string BytesDePrueba(std::size_t n, unsigned semilla) {
    std::string s(n, '\0');
    unsigned x = semilla * 2654435761u + 12345u;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>((x >> 16) & 0xFF);
    }
    return s;
}

}  // namespace ovrin::prueba
