/*
 * Turns a report field's text into positioned PDF glyphs. EstiloDe resolves the field's typography
 * against its page and then fixed defaults, and Descripcion turns the result into a pango font
 * description that each CampoPdf holds. FormaDe shapes a text once and caches the shape per field.
 * It uses the direct shaper for single-line fields and a pango layout otherwise. Texto then places
 * the cached shape in a rectangle by its alignments. It clips only when the shape overflows the
 * rectangle.
 */
#include "internal/CampoPdf.h"

#include <algorithm>

namespace ovrin::render::detalle {

namespace {

// Texts shaped per field; past this many a field starts afresh, so a column
// of ever-new values costs no more memory than a few pages' worth.
constexpr std::size_t kFormasMaximas = 512;

// Families when the definition names none.
constexpr const char* kFamiliaCaja = "DejaVu Sans";
constexpr const char* kFamiliaRejilla = "DejaVu Sans Mono";
// Boxed fields default to 9 points; fields without a box fall back to the grid size the caller
// passes to EstiloDe.
constexpr double kTamanoCaja = 9;

}  // namespace

// The size is scaled to pango units and truncated, e.g. 9.5 points gives 9728.
RefFuente Descripcion(const EstiloTexto& estilo) {
    RefFuente d(pango_font_description_new());
    pango_font_description_set_family(d.get(), estilo.familia.c_str());
    pango_font_description_set_size(d.get(), static_cast<int>(estilo.tamano * PANGO_SCALE));
    pango_font_description_set_weight(d.get(), estilo.negrita ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d.get(), estilo.cursiva ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

// Each attribute is taken from the field, then the page, then a default. An empty family or a size
// of zero or less counts as unset, and bold and italic default to off.
EstiloTexto EstiloDe(const informe::Campo& c, const informe::Pagina& p, double tamanoRejilla) {
    EstiloTexto e;
    const bool caja = c.caja.has_value();
    e.familia = !c.tipografia.familia.empty()   ? c.tipografia.familia
                : !p.tipografia.familia.empty() ? p.tipografia.familia
                : caja                      ? kFamiliaCaja
                                            : kFamiliaRejilla;
    e.tamano = c.tipografia.tamano > 0 ? c.tipografia.tamano : p.tipografia.tamano > 0 ? p.tipografia.tamano : caja ? kTamanoCaja : tamanoRejilla;
    e.negrita = c.tipografia.negrita.value_or(p.tipografia.negrita.value_or(false));
    e.cursiva = c.tipografia.cursiva.value_or(p.tipografia.cursiva.value_or(false));
    return e;
}

CampoPdf::CampoPdf(const informe::Campo& campo, const EstiloTexto& estilo, PangoContext* contexto,
                   const FormadorDirecto& directo)
    : campo_(campo), contexto_(contexto), fuente_(Descripcion(estilo)), directo_(directo) {
    // A colour string that does not parse leaves color_ at its default.
    if (auto c = LeerColor(campo.color)) color_ = *c;
}

const CampoPdf::Forma& CampoPdf::FormaDe(std::string_view texto, double ancho) {
    // The key is the text as given, before cleaning, so two texts that clean to the same string
    // are shaped separately.
    if (auto i = formas_.find(texto); i != formas_.end()) return i->second;
    // Clearing drops every cached shape, so a reference returned earlier must not be kept past the
    // next call.
    if (formas_.size() >= kFormasMaximas) formas_.clear();
    std::string limpio = TextoParaPango(texto);
    // One line unless the field wraps: a line end would break the row.
    if (!campo_.ajustar) std::replace(limpio.begin(), limpio.end(), '\n', ' ');
    std::optional<Forma> directa;
    // When the direct shaper declines, the text falls through to a pango layout.
    if (!campo_.ajustar && directo_.Formar(limpio, directa))
        return formas_.try_emplace(std::string(texto), std::move(*directa)).first->second;
    RefG<PangoLayout> l(pango_layout_new(contexto_));
    pango_layout_set_font_description(l.get(), fuente_.get());
    if (campo_.ajustar) {
        // Width and alignment are set only for wrapped text; Texto aligns single lines itself
        // through dx.
        pango_layout_set_width(l.get(), static_cast<int>(ancho * PANGO_SCALE));
        pango_layout_set_wrap(l.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(l.get(), campo_.alineacion == informe::Alineacion::Derecha ? PANGO_ALIGN_RIGHT
                                            : campo_.alineacion == informe::Alineacion::Centro ? PANGO_ALIGN_CENTER
                                                                                               : PANGO_ALIGN_LEFT);
    }
    pango_layout_set_text(l.get(), limpio.data(), static_cast<int>(limpio.size()));
    return formas_.try_emplace(std::string(texto), l.get()).first->second;
}

void CampoPdf::Texto(DocumentoPdf& doc, const Rect& r, std::string_view texto, LoteGlifos& lote) {
    // Empty text draws nothing and adds nothing to the cache.
    if (texto.empty()) return;
    const Forma& f = FormaDe(texto, r.ancho);
    double dx = 0, dy = 0;
    if (!campo_.ajustar) {
        // For example, a 100-wide rectangle and a 60-wide shape give dx 40 for right alignment and
        // 20 for centre.
        if (campo_.alineacion == informe::Alineacion::Derecha) dx = r.ancho - f.Ancho();
        else if (campo_.alineacion == informe::Alineacion::Centro) dx = (r.ancho - f.Ancho()) / 2;
    }
    // Vertical alignment applies to wrapped and single-line fields alike.
    if (campo_.vertical == informe::AlineacionVertical::Centro) dy = (r.alto - f.Alto()) / 2;
    else if (campo_.vertical == informe::AlineacionVertical::Abajo) dy = r.alto - f.Alto();
    // What does not fit keeps its start, as the text output cuts its end.
    dx = std::max(dx, 0.0);
    dy = std::max(dy, 0.0);
    // Clipping costs a state save; most texts fit.
    constexpr double kHolgura = 0.01;
    // The small slack keeps rounding-level overflow from triggering a clip.
    const bool recortar = f.Ancho() > r.ancho + kHolgura || f.Alto() > r.alto + kHolgura;
    if (recortar) {
        doc.Guardar();
        doc.Recortar(r);
    }
    // A clipped text is not added to the batch, so it is written between the save and the restore
    // that bound the clip.
    f.Mostrar(doc, r.x + dx, r.y + dy, color_, recortar ? nullptr : &lote);
    if (recortar) doc.Restaurar();
}

}  // namespace ovrin::render::detalle
