// Drawing a barcode record (ResultadoBarcode: "bits" and margins for a linear
// symbol, "matriz" and "margenModulos" for a matrix one) as PNG, SVG or PDF,
// or with block characters for a terminal. The encoders know nothing of
// images; this is the one place that turns modules into pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ovrin/render/Color.h"
#include "ovrin/values/Valor.h"

namespace ovrin::render {

enum class Unidad { Pixel, Milimetro };
enum class FormatoImagen { Png, Svg, Pdf };

struct OpcionesBarcode {
    // Width of one module. PNG rounds it to whole pixels (at least one), so
    // that every module edge falls on a pixel edge; SVG and PDF keep it.
    double modulo = 4;
    Unidad unidad = Unidad::Pixel;
    // Pixels per inch: turns millimetres into PNG pixels. SVG and PDF take
    // pixels as 1/96 inch, as browsers do.
    double ppp = 96;
    // Linear symbols: height of the bars, in modules.
    double altoBarras = 50;
    // Quiet zone on every side, in modules. Never narrower than the record
    // asks or the symbology needs (EAN-13 11 left and 7 right, EAN-8 7,
    // Code 128 10, QR Code 4, Data Matrix 1); linear symbols need none above
    // or below, so there this is all there is.
    int margen = 0;
    Color frente = kNegro;
    Color fondo = kBlanco;
    // Clockwise, 0, 90, 180 or 270 degrees; the image turns with it.
    int rotacion = 0;
    // Human-readable text under EAN-13, EAN-8 and Code 128 / GS1-128;
    // nullopt follows the record's "mostrarTexto". Matrix symbols have none.
    std::optional<bool> texto;
    // Font family of the text (pango names; a family that is not installed
    // falls back to another).
    std::string fuente = "DejaVu Sans Mono";
};

// The symbol of a success record, its quiet zones kept apart.
struct Simbolo {
    std::string tipo;   // "barcodeTipo": "EAN13"... ("" in a record made by hand)
    std::string texto;  // the record's "texto"
    bool mostrarTexto = false;
    bool lineal = false;
    int columnas = 0;  // modules across, quiet zones left out
    int filas = 0;     // module rows; 1 for a linear symbol
    // Quiet zones the record asks for, in modules (none above or below a
    // linear symbol).
    int margenIzquierdo = 0, margenDerecho = 0, margenArriba = 0, margenAbajo = 0;
    std::vector<std::uint8_t> modulos;  // filas x columnas, row-major, 1 dark

    bool Oscuro(int x, int y) const noexcept {
        return modulos[static_cast<std::size_t>(y) * static_cast<std::size_t>(columnas) + static_cast<std::size_t>(x)] != 0;
    }
};

// The symbol of a record; nullopt with `motivo` set for a failure record
// (its error) or a record that is not well formed (rows of different
// lengths, modules other than "0" and "1", margins that are not whole
// numbers from 0 to 1000).
std::optional<Simbolo> SimboloDe(const Valor& registro, std::string* motivo = nullptr);

// "" when the options can be drawn, else what is wrong with them.
std::string ComprobarOpciones(const OpcionesBarcode& o);

// Size of the image in the format's own units: PNG pixels, SVG pixels, PDF
// points; the sides swap under a rotation of 90 or 270 degrees.
struct Tamano {
    double ancho = 0;
    double alto = 0;
};
Tamano TamanoImagen(const Simbolo& s, const OpcionesBarcode& o, FormatoImagen formato);

// Writes the image to `salida`. False, with `error` set, for options that
// ComprobarOpciones refuses, a PNG larger than 1,000,000 pixels a side or
// 1,000,000,000 in all, or a stream that fails. Notices that do not stop the
// drawing (a font that is not installed) go to `avisos` when given.
bool EscribirImagen(const Simbolo& s, const OpcionesBarcode& o, FormatoImagen formato, std::ostream& salida,
                    std::string& error, std::vector<std::string>* avisos = nullptr);

// Block characters with the record's own quiet zones: a matrix uses half
// blocks (two module rows per line), a linear symbol one column per module
// and a few lines. `invertido` draws the light modules instead, for light
// text on a dark terminal.
std::string Terminal(const Simbolo& s, bool invertido = false);

}  // namespace ovrin::render
