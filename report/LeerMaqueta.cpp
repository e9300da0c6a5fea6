// The members of page layouts: fonts, boxes, lines and boxes of bands, and
// the page's size, margins and grid, all lengths in millimetres.
#include <utility>

#include "internal/Lectura.h"

namespace ovrin::informe::lectura {

namespace {

// Lengths in millimetres within these bounds.
constexpr double kMmMaximo = 10000;

}  // namespace

// Reads a font object; "family" has no default given here, "size" must lie between 1 and 500, and
// "bold" and "italic" are assigned only when present, so an absent one keeps the value Tipografia
// starts with.
Tipografia LeerTipografia(const Lectura& l, const NodoJson& n, const std::string& ruta) {
    l.Objeto(n, ruta, {"family", "size", "bold", "italic"});
    Tipografia f;
    f.familia = l.Texto(n, "family", ruta);
    f.tamano = l.Decimal(n, "size", ruta, 0, 1, 500);
    if (n.Miembro("bold")) f.negrita = l.Logico(n, "bold", ruta, false);
    if (n.Miembro("italic")) f.cursiva = l.Logico(n, "italic", ruta, false);
    return f;
}

// Each of the four lengths defaults to 0 and must lie between 0 and kMmMaximo, so a box missing
// "width" reads as zero wide.
Caja LeerCaja(const Lectura& l, const NodoJson& n, const std::string& ruta) {
    l.Objeto(n, ruta, {"x", "y", "width", "height"});
    Caja c;
    c.x = l.Decimal(n, "x", ruta, 0, 0, kMmMaximo);
    c.y = l.Decimal(n, "y", ruta, 0, 0, kMmMaximo);
    c.ancho = l.Decimal(n, "width", ruta, 0, 0, kMmMaximo);
    c.alto = l.Decimal(n, "height", ruta, 0, 0, kMmMaximo);
    return c;
}

// Appends the optional "lines" and "boxes" lists to the band, in list order; each item's error
// path carries its index, so item 3 of ruta "/b" reports as "/b/lines/3".
void LeerDibujos(const Lectura& l, const NodoJson& n, const std::string& ruta, Banda& b) {
    if (const NodoJson* ls = n.Miembro("lines")) {
        if (!ls->EsLista()) l.Fallo(*ls, ruta + "/lines", "expected a list of lines");
        for (std::size_t i = 0; i < ls->elementos.size(); ++i) {
            const std::string r = ruta + "/lines/" + std::to_string(i);
            const NodoJson& e = l.Objeto(ls->elementos[i], r, {"x1", "y1", "x2", "y2", "width", "color"});
            Linea li;
            li.x1 = l.Decimal(e, "x1", r, 0, 0, kMmMaximo);
            li.y1 = l.Decimal(e, "y1", r, 0, 0, kMmMaximo);
            li.x2 = l.Decimal(e, "x2", r, 0, 0, kMmMaximo);
            li.y2 = l.Decimal(e, "y2", r, 0, 0, kMmMaximo);
            // A line's width defaults to Linea's own starting value and may not go below 0.01,
            // unlike a box's "lineWidth", which may be 0.
            li.grosor = l.Decimal(e, "width", r, li.grosor, 0.01, 100);
            li.color = l.Color(e, "color", r, li.color);
            b.lineas.push_back(li);
        }
    }
    if (const NodoJson* bs = n.Miembro("boxes")) {
        if (!bs->EsLista()) l.Fallo(*bs, ruta + "/boxes", "expected a list of boxes");
        for (std::size_t i = 0; i < bs->elementos.size(); ++i) {
            const std::string r = ruta + "/boxes/" + std::to_string(i);
            const NodoJson& e =
                l.Objeto(bs->elementos[i], r, {"x", "y", "width", "height", "lineWidth", "color", "fill"});
            Recuadro re;
            re.caja.x = l.Decimal(e, "x", r, 0, 0, kMmMaximo);
            re.caja.y = l.Decimal(e, "y", r, 0, 0, kMmMaximo);
            re.caja.ancho = l.Decimal(e, "width", r, 0, 0, kMmMaximo);
            re.caja.alto = l.Decimal(e, "height", r, 0, 0, kMmMaximo);
            re.grosor = l.Decimal(e, "lineWidth", r, re.grosor, 0, 100);
            re.color = l.Color(e, "color", r, re.color);
            // The fill colour, unlike "color", is read with an empty default rather than the
            // Recuadro's own.
            re.relleno = l.Color(e, "fill", r, "");
            b.recuadros.push_back(re);
        }
    }
}

namespace {

// Paper sizes by name, portrait, in millimetres.
struct Papel {
    std::string_view nombre;
    double ancho, alto;
};
// Only portrait sizes are listed; landscape comes from swapping width and height after they are
// read.
constexpr Papel kPapeles[] = {{"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210},
                              {"letter", 215.9, 279.4}, {"legal", 215.9, 355.6}};

}  // namespace

// Reads the page object in a fixed order: paper size, then explicit width and height, then
// orientation, then margins checked against the final size, then columns and font.
void LeerPagina(const Lectura& l, const NodoJson& p, Definicion& d) {
    l.Objeto(p, "/page", {"lines", "size", "width", "height", "orientation", "margins", "columns", "font"});
    // Page length in lines, 66 when absent, between 1 and 100000.
    d.lineasPagina = l.Entero(p, "lines", "/page", 66, 1, 100000);
    Pagina& g = d.pagina;
    // The page counts as defined when any member other than "lines" is given.
    g.definida = p.Miembro("size") || p.Miembro("width") || p.Miembro("height") || p.Miembro("orientation") ||
                 p.Miembro("margins") || p.Miembro("columns") || p.Miembro("font");
    if (const NodoJson* t = p.Miembro("size")) {
        const std::string nombre = l.Texto(p, "size", "/page");
        bool conocido = false;
        for (const Papel& papel : kPapeles)
            if (papel.nombre == nombre) {
                g.ancho = papel.ancho;
                g.alto = papel.alto;
                conocido = true;
            }
        // A size name is matched exactly, so "a4" is rejected.
        if (!conocido) l.Fallo(*t, "/page/size", "expected A3, A4, A5, letter or legal");
        if (p.Miembro("width") || p.Miembro("height"))
            l.Fallo(p, "/page", "give the page's \"size\" or its \"width\" and \"height\", not both");
    }
    // The defaults here are the current width and height, so a named size survives when "width"
    // and "height" are absent, and the Pagina's own values do otherwise.
    g.ancho = l.Decimal(p, "width", "/page", g.ancho, 10, 5000);
    g.alto = l.Decimal(p, "height", "/page", g.alto, 10, 5000);
    const std::string orientacion = l.Texto(p, "orientation", "/page", "portrait");
    // The swap comes after the size is settled, so A4 landscape gives 297 wide by 210 high.
    if (orientacion == "landscape") std::swap(g.ancho, g.alto);
    else if (orientacion != "portrait")
        l.Fallo(*p.Miembro("orientation"), "/page/orientation", "expected portrait or landscape");
    if (const NodoJson* m = p.Miembro("margins")) {
        if (m->EsNumero()) {
            // A bare number sets all four margins, between 0 and 1000.
            const double todo = l.Decimal(*m, "/page/margins", 0, 1000);
            g.margenArriba = g.margenDerecho = g.margenAbajo = g.margenIzquierdo = todo;
        } else {
            l.Objeto(*m, "/page/margins", {"top", "right", "bottom", "left"});
            // In the object form, each side left out keeps its current value.
            g.margenArriba = l.Decimal(*m, "top", "/page/margins", g.margenArriba, 0, 1000);
            g.margenDerecho = l.Decimal(*m, "right", "/page/margins", g.margenDerecho, 0, 1000);
            g.margenAbajo = l.Decimal(*m, "bottom", "/page/margins", g.margenAbajo, 0, 1000);
            g.margenIzquierdo = l.Decimal(*m, "left", "/page/margins", g.margenIzquierdo, 0, 1000);
        }
    }
    // Some room must be left to print on.
    if (g.margenIzquierdo + g.margenDerecho > g.ancho - 5 || g.margenArriba + g.margenAbajo > g.alto - 5) {
        // The error points at the margins when they were given, else at the page, since defaults
        // alone can fail here: a 210 mm page with left and right summing to 206 leaves 4 mm and
        // fails.
        const NodoJson* m = p.Miembro("margins");
        l.Fallo(m ? *m : p, m ? "/page/margins" : "/page", "the margins leave less than 5 mm of the page to print on");
    }
    g.columnas = l.Entero(p, "columns", "/page", g.columnas, 1, 1000);
    if (const NodoJson* f = p.Miembro("font")) g.tipografia = LeerTipografia(l, *f, "/page/font");
}

}  // namespace ovrin::informe::lectura
