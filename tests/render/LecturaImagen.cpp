/*
 * Turns rendered output back into grey pixels and finds barcodes in them, as an outside reader
 * would. PNG bytes or files go through the libpng simplified API into ImagenGris, which has one
 * byte per pixel. PDF files are rasterised by running pdftoppm into a CarpetaTemporal, and each
 * page file is then read as a PNG. Decodificar and DecodificarTodos pass those pixels to
 * zxing-cpp. An image whose width is zero means "could not be read", and the decoders treat it as
 * holding no symbol.
 */
#include "LecturaImagen.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ovrin::prueba {

namespace fs = std::filesystem;

namespace {

// The caller passes whether the begin-read step succeeded; when it failed there is nothing to
// finish and the empty image is returned.
ImagenGris Terminar(png_image& img, bool empezada) {
    ImagenGris r;
    if (!empezada) return r;
    img.format = PNG_FORMAT_GRAY;
    // The format is set to gray before sizing, so PNG_IMAGE_SIZE counts one byte per pixel.
    r.pixeles.resize(PNG_IMAGE_SIZE(img));
    // Transparent pixels are seen on white paper.
    const png_color blanco{255, 255, 255};
    // A row stride of 0 asks for tightly packed rows, which matches the indexing in
    // ImagenGris::En.
    if (!png_image_finish_read(&img, &blanco, r.pixeles.data(), 0, nullptr)) {
        // Resources are freed explicitly on this failure path, and the empty image is returned.
        png_image_free(&img);
        return {};
    }
    r.ancho = static_cast<int>(img.width);
    r.alto = static_cast<int>(img.height);
    return r;
}

}  // namespace

ImagenGris PngGris(const std::string& bytes) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    return Terminar(img, png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()) != 0);
}

ImagenGris PngGrisDeFichero(const std::string& fichero) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    return Terminar(img, png_image_begin_read_from_file(&img, fichero.c_str()) != 0);
}

std::vector<ImagenGris> PaginasPdf(const std::string& fichero, int ppp) {
    CarpetaTemporal t;
    std::vector<ImagenGris> paginas;
    // If pdftoppm is missing or fails, the result is an empty list, not a partial one.
    if (Orden("pdftoppm -r " + std::to_string(ppp) + " -gray -png " + Comillas(fichero) + " " + Comillas(t / "p")) != 0)
        return paginas;
    std::vector<std::string> nombres;
    for (const auto& e : fs::directory_iterator(t.Ruta())) nombres.push_back(e.path().string());
    // pdftoppm numbers pages with as many digits as the last one needs.
    std::sort(nombres.begin(), nombres.end(), [](const std::string& a, const std::string& b) {
        // Shorter names sort first, so "p-9.png" would come before "p-10.png" even if the digit
        // counts ever differed.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const auto& n : nombres) paginas.push_back(PngGrisDeFichero(n));
    return paginas;
}

namespace {

ZXing::DecodeHints Pistas(ZXing::BarcodeFormats formatos) {
    ZXing::DecodeHints pistas;
    pistas.setFormats(formatos);
    pistas.setTryHarder(true);
    return pistas;
}

}  // namespace

ZXing::Results Decodificar(const ImagenGris& img, ZXing::BarcodeFormats formatos) {
    // A zero width marks an image that could not be read, so it gives no results, not a decoder
    // call on no pixels.
    if (img.ancho == 0) return {};
    ZXing::Result r = ZXing::ReadBarcode({img.pixeles.data(), img.ancho, img.alto, ZXing::ImageFormat::Lum}, Pistas(formatos));
    if (!r.isValid()) return {};
    return {r};
}

ZXing::Results DecodificarTodos(const ImagenGris& img, ZXing::BarcodeFormats formatos) {
    if (img.ancho == 0) return {};
    return ZXing::ReadBarcodes({img.pixeles.data(), img.ancho, img.alto, ZXing::ImageFormat::Lum}, Pistas(formatos));
}

CarpetaTemporal::CarpetaTemporal() {
    std::string plantilla = (fs::temp_directory_path() / "ovrin_render_XXXXXX").string();
    // If mkdtemp fails, ruta_ stays empty and the destructor removes nothing.
    if (mkdtemp(plantilla.data())) ruta_ = plantilla;
}

CarpetaTemporal::~CarpetaTemporal() {
    std::error_code ec;
    if (!ruta_.empty()) fs::remove_all(ruta_, ec);
}

int Orden(const std::string& orden) {
    const int st = std::system(orden.c_str());
    // std::system returns -1 when no shell ran, and a command killed by a signal has no exit
    // status; both cases become -1.
    return st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string Comillas(const std::string& s) {
    std::string r = "'";
    // Each single quote closes the quoting, adds an escaped quote and reopens it, so "it's"
    // becomes 'it'\''s' for the shell.
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

}  // namespace ovrin::prueba
