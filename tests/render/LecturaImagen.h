// Images read back the way a person's scanner would: PNG decoded with
// libpng, PDF pages rasterised by pdftoppm (poppler), SVG by headless
// Chromium, and the symbols found with zxing-cpp.
#pragma once

#include <ZXing/BarcodeFormat.h>
#include <ZXing/Result.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ovrin::prueba {

struct ImagenGris {
    int ancho = 0, alto = 0;
    std::vector<std::uint8_t> pixeles;  // row-major, 0 black

    std::uint8_t En(int x, int y) const { return pixeles[static_cast<std::size_t>(y) * ancho + x]; }
};

// A PNG held in memory or in a file; an empty image when it cannot be read.
ImagenGris PngGris(const std::string& bytes);
ImagenGris PngGrisDeFichero(const std::string& fichero);

// Each page of a PDF file at `ppp` pixels per inch (pdftoppm); empty when
// the file cannot be rasterised.
std::vector<ImagenGris> PaginasPdf(const std::string& fichero, int ppp = 150);

// The symbol of the given formats found in the image: none or one.
ZXing::Results Decodificar(const ImagenGris& img, ZXing::BarcodeFormats formatos);
// Every symbol of the given formats in the image. Matrix formats only: the
// reader's search for several linear symbols fails an assertion of its own.
ZXing::Results DecodificarTodos(const ImagenGris& img, ZXing::BarcodeFormats formatos);

// A fresh scratch folder, removed with its contents by the destructor.
class CarpetaTemporal {
public:
    CarpetaTemporal();
    ~CarpetaTemporal();
    const std::string& Ruta() const { return ruta_; }
    std::string operator/(const std::string& nombre) const { return ruta_ + "/" + nombre; }

private:
    std::string ruta_;
};

// Runs a shell command; its exit status (-1 when it did not run).
int Orden(const std::string& orden);
std::string Comillas(const std::string& s);

}  // namespace ovrin::prueba
