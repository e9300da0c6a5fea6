#include "internal/Glifos.h"

#include <cmath>

namespace ovrin::render::detalle {

TextoCompuesto::TextoCompuesto(RefG<PangoLayout> layout) {
    PangoRectangle logico;
    pango_layout_get_extents(layout.get(), nullptr, &logico);
    ancho_ = static_cast<double>(logico.width) / PANGO_SCALE;
    alto_ = static_cast<double>(logico.height) / PANGO_SCALE;
    if (!Tomar(layout.get())) {
        Soltar();
        layout_ = std::move(layout);
    }
}

TextoCompuesto::TextoCompuesto(cairo_scaled_font_t* fuente, std::vector<cairo_glyph_t> glifos, std::string texto,
                               std::vector<cairo_text_cluster_t> grupos, double ancho, double alto)
    : ancho_(ancho), alto_(alto) {
    tramos_.push_back({cairo_scaled_font_reference(fuente), std::move(glifos), std::move(texto), std::move(grupos)});
}

TextoCompuesto::~TextoCompuesto() { Soltar(); }

void TextoCompuesto::Soltar() noexcept {
    for (Tramo& t : tramos_)
        if (t.fuente) cairo_scaled_font_destroy(t.fuente);
    tramos_.clear();
}

bool TextoCompuesto::Tomar(PangoLayout* l) {
    const char* texto = pango_layout_get_text(l);
    PangoLayoutIter* it = pango_layout_get_iter(l);
    bool bien = true;
    do {
        PangoGlyphItem* run = pango_layout_iter_get_run_readonly(it);
        if (!run) continue;  // the end of a line
        if (run->item->analysis.level % 2 != 0) {
            bien = false;
            break;
        }
        PangoRectangle logico;
        pango_layout_iter_get_run_extents(it, nullptr, &logico);
        const int base = pango_layout_iter_get_baseline(it);
        Tramo t;
        cairo_scaled_font_t* f = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
        if (!f) {
            bien = false;
            break;
        }
        t.fuente = cairo_scaled_font_reference(f);
        const PangoGlyphString* g = run->glyphs;
        int x = logico.x;
        // Empty glyphs (line ends) take no place in cairo's list; hasta[i]
        // counts the drawn glyphs before glyph i, for the clusters.
        std::vector<int> hasta(static_cast<std::size_t>(g->num_glyphs) + 1, 0);
        for (int i = 0; i < g->num_glyphs; ++i) {
            const PangoGlyphInfo& gi = g->glyphs[i];
            // A glyph the font lacks is drawn by pango as a hex box.
            if (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) bien = false;
            hasta[static_cast<std::size_t>(i) + 1] = hasta[static_cast<std::size_t>(i)] + (gi.glyph != PANGO_GLYPH_EMPTY);
            if (gi.glyph != PANGO_GLYPH_EMPTY)
                t.glifos.push_back({gi.glyph, static_cast<double>(x + gi.geometry.x_offset) / PANGO_SCALE,
                                    static_cast<double>(base + gi.geometry.y_offset) / PANGO_SCALE});
            x += gi.geometry.width;
        }
        t.texto.assign(texto + run->item->offset, static_cast<std::size_t>(run->item->length));
        // Clusters tie glyphs to their text, which a PDF keeps for copying
        // and searching.
        PangoGlyphItemIter gr;
        for (gboolean hay = pango_glyph_item_iter_init_start(&gr, run, texto); hay;
             hay = pango_glyph_item_iter_next_cluster(&gr))
            t.grupos.push_back({gr.end_index - gr.start_index,
                                hasta[static_cast<std::size_t>(gr.end_glyph)] - hasta[static_cast<std::size_t>(gr.start_glyph)]});
        // cairo puts itself in an error state for good over clusters that do
        // not add up; such a run goes through pango instead.
        std::size_t bytes = 0, glifos = 0;
        for (const auto& c : t.grupos) {
            bytes += static_cast<std::size_t>(c.num_bytes);
            glifos += static_cast<std::size_t>(c.num_glyphs);
        }
        if (bytes != t.texto.size() || glifos != t.glifos.size()) bien = false;
        tramos_.push_back(std::move(t));
    } while (bien && pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
    return bien;
}

void TextoCompuesto::Mostrar(cairo_t* cr, double x, double y, const Color& color, LoteGlifos* lote) const {
    if (layout_) {
        cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout_.get());
        return;
    }
    LoteGlifos ahora;
    LoteGlifos& l = lote ? *lote : ahora;
    for (const Tramo& t : tramos_)
        l.Agregar(t.fuente, color, t.glifos.data(), t.glifos.size(), x, y, t.texto, t.grupos.data(), t.grupos.size());
    if (!lote) ahora.Vaciar(cr);
}

LoteGlifos::~LoteGlifos() {
    for (Estilo& e : estilos_) cairo_scaled_font_destroy(e.fuente);
}

void LoteGlifos::Agregar(cairo_scaled_font_t* fuente, const Color& color, const cairo_glyph_t* glifos, std::size_t n,
                         double x, double y, std::string_view texto, const cairo_text_cluster_t* grupos,
                         std::size_t nGrupos) {
    Estilo* e = nullptr;
    for (Estilo& c : estilos_)
        if (c.fuente == fuente && c.color == color) e = &c;
    if (!e) {
        e = &estilos_.emplace_back();
        e->fuente = cairo_scaled_font_reference(fuente);
        e->color = color;
    }
    for (std::size_t i = 0; i < n; ++i) e->glifos.push_back({glifos[i].index, glifos[i].x + x, glifos[i].y + y});
    e->texto.append(texto);
    e->grupos.insert(e->grupos.end(), grupos, grupos + nGrupos);
}

void LoteGlifos::Vaciar(cairo_t* cr) {
    for (Estilo& e : estilos_) {
        if (e.glifos.empty() && e.texto.empty()) continue;
        cairo_set_source_rgba(cr, e.color.r, e.color.g, e.color.b, e.color.a);
        cairo_set_scaled_font(cr, e.fuente);
        cairo_show_text_glyphs(cr, e.texto.data(), static_cast<int>(e.texto.size()), e.glifos.data(),
                               static_cast<int>(e.glifos.size()), e.grupos.data(), static_cast<int>(e.grupos.size()),
                               static_cast<cairo_text_cluster_flags_t>(0));
        e.glifos.clear();
        e.texto.clear();
        e.grupos.clear();
    }
}

namespace {

// Characters below the Hebrew block: Latin, Greek, Cyrillic and their
// marks, all left to right and shaped alike by pango and plain harfbuzz.
constexpr hb_codepoint_t kFinSencillo = 0x0590;

}  // namespace

FormadorDirecto::FormadorDirecto(PangoContext* contexto, const PangoFontDescription* fuente)
    : fuente_(pango_context_load_font(contexto, fuente)) {
    if (!fuente_) return;
    hb_ = pango_font_get_hb_font(fuente_.get());
    cairo_ = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(fuente_.get()));
    if (!hb_ || !cairo_) return;
    hb_font_extents_t ext;
    hb_font_get_h_extents(hb_, &ext);
    ascenso_ = static_cast<double>(ext.ascender) / PANGO_SCALE;
    alto_ = static_cast<double>(ext.ascender - ext.descender) / PANGO_SCALE;
    buffer_ = hb_buffer_create();
    // The sample's extents and glyphs must be pango's own.
    const std::string muestra = "Año 2024: 1.316,61 «Zoë» AVAToWa fi";
    activo_ = true;
    std::optional<TextoCompuesto> directo;
    RefG<PangoLayout> l(pango_layout_new(contexto));
    pango_layout_set_font_description(l.get(), fuente);
    pango_layout_set_text(l.get(), muestra.data(), static_cast<int>(muestra.size()));
    const TextoCompuesto porPango(std::move(l));
    activo_ = Formar(muestra, directo) && std::abs(directo->Ancho() - porPango.Ancho()) < 0.001 &&
              std::abs(directo->Alto() - porPango.Alto()) < 0.001;
}

FormadorDirecto::~FormadorDirecto() {
    if (buffer_) hb_buffer_destroy(buffer_);
}

bool FormadorDirecto::Formar(std::string_view texto, std::optional<TextoCompuesto>& destino) const {
    if (!activo_ || texto.empty() || texto.find('\n') != std::string_view::npos) return false;
    hb_buffer_clear_contents(buffer_);
    hb_buffer_add_utf8(buffer_, texto.data(), static_cast<int>(texto.size()), 0, static_cast<int>(texto.size()));
    unsigned int n = hb_buffer_get_length(buffer_);
    const hb_glyph_info_t* cps = hb_buffer_get_glyph_infos(buffer_, nullptr);
    for (unsigned int i = 0; i < n; ++i)
        if (cps[i].codepoint >= kFinSencillo) return false;
    hb_buffer_guess_segment_properties(buffer_);
    hb_buffer_set_flags(buffer_, static_cast<hb_buffer_flags_t>(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT));
    hb_shape(hb_, buffer_, nullptr, 0);
    n = hb_buffer_get_length(buffer_);
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, nullptr);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, nullptr);
    std::vector<cairo_glyph_t> glifos;
    std::vector<cairo_text_cluster_t> grupos;
    glifos.reserve(n);
    hb_position_t x = 0;
    for (unsigned int i = 0; i < n; ++i) {
        // Glyph 0 is the font's missing glyph: pango would fall back.
        if (info[i].codepoint == 0) return false;
        glifos.push_back({info[i].codepoint, static_cast<double>(x + pos[i].x_offset) / PANGO_SCALE,
                          ascenso_ - static_cast<double>(pos[i].y_offset) / PANGO_SCALE});
        x += pos[i].x_advance;
        // Glyphs of one cluster share the index of its first byte.
        if (i == 0 || info[i].cluster != info[i - 1].cluster) grupos.push_back({0, 1});
        else ++grupos.back().num_glyphs;
    }
    if (n == 0 || info[0].cluster != 0) return false;
    // A cluster's bytes run to the next cluster's first.
    for (std::size_t g = 0, i = 0; g < grupos.size(); ++g) {
        const unsigned int inicio = info[i].cluster;
        i += static_cast<std::size_t>(grupos[g].num_glyphs);
        const unsigned int fin = i < n ? info[i].cluster : static_cast<unsigned int>(texto.size());
        if (fin <= inicio) return false;
        grupos[g].num_bytes = static_cast<int>(fin - inicio);
    }
    destino.emplace(cairo_, std::move(glifos), std::string(texto), std::move(grupos), static_cast<double>(x) / PANGO_SCALE,
                    alto_);
    return true;
}

}  // namespace ovrin::render::detalle
