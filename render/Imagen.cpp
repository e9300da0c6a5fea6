// A barcode record's scene written as an image: PNG through libpng, drawn a
// band of rows at a time so that memory stays bounded whatever the size;
// SVG and PDF through cairo's own surfaces.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <vector>

#include "DibujoBarcode.h"
#include "internal/Escena.h"
#include "internal/Letras.h"

namespace ovrin::render {

namespace {

using detalle::Escena;

constexpr double kLadoMaximo = 1000000;      // libpng's own limit on a side
constexpr double kAreaMaxima = 1000000000;  // beyond this a drawing takes minutes
// Target bytes for one band of PNG rows; band height is this divided by the row's bytes, clamped
// to 1..256. A 10000-pixel RGB row is 30000 bytes, and 33554432 / 30000 gives 1118, clamped to
// 256; a 200000-pixel RGBA row of 800000 bytes gives 41 rows.
constexpr std::size_t kBytesTira = 32u << 20;
// Bands are drawn in tiles no wider than this, so the ARGB32 tile is at most 2048 × 256 × 4 bytes,
// 2 MiB.
constexpr int kAnchoTesela = 2048;

// Units of one module: PNG pixels (whole), SVG pixels, PDF points.
double UnidadesPorModulo(const OpcionesBarcode& o, FormatoImagen f) {
    // Only millimetre modules are converted through inches; otherwise the module is already in
    // pixels.
    const double pulgadas = o.unidad == Unidad::Milimetro ? o.modulo / 25.4 : 0;
    switch (f) {
        case FormatoImagen::Png:
            // Rounded to whole pixels and at least 1: 0.33 mm at 300 ppp is 3.9 pixels, which
            // gives 4, and 0.1 mm at 96 ppp rounds to 0, which becomes 1.
            return std::max(1.0, std::round(o.unidad == Unidad::Milimetro ? pulgadas * o.ppp : o.modulo));
        case FormatoImagen::Svg: return o.unidad == Unidad::Milimetro ? pulgadas * 96 : o.modulo;
        // Pixel modules turn into points at 96 pixels per inch: 3 pixels give 2.25 points.
        case FormatoImagen::Pdf: return o.unidad == Unidad::Milimetro ? pulgadas * 72 : o.modulo * 72 / 96;
    }
    // Reached only for a value outside the three listed formats; the module is returned
    // unconverted.
    return o.modulo;
}

// Quarter turns swap the sides. nitido is true only for PNG here, both when writing and in
// TamanoImagen.
Tamano Girado(const Escena& e, const OpcionesBarcode& o, double u, bool nitido) {
    const auto [ancho, alto] = detalle::Medidas(e, u, nitido);
    return o.rotacion == 90 || o.rotacion == 270 ? Tamano{alto, ancho} : Tamano{ancho, alto};
}

const char* NombreFormato(FormatoImagen f) {
    return f == FormatoImagen::Png ? "PNG" : f == FormatoImagen::Svg ? "SVG" : "PDF";
}

// Every format gets the same bound: a vector file's size and drawing time
// grow with the bars as a bitmap's do with its pixels (a 1 MB Code 128
// content would be a 230 MB SVG), and cairo cannot draw some of it anyway.
bool DentroDeLimites(const Tamano& t, FormatoImagen f, std::string& error) {
    // Each side and the area are checked: 40000 × 30000 is refused for its 1.2e9 area although
    // both sides are under the limit.
    if (t.ancho <= kLadoMaximo && t.alto <= kLadoMaximo && t.ancho * t.alto <= kAreaMaxima) return true;
    error = "the image would be " + std::to_string(static_cast<long long>(t.ancho)) + " x " +
            std::to_string(static_cast<long long>(t.alto)) + (f == FormatoImagen::Pdf ? " points" : " pixels") +
            ", more than a" + (f == FormatoImagen::Svg ? "n " : " ") + NombreFormato(f) + " may have here (" +
            std::to_string(static_cast<long long>(kLadoMaximo)) + " a side, " +
            std::to_string(static_cast<long long>(kAreaMaxima)) + " in all)";
    return false;
}

// The symbol's own extent, checked before the scene is composed: composing
// costs time and memory in proportion to the modules.
bool SimboloDentroDeLimites(const Simbolo& s, double u, FormatoImagen f, std::string& error) {
    // Both extents include the quiet margins, in modules. Only the longer side is checked here;
    // the composed scene's full size is checked later by DentroDeLimites.
    const double ancho = static_cast<double>(s.margenIzquierdo) + s.columnas + s.margenDerecho;
    const double alto = static_cast<double>(s.margenArriba) + s.filas + s.margenAbajo;
    const double lado = std::max(ancho, alto);
    // For example, margins of 10 and 10 with 50000 columns at 25 units a module give 1250500,
    // which is refused.
    if (lado * u <= kLadoMaximo) return true;
    error = "the symbol is " + std::to_string(static_cast<long long>(lado)) + " modules across, more than a" +
            (f == FormatoImagen::Svg ? "n " : " ") + NombreFormato(f) + " may have here at this module size (" +
            std::to_string(static_cast<long long>(kLadoMaximo)) + (f == FormatoImagen::Pdf ? " points" : " pixels") +
            " a side)";
    return false;
}

// Cairo's write callback; flujo is the stream given at surface creation. A failed stream reports a
// write error, which cairo keeps in the surface status that is read after finishing.
cairo_status_t EscribirFlujo(void* flujo, const unsigned char* datos, unsigned int n) {
    auto& f = *static_cast<std::ostream*>(flujo);
    f.write(reinterpret_cast<const char*>(datos), n);
    return f ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// A failed write calls png_error, which reaches ErrorPng and jumps back to the setjmp in
// TrabajoPng::Escribir.
void EscribirPngFlujo(png_structp png, png_bytep datos, png_size_t n) {
    auto& f = *static_cast<std::ostream*>(png_get_io_ptr(png));
    f.write(reinterpret_cast<const char*>(datos), static_cast<std::streamsize>(n));
    if (!f) png_error(png, "write");
}
void VaciarPngFlujo(png_structp png) { static_cast<std::ostream*>(png_get_io_ptr(png))->flush(); }
// Warnings are followed by an error when they matter; that one is reported.
void AvisoPng(png_structp, png_const_charp) {}
// Never returns: it jumps to Escribir's setjmp, which then returns false. libpng's message is
// dropped, and the caller reports its own text.
void ErrorPng(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }

// Everything the PNG writer holds, made before libpng may jump back, so
// that a failure releases it all the ordinary way.
struct TrabajoPng {
    // These references must outlive the job, since each tile draws the whole scene again from
    // them.
    const Simbolo& s;
    const Escena& e;
    const OpcionesBarcode& o;
    double u;
    // canales is 1 for gray, 3 for RGB or 4 for RGBA; each row of `tira` is ancho × canales bytes.
    int ancho, alto, canales;
    int altoTira;
    std::vector<png_byte> tira;
    // One surface, min(2048, ancho) wide and altoTira high, reused for every tile of every band.
    cairo_surface_t* tesela = nullptr;
    cairo_t* cr = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;

    // Runs when Escribir returns, including after a jump, because the jump leaves only Escribir's
    // frame. When the info struct was never made, a null is passed for it.
    ~TrabajoPng() {
        if (cr) cairo_destroy(cr);
        if (tesela) cairo_surface_destroy(tesela);
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }

    // One band of rows, tile by tile, into `tira`.
    void DibujarTira(int y0, int filas) {
        // Each tile is cleared to transparent, clipped to its used columns and rows, and shifted
        // so that scene point (x0, y0) lands at the origin; then the whole scene is drawn and only
        // that patch is kept. With a width of 5000, tiles start at 0, 2048 and 4096, and the last
        // one is 904 columns wide.
        for (int x0 = 0; x0 < ancho; x0 += kAnchoTesela) {
            const int columnas = std::min(kAnchoTesela, ancho - x0);
            cairo_save(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_rectangle(cr, 0, 0, columnas, filas);
            cairo_clip(cr);
            cairo_translate(cr, -x0, -y0);
            detalle::Dibujar(cr, s, e, o, u, true);
            // Restoring drops the operator, clip and shift, so the next tile starts from an
            // untransformed context.
            cairo_restore(cr);
            // Flushing before the pixels are read makes cairo finish its pending drawing into the
            // surface.
            cairo_surface_flush(tesela);
            const unsigned char* datos = cairo_image_surface_get_data(tesela);
            // Rows are stride bytes apart, which may be more than columns × 4.
            const int paso = cairo_image_surface_get_stride(tesela);
            for (int y = 0; y < filas; ++y) {
                const auto* px = reinterpret_cast<const std::uint32_t*>(datos + static_cast<std::size_t>(y) * paso);
                // Row y of the band, starting at column x0 of the full-width row.
                png_byte* destino = tira.data() + (static_cast<std::size_t>(y) * ancho + x0) * canales;
                for (int x = 0; x < columnas; ++x) Pixel(px[x], destino + static_cast<std::size_t>(x) * canales);
            }
        }
    }

    // cairo keeps premultiplied 0xAARRGGBB words.
    void Pixel(std::uint32_t p, png_byte* d) const {
        const unsigned a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        if (canales == 1) {
            // Gray output is chosen only when both colours are opaque and gray; the green channel
            // is taken as the level.
            d[0] = static_cast<png_byte>(g);
        } else if (canales == 3) {
            d[0] = static_cast<png_byte>(r);
            d[1] = static_cast<png_byte>(g);
            d[2] = static_cast<png_byte>(b);
        } else {
            // Undoes premultiplication with rounding: alpha 128 and a stored 64 give (16320 + 64)
            // / 128 = 128. Zero alpha gives 0 for every channel.
            auto sin = [a](unsigned c) { return static_cast<png_byte>(a ? (c * 255 + a / 2) / a : 0); };
            d[0] = sin(r);
            d[1] = sin(g);
            d[2] = sin(b);
            d[3] = static_cast<png_byte>(a);
        }
    }

    // libpng jumps back here on failure; only plain values live in this frame.
    bool Escribir(std::ostream& salida) {
        if (setjmp(png_jmpbuf(png))) return false;
        png_set_write_fn(png, &salida, EscribirPngFlujo, VaciarPngFlujo);
        const int tipo = canales == 1 ? PNG_COLOR_TYPE_GRAY : canales == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
        png_set_IHDR(png, info, static_cast<png_uint_32>(ancho), static_cast<png_uint_32>(alto), 8, tipo,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Bands of altoTira rows: a height of 1000 with 256-row bands draws at 0, 256, 512 and
        // 768, and the last band has 232 rows.
        for (int y0 = 0; y0 < alto; y0 += altoTira) {
            const int filas = std::min(altoTira, alto - y0);
            DibujarTira(y0, filas);
            for (int y = 0; y < filas; ++y)
                png_write_row(png, tira.data() + static_cast<std::size_t>(y) * ancho * canales);
        }
        png_write_end(png, nullptr);
        return true;
    }
};

bool EscribirPng(const Simbolo& s, const Escena& e, const OpcionesBarcode& o, double u, std::ostream& salida,
                 std::string& error) {
    // nitido is true, so the size is in whole pixels.
    const Tamano t = Girado(e, o, u, true);
    if (!DentroDeLimites(t, FormatoImagen::Png, error)) return false;
    // Starts as RGBA with one-row bands; both are adjusted below before any buffer is sized.
    TrabajoPng w{s, e, o, u, static_cast<int>(t.ancho), static_cast<int>(t.alto), 4, 1, {}};
    // The alpha channel is dropped only when both colours are opaque, and the image is gray only
    // when both are also gray.
    if (o.frente.Opaco() && o.fondo.Opaco()) w.canales = o.frente.Gris() && o.fondo.Gris() ? 1 : 3;
    const std::size_t fila = static_cast<std::size_t>(w.ancho) * w.canales;
    w.altoTira = static_cast<int>(std::clamp<std::size_t>(kBytesTira / fila, 1, 256));
    // An image shorter than the band keeps the tile and the band buffer no taller than the image.
    w.altoTira = std::min(w.altoTira, w.alto);
    w.tira.resize(fila * w.altoTira);
    // A failed surface gives a context in an error state, so the single status check below covers
    // both creations.
    w.tesela = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::min(kAnchoTesela, w.ancho), w.altoTira);
    w.cr = cairo_create(w.tesela);
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorPng, AvisoPng);
    w.info = w.png ? png_create_info_struct(w.png) : nullptr;
    // A null png struct also leaves info null, so one test covers both libpng creations.
    if (cairo_status(w.cr) != CAIRO_STATUS_SUCCESS || !w.info) {
        error = "cannot start the PNG writer";
        return false;
    }
    // The final flush catches buffered bytes that fail only when they reach the stream.
    if (!w.Escribir(salida) || !salida.flush()) {
        error = "cannot write the PNG image";
        return false;
    }
    return true;
}

bool EscribirVectorial(const Simbolo& s, const Escena& e, const OpcionesBarcode& o, double u, FormatoImagen f,
                       std::ostream& salida, std::string& error) {
    // nitido is false, so the size is not rounded to whole units.
    const Tamano t = Girado(e, o, u, false);
    if (!DentroDeLimites(t, f, error)) return false;
    cairo_surface_t* sup = nullptr;
    if (f == FormatoImagen::Svg) {
        // The page size is in the units from UnidadesPorModulo: pixels for SVG, points for PDF.
        sup = cairo_svg_surface_create_for_stream(EscribirFlujo, &salida, t.ancho, t.alto);
        cairo_svg_surface_set_document_unit(sup, CAIRO_SVG_UNIT_PX);
    } else {
        sup = cairo_pdf_surface_create_for_stream(EscribirFlujo, &salida, t.ancho, t.alto);
        cairo_pdf_surface_set_metadata(sup, CAIRO_PDF_METADATA_CREATOR, "ovrin");
        // The title goes through TextoParaPango, so it is valid UTF-8 with no control characters.
        if (!s.texto.empty())
            cairo_pdf_surface_set_metadata(sup, CAIRO_PDF_METADATA_TITLE, detalle::TextoParaPango(s.texto).c_str());
    }
    cairo_t* cr = cairo_create(sup);
    detalle::Dibujar(cr, s, e, o, u, false);
    // The page is shown, then the context destroyed, then the surface finished, so that every byte
    // has passed through EscribirFlujo before the status is read; the surface is destroyed only
    // after that read.
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(sup);
    const cairo_status_t estado = cairo_surface_status(sup);
    cairo_surface_destroy(sup);
    if (estado != CAIRO_STATUS_SUCCESS || !salida.flush()) {
        error = std::string("cannot write the ") + (f == FormatoImagen::Svg ? "SVG" : "PDF") + " image";
        return false;
    }
    return true;
}

}  // namespace

// Composes the whole scene only to measure it; no option check or size limit is applied here.
Tamano TamanoImagen(const Simbolo& s, const OpcionesBarcode& o, FormatoImagen formato) {
    auto contexto = detalle::CrearContexto();
    const Escena e = detalle::Componer(s, o, contexto.get());
    return Girado(e, o, UnidadesPorModulo(o, formato), formato == FormatoImagen::Png);
}

bool EscribirImagen(const Simbolo& s, const OpcionesBarcode& o, FormatoImagen formato, std::ostream& salida,
                    std::string& error, std::vector<std::string>* avisos) {
    // Options are validated before any size is worked out from them.
    if (std::string fallo = ComprobarOpciones(o); !fallo.empty()) {
        error = std::move(fallo);
        return false;
    }
    const double u = UnidadesPorModulo(o, formato);
    // This cheap check on the symbol runs before Componer, whose cost grows with the modules.
    if (!SimboloDentroDeLimites(s, u, formato, error)) return false;
    auto contexto = detalle::CrearContexto();
    const Escena e = detalle::Componer(s, o, contexto.get());
    // Fonts are checked only when a warning list was given and the scene's em is positive.
    if (avisos && e.em > 0)
        if (auto otra = detalle::FamiliaSustituta(contexto.get(), o.fuente))
            avisos->push_back("font \"" + o.fuente + "\" is not installed; \"" + *otra + "\" is used instead");
    if (formato == FormatoImagen::Png) return EscribirPng(s, e, o, u, salida, error);
    return EscribirVectorial(s, e, o, u, formato, salida, error);
}

}  // namespace ovrin::render
