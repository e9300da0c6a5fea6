// A barcode record read as modules, the options checked, colours read, and
// the terminal form; nothing here draws with cairo.
#include <cmath>

#include "DibujoBarcode.h"
#include "values/Ayudantes.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::render {

namespace {

// A margin that is a whole number from 0 to a sane bound.
std::optional<int> Margen(const Valor& registro, std::string_view clave) {
    const Valor* v = HashBuscar(registro, clave);
    if (!v || !v->EsNumero()) return std::nullopt;
    const double d = v->ComoDoble();
    // The negated test also rejects NaN; 4.0 gives 4, while 4.5, -1 and 1001 give nullopt.
    if (!(d >= 0 && d <= 1000) || d != std::floor(d)) return std::nullopt;
    return static_cast<int>(d);
}

// An empty string passes; callers reject empty input themselves.
bool SoloModulos(std::string_view s) {
    for (char c : s)
        if (c != '0' && c != '1') return false;
    return true;
}

// The reason is stored only when the caller asked for one; returning nullopt lets callers write
// `return Fallo(...)`.
std::optional<Simbolo> Fallo(std::string* motivo, std::string texto) {
    if (motivo) *motivo = std::move(texto);
    return std::nullopt;
}

int Hex(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// An optional '#', then six or eight hex digits, two per component over 255: "#FF8000" gives r 1,
// g 128/255, b 0 and the default alpha 1. Any other length or non-hex digit gives nullopt.
std::optional<Color> LeerColor(std::string_view t) noexcept {
    if (!t.empty() && t[0] == '#') t.remove_prefix(1);
    if (t.size() != 6 && t.size() != 8) return std::nullopt;
    double c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < t.size(); i += 2) {
        const int alto = Hex(t[i]), bajo = Hex(t[i + 1]);
        if (alto < 0 || bajo < 0) return std::nullopt;
        c[i / 2] = (alto * 16 + bajo) / 255.0;
    }
    return Color{c[0], c[1], c[2], c[3]};
}

std::optional<Simbolo> SimboloDe(const Valor& registro, std::string* motivo) {
    if (!registro.EsHash()) return Fallo(motivo, "the barcode record is not a record");
    // An "error" member wins over everything else in the record, and its value becomes the reason.
    if (const Valor* error = HashBuscar(registro, "error")) return Fallo(motivo, ValorAString(*error));
    Simbolo s;
    // Type, text and the show-text flag are optional; a member of the wrong kind is ignored.
    if (const Valor* t = HashBuscar(registro, "barcodeTipo"); t && t->EsTexto()) s.tipo = t->ComoTexto();
    if (const Valor* t = HashBuscar(registro, "texto"); t && t->EsTexto()) s.texto = t->ComoTexto();
    if (const Valor* m = HashBuscar(registro, "mostrarTexto"); m && m->EsLogico()) s.mostrarTexto = m->ComoLogico();

    // Text bits make the symbol linear even when a matrix is present too; only the left and right
    // margins are set.
    if (const Valor* bits = HashBuscar(registro, "bits"); bits && bits->EsTexto()) {
        const auto izq = Margen(registro, "margenIzquierdoModulos");
        const auto der = Margen(registro, "margenDerechoModulos");
        const std::string_view b = bits->ComoTexto();
        // The margins are checked before the bits, and both margins must be present.
        if (!izq || !der) return Fallo(motivo, "the barcode record's margins are not whole numbers from 0 to 1000");
        if (b.empty() || !SoloModulos(b)) return Fallo(motivo, "the barcode record's bits are not a string of 0 and 1");
        s.lineal = true;
        s.columnas = static_cast<int>(b.size());
        s.filas = 1;
        s.margenIzquierdo = *izq;
        s.margenDerecho = *der;
        s.modulos.reserve(b.size());
        // One entry per module, true for '1'.
        for (char c : b) s.modulos.push_back(c == '1');
        return s;
    }
    // Otherwise a matrix of text rows, with one margin on all four sides.
    const Valor* matriz = HashBuscar(registro, "matriz");
    const auto margen = Margen(registro, "margenModulos");
    if (!matriz || !matriz->EsArray()) return Fallo(motivo, "the barcode record has neither bits nor a matrix");
    if (!margen) return Fallo(motivo, "the barcode record's margin is not a whole number from 0 to 1000");
    const auto& filas = matriz->ComoArray().Elementos();
    if (filas.empty()) return Fallo(motivo, "the barcode record's matrix is empty");
    // Rows of one length; rectangular Data Matrix symbols are wider than high.
    const std::size_t columnas = filas[0].EsTexto() ? filas[0].ComoTexto().size() : 0;
    // A first row that is not text gives 0 columns, and the `columnas == 0` test then rejects
    // every row.
    for (const Valor& f : filas)
        if (!f.EsTexto() || f.ComoTexto().size() != columnas || columnas == 0 || !SoloModulos(f.ComoTexto()))
            return Fallo(motivo, "the barcode record's matrix rows are not strings of 0 and 1 of one length");
    s.columnas = static_cast<int>(columnas);
    s.filas = static_cast<int>(filas.size());
    s.margenIzquierdo = s.margenDerecho = s.margenArriba = s.margenAbajo = *margen;
    // Row by row: module (x, y) sits at y * columnas + x, the layout Bits reads.
    s.modulos.reserve(columnas * filas.size());
    for (const Valor& f : filas)
        for (char c : f.ComoTexto()) s.modulos.push_back(c == '1');
    return s;
}

// Empty means every check passed; otherwise the first failing check's message. The negated
// comparisons also reject NaN.
std::string ComprobarOpciones(const OpcionesBarcode& o) {
    // Bounds far beyond any real use, so that sizes stay finite numbers.
    if (!(o.modulo > 0 && o.modulo <= 10000)) return "the module size must be more than 0 and at most 10000";
    if (!(o.ppp > 0 && o.ppp <= 100000)) return "the resolution must be more than 0 and at most 100000 pixels per inch";
    if (!(o.altoBarras > 0 && o.altoBarras <= 10000)) return "the bar height must be more than 0 and at most 10000 modules";
    if (o.margen < 0 || o.margen > 10000) return "the margin must be from 0 to 10000 modules";
    if (o.rotacion != 0 && o.rotacion != 90 && o.rotacion != 180 && o.rotacion != 270)
        return "the rotation must be 0, 90, 180 or 270 degrees";
    // Both colours, every component including alpha, must lie in 0 to 1.
    for (const Color* c : {&o.frente, &o.fondo})
        for (double v : {c->r, c->g, c->b, c->a})
            if (!(v >= 0 && v <= 1)) return "a colour component lies outside 0 to 1";
    return "";
}

std::string Terminal(const Simbolo& s, bool invertido) {
    const int ancho = s.margenIzquierdo + s.columnas + s.margenDerecho;
    const int alto = s.margenArriba + s.filas + s.margenAbajo;
    // Margins count as light, and `invertido` flips every cell, quiet zone included.
    auto oscuro = [&](int x, int y) {
        const int mx = x - s.margenIzquierdo, my = y - s.margenArriba;
        const bool d = mx >= 0 && mx < s.columnas && my >= 0 && my < s.filas && s.Oscuro(mx, my);
        return d != invertido;
    };
    std::string r;
    if (s.lineal) {
        // Bars need no height to be read by eye; a few lines suffice.
        constexpr int kLineas = 6;
        std::string linea;
        for (int x = 0; x < ancho; ++x) linea += oscuro(x, 0) ? "\u2588" : " ";
        for (int k = 0; k < kLineas; ++k) r += linea + "\n";
        return r;
    }
    // Past the last row an inverted drawing still has quiet zone to show.
    for (int y = 0; y < alto; y += 2) {
        for (int x = 0; x < ancho; ++x) {
            const bool arriba = oscuro(x, y);
            const bool abajo = y + 1 < alto ? oscuro(x, y + 1) : invertido;
            r += arriba && abajo ? "\u2588" : arriba ? "\u2580" : abajo ? "\u2584" : " ";
        }
        r += "\n";
    }
    return r;
}

}  // namespace ovrin::render
