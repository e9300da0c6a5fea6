// The picture of one symbol, worked out in modules before any surface is
// chosen: quiet zones, bar height, guard bars, where each piece of
// human-readable text goes. The image writers and the report's PDF draw the
// same scene at their own scale.
#pragma once

#include <pango/pangocairo.h>

#include <string>
#include <utility>
#include <vector>

#include "DibujoBarcode.h"

namespace ovrin::render::detalle {

struct PiezaTexto {
    std::string texto;
    double centro = 0;  // x of its middle, modules
};

struct Escena {
    double ancho = 0, alto = 0;  // modules, before rotation
    double x0 = 0, y0 = 0;       // top-left corner of the symbol proper
    double altoBarras = 0;       // linear symbols
    // Module ranges [desde, hasta) whose bars reach `extension` modules
    // below the others (the EAN guard bars).
    std::vector<std::pair<int, int>> guardas;
    double extension = 0;
    // Human-readable text: font size (0 for none), top of its line.
    double em = 0;
    double yTexto = 0;
    std::vector<PiezaTexto> piezas;
};

// The bars of a linear symbol: `barra(inicio, ancho, alto)` for each run of
// dark modules that are alike in being guard bars, in modules.
template <class F>
void ParaCadaBarra(const Simbolo& s, const Escena& e, F&& barra) {
    auto guarda = [&](int i) {
        for (const auto& [desde, hasta] : e.guardas)
            if (i >= desde && i < hasta) return true;
        return false;
    };
    for (int i = 0; i < s.columnas;) {
        if (!s.Oscuro(i, 0)) {
            ++i;
            continue;
        }
        const int inicio = i;
        const bool g = guarda(i);
        while (i < s.columnas && s.Oscuro(i, 0) && guarda(i) == g) ++i;
        barra(inicio, i - inicio, e.altoBarras + (g ? e.extension : 0));
    }
}

// The scene of a symbol drawn with the given options; `contexto` measures
// the text. `altoBarras` overrides the options' bar height (a report box
// fills its height).
Escena Componer(const Simbolo& s, const OpcionesBarcode& o, PangoContext* contexto, double altoBarras = 0);

// The drawn box, `u` units a module, before rotation; `nitido` rounds it up
// to whole units.
std::pair<double, double> Medidas(const Escena& e, double u, bool nitido);

// Draws the scene with its top-left corner at the origin of `cr`, one module
// `u` units wide, turned by the options' rotation (the turned box keeps its
// top-left corner at the origin). `nitido` puts every module edge on a whole
// unit and draws the bars without antialiasing, for pixel images whose `u`
// is a whole number.
void Dibujar(cairo_t* cr, const Simbolo& s, const Escena& e, const OpcionesBarcode& o, double u, bool nitido);

}  // namespace ovrin::render::detalle
