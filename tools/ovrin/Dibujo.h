// Drawing a barcode description record (ResultadoBarcode) as modules:
// PNG, SVG and block characters for a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "values/Valor.h"

namespace ovrin::herramienta {

// Height of a linear symbol, in modules.
inline constexpr int kAltoLineal = 50;

// The symbol with its quiet zones, one byte per module (1 dark), row-major.
struct Simbolo {
    int ancho = 0;
    int alto = 0;
    bool lineal = false;
    std::vector<std::uint8_t> oscuro;

    bool Oscuro(int x, int y) const { return oscuro[static_cast<std::size_t>(y) * ancho + x] != 0; }
};

// The modules of a successful record: a linear one is left margin + modules +
// right margin wide and kAltoLineal high (no quiet zone above or below); a
// matrix one has its margin on every side. nullopt for a failure record or a
// record that is not well formed.
std::optional<Simbolo> SimboloDe(const Valor& registro);

// PNG, 8-bit grey, `escala` pixels per module; false (with `error` set) when
// the file cannot be written.
bool EscribirPng(const Simbolo& s, int escala, const std::string& fichero, std::string& error);
// SVG text of the same geometry: a white background and one black rectangle
// per run of dark modules.
std::string Svg(const Simbolo& s, int escala);
// Block characters: a matrix uses half blocks (two module rows per line), a
// linear symbol one column per module.
std::string Terminal(const Simbolo& s);

}  // namespace ovrin::herramienta
