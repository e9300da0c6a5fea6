#include "internal/DocumentoPdf.h"

#include <cmath>
#include <memory>

namespace ovrin::render::detalle {

namespace {

// A glyph on the same baseline as the one before is reached by a TJ
// adjustment when it lies within this many ems back or forth; further away
// a new text matrix is shorter and clearer.
constexpr double kAtrasMaximo = 1, kAdelanteMaximo = 4;
// A glyph this far off the line (ems) starts another: more than the line
// origin's rounding, less than anything visible.
constexpr double kFueraDeLinea = 1e-3;
// TJ adjustments below this, in thousandths of an em, are not written: at
// 10 points that is 0.005 points, and pango's own positions are rounded to
// about a tenth of it.
constexpr double kAjusteMinimo = 0.5;

// A page's content usually fits; more grows the buffer.
constexpr std::size_t kReservaPagina = 64 << 10;

// One-bit images up to this many bytes are written uncompressed.
constexpr std::size_t kMascaraSinComprimir = 2048;

// A coordinate as Numero writes it.
double Redondeado(double v) { return std::round(v * 1000) / 1000; }

}  // namespace

DocumentoPdf::DocumentoPdf(std::ostream& salida, double ancho, double alto, std::string_view titulo)
    : pdf_(salida), fuentes_(pdf_), ancho_(ancho), alto_(alto) {
    catalogo_ = pdf_.Reservar();
    paginas_ = pdf_.Reservar();
    info_ = pdf_.Reservar();
    std::string s = "<< /Creator (ovrin) /Producer (ovrin)";
    if (!titulo.empty()) s += " /Title " + CadenaTexto(titulo);
    s += " >>";
    pdf_.Objeto(info_, s);
    contenido_.reserve(kReservaPagina);
}

// The page's content with its glyphs written in, on the writer's thread.
class DocumentoPdf::ContenidoConGlifos final : public Preparacion {
public:
    explicit ContenidoConGlifos(std::vector<PiezaGlifos>&& piezas) : piezas_(std::move(piezas)) {}

    void Hacer(std::string& datos, std::string& r) override {
        std::size_t glifos = 0;
        for (const PiezaGlifos& p : piezas_) glifos += p.glifos.size();
        r.clear();
        r.reserve(datos.size() + glifos * 8 + piezas_.size() * 64);
        std::size_t desde = 0;
        for (const PiezaGlifos& p : piezas_) {
            r.append(datos, desde, p.donde - desde);
            desde = p.donde;
            EscribirGlifos(r, p);
        }
        r.append(datos, desde);
        datos.swap(r);
    }

private:
    std::vector<PiezaGlifos> piezas_;
};

// The writer's thread may still be writing glyphs of the fonts this
// document owns: it stops before they go.
DocumentoPdf::~DocumentoPdf() { pdf_.Detener(); }

void DocumentoPdf::NuevaPagina() {
    if (abierta_) TerminarPagina();
    abierta_ = true;
    contenido_.clear();
    // One flip for the whole page: everything after it is drawn top-down.
    contenido_ += "1 0 0 -1 0 ";
    Num(alto_);
    contenido_ += "cm\n";
    estado_ = Estado{};
    pila_.clear();
    fuentesPagina_.clear();
    imagenesPagina_.clear();
    alfasPagina_.clear();
}

void DocumentoPdf::TerminarPagina() {
    abierta_ = false;
    const int flujo = pdf_.Reservar(), hoja = pdf_.Reservar();
    std::unique_ptr<Preparacion> glifos;
    if (!piezas_.empty()) glifos = std::make_unique<ContenidoConGlifos>(std::move(piezas_));
    piezas_.clear();
    pdf_.Flujo(flujo, "", std::move(contenido_), true, std::move(glifos));
    contenido_ = pdf_.Buffer();
    contenido_.reserve(kReservaPagina);
    std::string s = "<< /Type /Page /Parent ";
    Entero(s, paginas_);
    s += " 0 R /MediaBox [0 0 ";
    Numero(s, ancho_);
    s += ' ';
    Numero(s, alto_);
    s += "] /Contents ";
    Entero(s, flujo);
    s += " 0 R /Resources <<";
    if (!fuentesPagina_.empty()) {
        s += " /Font <<";
        for (const FuentePdf* f : fuentesPagina_) {
            s += " /" + f->recurso + ' ';
            Entero(s, f->objeto);
            s += " 0 R";
        }
        s += " >>";
    }
    if (!alfasPagina_.empty()) {
        s += " /ExtGState <<";
        for (int a : alfasPagina_) {
            s += " /A";
            Entero(s, a);
            s += ' ';
            Entero(s, a);
            s += " 0 R";
        }
        s += " >>";
    }
    if (!imagenesPagina_.empty()) {
        s += " /XObject <<";
        for (int objeto : imagenesPagina_) {
            s += " /I";
            Entero(s, objeto);
            s += ' ';
            Entero(s, objeto);
            s += " 0 R";
        }
        s += " >>";
    }
    s += " >> >>";
    pdf_.Objeto(hoja, s);
    hojas_.push_back(hoja);
}

void DocumentoPdf::Terminar() {
    if (terminado_) return;
    terminado_ = true;
    if (!abierta_ && hojas_.empty()) NuevaPagina();
    if (abierta_) TerminarPagina();
    // The fonts list the glyphs the pages used, which the writer's thread
    // marks as it writes them.
    pdf_.Esperar();
    fuentes_.Escribir();
    std::string s = "<< /Type /Pages /Kids [";
    s.reserve(s.size() + hojas_.size() * 12);
    for (int h : hojas_) {
        Entero(s, h);
        s += " 0 R ";
    }
    s += "] /Count ";
    Entero(s, static_cast<std::int64_t>(hojas_.size()));
    s += " >>";
    pdf_.Objeto(paginas_, s);
    s = "<< /Type /Catalog /Pages ";
    Entero(s, paginas_);
    s += " 0 R >>";
    pdf_.Objeto(catalogo_, s);
    pdf_.Terminar(catalogo_, info_);
}

void DocumentoPdf::Caja(const Rect& r) {
    Num(r.x);
    Num(r.y);
    Num(r.ancho);
    Num(r.alto);
    contenido_ += "re\n";
}

void DocumentoPdf::Alfa(double a) {
    if (a == estado_.alfa) return;
    estado_.alfa = a;
    auto [i, nuevo] = alfas_.try_emplace(a, 0);
    if (nuevo) {
        i->second = pdf_.Reservar();
        std::string s = "<< /Type /ExtGState /CA ";
        Numero(s, a);
        s += " /ca ";
        Numero(s, a);
        s += " >>";
        pdf_.Objeto(i->second, s);
    }
    bool listado = false;
    for (int o : alfasPagina_) listado = listado || o == i->second;
    if (!listado) alfasPagina_.push_back(i->second);
    contenido_ += "/A";
    Entero(contenido_, i->second);
    contenido_ += " gs\n";
}

void DocumentoPdf::ColorRelleno(const Color& c) { PonerColor(c, estado_.relleno, "g\n", "rg\n"); }

void DocumentoPdf::ColorTrazo(const Color& c) { PonerColor(c, estado_.trazo, "G\n", "RG\n"); }

void DocumentoPdf::PonerColor(const Color& c, Color& actual, const char* gris, const char* rgb) {
    Alfa(c.a);
    if (c.r == actual.r && c.g == actual.g && c.b == actual.b) return;
    actual = c;
    Num(c.r);
    if (!c.Gris()) {
        Num(c.g);
        Num(c.b);
    }
    contenido_ += c.Gris() ? gris : rgb;
}

void DocumentoPdf::Grosor(double g) {
    if (g == estado_.grosor) return;
    estado_.grosor = g;
    Num(g);
    contenido_ += "w\n";
}

void DocumentoPdf::Rectangulo(const Rect& r, const Color* relleno, const Color* trazo, double grosor) {
    if (relleno && relleno->a <= 0) relleno = nullptr;
    if (trazo && (trazo->a <= 0 || !(grosor > 0))) trazo = nullptr;
    // One operator for both when they share an alpha; the stroke goes over
    // the fill either way.
    if (relleno && trazo && relleno->a == trazo->a) {
        ColorRelleno(*relleno);
        ColorTrazo(*trazo);
        Grosor(grosor);
        Caja(r);
        contenido_ += "B\n";
        return;
    }
    if (relleno) {
        ColorRelleno(*relleno);
        Caja(r);
        contenido_ += "f\n";
    }
    if (trazo) {
        ColorTrazo(*trazo);
        Grosor(grosor);
        Caja(r);
        contenido_ += "S\n";
    }
}

void DocumentoPdf::Linea(double x1, double y1, double x2, double y2, const Color& color, double grosor) {
    if (color.a <= 0 || !(grosor > 0)) return;
    ColorTrazo(color);
    Grosor(grosor);
    Num(x1);
    Num(y1);
    contenido_ += "m ";
    Num(x2);
    Num(y2);
    contenido_ += "l S\n";
}

void DocumentoPdf::Rellenar(const std::vector<Rect>& rs, const Color& color) {
    if (rs.empty() || color.a <= 0) return;
    ColorRelleno(color);
    for (const Rect& r : rs) Caja(r);
    contenido_ += "f\n";
}

void DocumentoPdf::Mascara(const std::vector<std::uint8_t>& bits, int ancho, int alto, const Rect& r,
                           const Color& color) {
    const std::size_t fila = (static_cast<std::size_t>(std::max(ancho, 0)) + 7) / 8;
    if (ancho <= 0 || alto <= 0 || color.a <= 0 || bits.size() < fila * static_cast<std::size_t>(alto)) return;
    const int objeto = pdf_.Reservar();
    std::string d = " /Type /XObject /Subtype /Image /Width ";
    Entero(d, ancho);
    d += " /Height ";
    Entero(d, alto);
    // Set bits paint; modules stay sharp at any scale.
    d += " /ImageMask true /BitsPerComponent 1 /Decode [1 0] /Interpolate false";
    // A QR code's few hundred bytes gain little from deflating, and setting
    // the compressor up for them costs more than writing them as they are.
    const std::size_t largo = fila * static_cast<std::size_t>(alto);
    pdf_.Flujo(objeto, std::move(d), std::string(reinterpret_cast<const char*>(bits.data()), largo),
               largo > kMascaraSinComprimir);
    imagenesPagina_.push_back(objeto);
    ColorRelleno(color);
    // The image's first row is the top of its unit square.
    contenido_ += "q ";
    Num(r.ancho);
    contenido_ += "0 0 ";
    Num(-r.alto);
    Num(r.x);
    Num(r.y + r.alto);
    contenido_ += "cm /I";
    Entero(contenido_, objeto);
    contenido_ += " Do Q\n";
}

void DocumentoPdf::Guardar() {
    pila_.push_back(estado_);
    contenido_ += "q\n";
}

void DocumentoPdf::Restaurar() {
    if (pila_.empty()) return;
    estado_ = pila_.back();
    pila_.pop_back();
    contenido_ += "Q\n";
}

void DocumentoPdf::Recortar(const Rect& r) {
    Num(r.x);
    Num(r.y);
    Num(r.ancho);
    Num(r.alto);
    contenido_ += "re W n\n";
}

void DocumentoPdf::Glifos(cairo_scaled_font_t* fuente, const Color& color, std::vector<GlifoPdf>&& glifos,
                          std::string&& texto) {
    if (glifos.empty() || color.a <= 0) return;
    const UsoFuente* uso = fuentes_.De(fuente);
    if (!uso) return;
    FuentePdf& f = *uso->fuente;
    // Cairo's font matrix maps a y-down font space; PDF glyphs are y-up,
    // hence the sign of the second column.
    const double a = uso->matriz[0], b = uso->matriz[1], c = -uso->matriz[2], d = -uso->matriz[3];
    if (!(std::abs(a * d - b * c) > 1e-12)) return;
    if (f.pagina != static_cast<int>(hojas_.size())) {
        f.pagina = static_cast<int>(hojas_.size());
        fuentesPagina_.push_back(&f);
    }
    ColorRelleno(color);
    piezas_.push_back({contenido_.size(), &f, {a, b, c, d}, std::move(glifos), std::move(texto)});
}

void DocumentoPdf::EscribirGlifos(std::string& s, const PiezaGlifos& p) {
    FuentePdf& f = *p.fuente;
    const auto num = [&s](double v) {
        Numero(s, v);
        s += ' ';
    };
    const double a = p.matriz[0], b = p.matriz[1], c = p.matriz[2], d = p.matriz[3];
    const double det = a * d - b * c;
    const std::string_view texto = p.texto;
    // A font that is only scaled (every font pango gives the report) takes
    // its size from Tf and moves between lines with the shorter Td.
    const bool plano = b == 0 && c == 0 && a > 0 && d == -a;
    s += "BT /";
    s += f.recurso;
    s += ' ';
    num(plano ? a : 1);
    s += "Tf\n";
    bool enLinea = false, enCadena = false, primera = true;
    double ox = 0, oy = 0, pluma = 0;  // the line's origin; the pen along it, in ems
    for (const GlifoPdf& g : p.glifos) {
        const std::uint32_t id = f.Glifo(g.id);
        const std::size_t desde = std::min<std::size_t>(g.desde, texto.size());
        f.Usar(id, texto.substr(desde, std::min<std::size_t>(g.bytes, texto.size() - desde)));
        if (enLinea) {
            const double dx = g.x - ox, dy = g.y - oy;
            const double tx = (d * dx - c * dy) / det, ty = (a * dy - b * dx) / det;
            if (std::abs(ty) < kFueraDeLinea && tx > pluma - kAtrasMaximo && tx < pluma + kAdelanteMaximo) {
                // Thousandths of an em, to one decimal; a drift below half a
                // thousandth is left for later. The pen follows what is
                // written, so errors do not add up.
                const double deriva = (pluma - tx) * 1000;
                if (std::abs(deriva) >= kAjusteMinimo) {
                    const double ajuste = std::round(deriva * 10) / 10;
                    if (enCadena) s += ')';
                    enCadena = false;
                    Numero(s, ajuste, 1);
                    pluma -= ajuste / 1000;
                }
            } else {
                if (enCadena) s += ')';
                enCadena = false;
                s += "]TJ\n";
                enLinea = false;
            }
        }
        if (!enLinea) {
            if (plano && !primera) {
                // Td moves from the line's origin; the origin follows the
                // rounded figures written.
                const double mx = Redondeado(g.x - ox), my = Redondeado(oy - g.y);
                num(mx);
                num(my);
                s += "Td[";
                ox += mx;
                oy -= my;
            } else {
                if (plano) {
                    s += "1 0 0 -1 ";
                } else {
                    num(a);
                    num(b);
                    num(c);
                    num(d);
                }
                ox = Redondeado(g.x);
                oy = Redondeado(g.y);
                num(ox);
                num(oy);
                s += "Tm[";
            }
            primera = false;
            pluma = 0;
            enLinea = true;
        }
        if (!enCadena) s += '(';
        enCadena = true;
        // Two bytes a glyph; a literal string needs only these escaped (a
        // bare carriage return would be read as a line end).
        for (const unsigned char byte : {static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(id & 0xFF)}) {
            if (byte == '(' || byte == ')' || byte == '\\') s += '\\';
            if (byte == '\r') s += "\\r";
            else s += static_cast<char>(byte);
        }
        pluma += f.Ancho(id) / 1000;
    }
    if (enCadena) s += ')';
    s += "]TJ\nET\n";
}

}  // namespace ovrin::render::detalle
