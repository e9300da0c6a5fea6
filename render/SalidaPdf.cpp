// The PDF output of report runs: a page for each page of each document,
// bands placed by the line they start on, written by our own PDF writer
// (cairo's surface cost four times the run itself).
#include "SalidaPdf.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

#include "DibujoBarcode.h"
#include "internal/CampoPdf.h"
#include "internal/Escena.h"
#include "internal/Letras.h"
#include "internal/SimboloPdf.h"
#include "values/Conversiones.h"

namespace ovrin::render {

namespace {

using namespace detalle;
using informe::BandaImpresa;
using informe::CampoImpreso;
using informe::Definicion;

constexpr double kPuntosPorMm = 72 / 25.4;
// A linear symbol squeezed into a low box keeps at least this many modules
// of bar height; it is drawn narrower instead.
constexpr double kBarrasMinimas = 10;

Color ColorDe(const std::string& color) { return LeerColor(color).value_or(kNegro); }

// Every band of the definition, for what is worked out once per field.
std::vector<const informe::Banda*> Bandas(const Definicion& d) {
    std::vector<const informe::Banda*> b = {&d.cabeceraInforme, &d.cabeceraPagina, &d.detalleBanda, &d.piePagina, &d.pieInforme};
    for (const auto& g : d.grupos) {
        b.push_back(&g.cabecera);
        b.push_back(&g.pie);
    }
    return b;
}

class SalidaPdfPropia final : public SalidaPdf {
public:
    SalidaPdfPropia(std::ostream& salida, const Definicion& d)
        : salida_(salida),
          contexto_(CrearContexto()),
          doc_(salida, d.pagina.ancho * kPuntosPorMm, d.pagina.alto * kPuntosPorMm, TextoParaPango(d.titulo)) {
        const informe::Pagina& p = d.pagina;
        izquierda_ = p.margenIzquierdo * kPuntosPorMm;
        arriba_ = p.margenArriba * kPuntosPorMm;
        derecha_ = (p.ancho - p.margenDerecho) * kPuntosPorMm;
        linea_ = (p.alto - p.margenArriba - p.margenAbajo) * kPuntosPorMm / d.lineasPagina;
        columna_ = (derecha_ - izquierda_) / p.columnas;
        // A monospaced glyph is about 0.6 em wide: the grid's size fits a
        // character in its cell and a line in its pitch.
        const double tamanoRejilla = std::min(linea_ * 0.8, columna_ / 0.6);
        std::set<std::string> vistas;
        for (const informe::Banda* b : Bandas(d))
            for (const informe::Campo& c : b->campos) {
                const EstiloTexto e = EstiloDe(c, p, tamanoRejilla);
                const RefFuente fuente = Descripcion(e);
                char* clave = pango_font_description_to_string(fuente.get());
                auto& directo = formadores_[clave];
                g_free(clave);
                if (!directo) directo = std::make_unique<FormadorDirecto>(contexto_.get(), fuente.get());
                campos_.try_emplace(&c, c, e, contexto_.get(), *directo);
                if (vistas.insert(e.familia).second)
                    if (auto otra = FamiliaSustituta(contexto_.get(), e.familia))
                        avisos_.push_back("font \"" + e.familia + "\" is not installed; \"" + *otra +
                                          "\" is used instead");
            }
    }

    void InicioPagina(std::int64_t, std::int64_t, std::int64_t) override {
        lote_.Vaciar(doc_);
        doc_.NuevaPagina();
        paginaAbierta_ = true;
    }

    void Banda(const BandaImpresa& b) override {
        if (!paginaAbierta_) InicioPagina(0, 0, 0);
        const double y0 = arriba_ + b.linea * linea_;
        Dibujos(*b.banda, y0);
        usado_.assign(static_cast<std::size_t>(std::max(b.banda->alto, 1)), 0);
        for (const CampoImpreso& c : b.campos) DibujarCampo(c, *b.banda, y0);
    }

    void Fin() override {
        if (terminado_) return;
        terminado_ = true;
        lote_.Vaciar(doc_);
        doc_.Terminar();
        if (!doc_.Bien()) salida_.setstate(std::ios::badbit);
        salida_.flush();
    }

    const std::vector<std::string>& Avisos() const override { return avisos_; }

private:
    std::ostream& salida_;
    RefG<PangoContext> contexto_;
    DocumentoPdf doc_;
    double izquierda_ = 0, arriba_ = 0, derecha_ = 0, linea_ = 0, columna_ = 0;
    std::map<std::string, std::unique_ptr<FormadorDirecto>> formadores_;  // by font
    std::unordered_map<const informe::Campo*, CampoPdf> campos_;
    std::vector<std::string> avisos_;
    std::vector<std::int64_t> usado_;  // grid columns taken in each row of the band
    // Texts wait here until the page is done; lines, boxes and barcodes go
    // straight on, so texts lie over them.
    LoteGlifos lote_;
    bool paginaAbierta_ = false;
    bool terminado_ = false;

    Rect EnBanda(const informe::Caja& c, double y0) const {
        Rect r{izquierda_ + c.x * kPuntosPorMm, y0 + c.y * kPuntosPorMm, c.ancho * kPuntosPorMm, c.alto * kPuntosPorMm};
        if (c.ancho <= 0) r.ancho = std::max(0.0, derecha_ - r.x);
        if (c.alto <= 0) r.alto = linea_;
        return r;
    }

    void Dibujos(const informe::Banda& b, double y0) {
        for (const informe::Recuadro& re : b.recuadros) {
            const Color relleno = ColorDe(re.relleno), trazo = ColorDe(re.color);
            doc_.Rectangulo(EnBanda(re.caja, y0), re.relleno.empty() ? nullptr : &relleno, &trazo,
                            re.grosor * kPuntosPorMm);
        }
        for (const informe::Linea& l : b.lineas)
            doc_.Linea(izquierda_ + l.x1 * kPuntosPorMm, y0 + l.y1 * kPuntosPorMm, izquierda_ + l.x2 * kPuntosPorMm,
                       y0 + l.y2 * kPuntosPorMm, ColorDe(l.color), l.grosor * kPuntosPorMm);
    }

    // Where a field goes: its box, or its cell on the character grid with
    // the text output's rule for a field that gives no column.
    Rect Lugar(const CampoImpreso& c, const informe::Banda& b, double y0) {
        const informe::Campo& f = *c.campo;
        if (f.caja) return EnBanda(*f.caja, y0);
        const std::size_t fila = static_cast<std::size_t>(std::clamp(f.fila, 0, b.alto > 0 ? b.alto - 1 : 0));
        const std::int64_t ancho = f.ancho > 0 ? f.ancho : LongitudUtf8(c.texto);
        std::int64_t& usado = usado_[std::min(fila, usado_.size() - 1)];
        const std::int64_t columna = f.columna >= 0 ? f.columna : (usado == 0 ? 0 : usado + 1);
        usado = columna + ancho;
        // A barcode takes the rest of its band below its row.
        const int filas = f.barcode.empty() ? 1 : std::max(1, b.alto - f.fila);
        return {izquierda_ + static_cast<double>(columna) * columna_, y0 + static_cast<double>(fila) * linea_,
                static_cast<double>(ancho) * columna_, filas * linea_};
    }

    void DibujarCampo(const CampoImpreso& c, const informe::Banda& b, double y0) {
        auto it = campos_.find(c.campo);
        if (it == campos_.end()) return;
        CampoPdf& campo = it->second;
        const Rect r = Lugar(c, b, y0);
        if (!c.error && c.barcode.EsHash())
            if (auto s = SimboloDe(c.barcode)) return DibujarSimbolo(*s, *c.campo, campo, r);
        campo.Texto(doc_, r, c.texto, lote_);
    }

    void DibujarSimbolo(const render::Simbolo& s, const informe::Campo& f, const CampoPdf& campo, const Rect& r) {
        OpcionesBarcode o;
        o.frente = campo.Tinta();
        o.fondo = Color{1, 1, 1, 0};
        o.texto = f.textoLegible;
        if (!f.tipografia.familia.empty()) o.fuente = f.tipografia.familia;
        Escena e = Componer(s, o, contexto_.get());
        double u = std::min(r.ancho / e.ancho, r.alto / e.alto);
        if (s.lineal) {
            // Bars fill the box's height; the modules its width.
            const double resto = e.alto - e.altoBarras;
            u = r.ancho / e.ancho;
            double barras = r.alto / u - resto;
            if (barras < kBarrasMinimas) {
                barras = kBarrasMinimas;
                u = r.alto / (resto + barras);
            }
            e = Componer(s, o, contexto_.get(), barras);
        }
        if (!(u > 0)) return;
        const auto [ancho, alto] = Medidas(e, u, false);
        double dx = 0, dy = 0;
        if (f.alineacion == informe::Alineacion::Derecha) dx = r.ancho - ancho;
        else if (f.alineacion == informe::Alineacion::Centro) dx = (r.ancho - ancho) / 2;
        if (f.vertical == informe::AlineacionVertical::Centro) dy = (r.alto - alto) / 2;
        else if (f.vertical == informe::AlineacionVertical::Abajo) dy = r.alto - alto;
        DibujarSimboloPdf(doc_, s, e, o, u, r.x + dx, r.y + dy, contexto_.get());
    }
};

}  // namespace

std::unique_ptr<SalidaPdf> CrearSalidaPdf(std::ostream& salida, const informe::Definicion& definicion) {
    return std::make_unique<SalidaPdfPropia>(salida, definicion);
}

}  // namespace ovrin::render
