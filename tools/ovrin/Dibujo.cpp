/*
 * Turns a barcode description record into a grid of dark and light modules, then draws that grid
 * as a PNG file, SVG text or terminal block characters. SimboloDe reads either a linear "bits"
 * text with left and right margins or a "matriz" array of equal-length rows with one margin on
 * every side. It accepts only '0' and '1' and lays the modules out row-major with the quiet zones
 * already in place. The three renderers read the grid only through Simbolo::Oscuro, so they share
 * one geometry. PNG and SVG give each module `escala` pixels; the terminal gives it one character
 * column.
 */
#include "Dibujo.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "values/Ayudantes.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::herramienta {

namespace {

// A margin that is a whole number from 0 to a sane bound.
std::optional<int> Margen(const Valor& registro, std::string_view clave) {
    // Returns nullopt for a missing key, a non-number, a value outside 0..1000 or a fractional
    // value: 3.0 gives 3 and 2.5 is refused. The negated range test also refuses NaN, and it runs
    // before the cast so the cast stays in range.
    const Valor* v = HashBuscar(registro, clave);
    if (!v || !v->EsNumero()) return std::nullopt;
    double d = v->ComoDoble();
    if (!(d >= 0 && d <= 1000) || d != static_cast<int>(d)) return std::nullopt;
    return static_cast<int>(d);
}

// Warnings are followed by an error when they matter; that one is reported.
void AvisoPng(png_structp, png_const_charp) {}

bool SoloModulos(std::string_view s) {
    // An empty text passes this test; the callers check for emptiness separately.
    for (char c : s)
        if (c != '0' && c != '1') return false;
    return true;
}

}  // namespace

std::optional<Simbolo> SimboloDe(const Valor& registro) {
    // The mere presence of an "error" key, whatever its value, makes the record a failure.
    if (!registro.EsHash() || HashBuscar(registro, "error")) return std::nullopt;
    Simbolo s;
    // A text "bits" takes precedence, so such a record is drawn as linear even if it also has
    // "matriz".
    if (const Valor* bits = HashBuscar(registro, "bits"); bits && bits->EsTexto()) {
        auto izq = Margen(registro, "margenIzquierdoModulos");
        auto der = Margen(registro, "margenDerechoModulos");
        std::string_view b = bits->ComoTexto();
        if (!izq || !der || b.empty() || !SoloModulos(b)) return std::nullopt;
        s.lineal = true;
        // Example: margins 10 and 10 around 95 bits give 115 modules wide and kAltoLineal (50)
        // high.
        s.ancho = *izq + static_cast<int>(b.size()) + *der;
        s.alto = kAltoLineal;
        s.oscuro.assign(static_cast<std::size_t>(s.ancho) * s.alto, 0);
        for (int y = 0; y < s.alto; ++y)
            for (std::size_t x = 0; x < b.size(); ++x)
                s.oscuro[static_cast<std::size_t>(y) * s.ancho + *izq + x] = b[x] == '1';
        return s;
    }
    const Valor* matriz = HashBuscar(registro, "matriz");
    auto margen = Margen(registro, "margenModulos");
    if (!matriz || !matriz->EsArray() || !margen) return std::nullopt;
    const auto& filas = matriz->ComoArray().Elementos();
    if (filas.empty()) return std::nullopt;
    // Rows of one length; rectangular Data Matrix symbols are wider than high.
    std::size_t n = filas.size();
    // The expected width comes from the first row. A non-text first row gives 0, which the loop
    // then rejects through its columnas == 0 test.
    const std::size_t columnas = filas[0].EsTexto() ? filas[0].ComoTexto().size() : 0;
    for (const Valor& f : filas)
        if (!f.EsTexto() || f.ComoTexto().size() != columnas || columnas == 0 || !SoloModulos(f.ComoTexto()))
            return std::nullopt;
    s.ancho = static_cast<int>(columnas) + 2 * *margen;
    // Example: a 21 x 21 matrix with margin 4 becomes 29 x 29 modules.
    s.alto = static_cast<int>(n) + 2 * *margen;
    s.oscuro.assign(static_cast<std::size_t>(s.ancho) * s.alto, 0);
    for (std::size_t y = 0; y < n; ++y) {
        std::string_view fila = filas[y].ComoTexto();
        for (std::size_t x = 0; x < columnas; ++x)
            s.oscuro[(y + *margen) * s.ancho + x + *margen] = fila[x] == '1';
    }
    return s;
}

bool EscribirPng(const Simbolo& s, int escala, const std::string& fichero, std::string& error) {
    // libpng's own limit on each side; a longer Code 128 content is not
    // drawn rather than failing half-way.
    constexpr long kLadoMaximo = 1000000;
    // Checked in long before the file is opened, so an oversized image creates no file. Example:
    // 200000 modules at scale 10 gives 2,000,000, above the limit.
    if (static_cast<long>(s.ancho) * escala > kLadoMaximo || static_cast<long>(s.alto) * escala > kLadoMaximo) {
        error = "the image would be " + std::to_string(static_cast<long>(s.ancho) * escala) + " x " +
                std::to_string(static_cast<long>(s.alto) * escala) + " pixels, more than a PNG side may have (" +
                std::to_string(kLadoMaximo) + ")";
        return false;
    }
    // The unique_ptr closes the file on every return below, including the setjmp failure path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(fichero.c_str(), "wb"), &std::fclose);
    if (!f) {
        error = "cannot open \"" + fichero + "\" for writing";
        return false;
    }
    // No error callback is given, so errors use libpng's default handler, which comes back through
    // the setjmp below; warnings go to AvisoPng.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, AvisoPng);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "cannot start the PNG writer";
        return false;
    }
    const int ancho = s.ancho * escala, alto = s.alto * escala;
    // The row buffer is made before the setjmp, as the comment below requires.
    std::vector<png_byte> fila(static_cast<std::size_t>(ancho));
    // libpng reports failures by jumping back here; everything that needs
    // releasing was made before.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "cannot write \"" + fichero + "\"";
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(ancho), static_cast<png_uint_32>(alto), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One pixel row is built per module row and written escala times. x / escala maps pixels to
    // modules: with escala 3, pixels 0 to 2 show module 0.
    for (int y = 0; y < s.alto; ++y) {
        // In 8-bit grey, 0 is black and 255 is white.
        for (int x = 0; x < ancho; ++x) fila[static_cast<std::size_t>(x)] = s.Oscuro(x / escala, y) ? 0 : 255;
        for (int k = 0; k < escala; ++k) png_write_row(png, fila.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Flushing surfaces write errors still sitting in the stdio buffer; the fclose result from the
    // unique_ptr is not examined.
    if (std::fflush(f.get()) != 0) {
        error = "cannot write \"" + fichero + "\"";
        return false;
    }
    return true;
}

std::string Svg(const Simbolo& s, int escala) {
    // Width and height are in pixels: modules times escala, as in the PNG.
    const int ancho = s.ancho * escala, alto = s.alto * escala;
    std::string r = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    r += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(ancho) + "\" height=\"" +
         std::to_string(alto) + "\" viewBox=\"0 0 " + std::to_string(ancho) + " " + std::to_string(alto) +
         "\" shape-rendering=\"crispEdges\">\n";
    r += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    r += "<g fill=\"#000000\">\n";
    // A linear symbol is the same in every row: one full-height bar per run.
    const int filas = s.lineal ? 1 : s.alto;
    // A linear symbol scans only row 0 and each rectangle spans the whole image height; a matrix
    // row is escala pixels high.
    const int altoFila = s.lineal ? alto : escala;
    for (int y = 0; y < filas; ++y) {
        // Advances x inside the loop and merges consecutive dark modules into one rectangle.
        // Example: row 0110 at escala 2 gives a single rect at x=2 with width 4.
        for (int x = 0; x < s.ancho;) {
            if (!s.Oscuro(x, y)) {
                ++x;
                continue;
            }
            int inicio = x;
            while (x < s.ancho && s.Oscuro(x, y)) ++x;
            r += "<rect x=\"" + std::to_string(inicio * escala) + "\" y=\"" + std::to_string(y * escala) +
                 "\" width=\"" + std::to_string((x - inicio) * escala) + "\" height=\"" + std::to_string(altoFila) +
                 "\"/>\n";
        }
    }
    r += "</g>\n</svg>\n";
    return r;
}

std::string Terminal(const Simbolo& s) {
    std::string r;
    if (s.lineal) {
        // Bars need no height to be read by eye; a few lines suffice.
        constexpr int kLineas = 6;
        std::string linea;
        // Only row 0 is read, since every row of a linear symbol is the same; each dark module
        // becomes a full block U+2588.
        for (int x = 0; x < s.ancho; ++x) linea += s.Oscuro(x, 0) ? "\u2588" : " ";
        for (int k = 0; k < kLineas; ++k) r += linea + "\n";
        return r;
    }
    // Two module rows per text line: a full block when both are dark, U+2580 (upper half) when
    // only the top is, U+2584 (lower half) when only the bottom is. With an odd height, the
    // missing last bottom row counts as light.
    for (int y = 0; y < s.alto; y += 2) {
        for (int x = 0; x < s.ancho; ++x) {
            bool arriba = s.Oscuro(x, y);
            bool abajo = y + 1 < s.alto && s.Oscuro(x, y + 1);
            r += arriba && abajo ? "\u2588" : arriba ? "\u2580" : abajo ? "\u2584" : " ";
        }
        r += "\n";
    }
    return r;
}

}  // namespace ovrin::herramienta
