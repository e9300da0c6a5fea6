/*
 * Turns shaped text into glyph ids with positions and the source bytes each glyph stands for,
 * ready to be drawn into a PDF. TextoCompuesto gets its runs either from a pango layout or from
 * FormadorDirecto, which shapes single lines with harfbuzz directly. FormadorDirecto is used only
 * when a sample shaped both ways comes out the same size. LoteGlifos gathers glyphs from many
 * texts by font and colour and hands each group to the document in one call. Every run and batch
 * style holds its own reference to its cairo font and releases it when destroyed.
 */
#include "internal/Glifos.h"

#include <algorithm>
#include <cmath>

namespace ovrin::render::detalle {

TextoCompuesto::TextoCompuesto(PangoLayout* layout) {
    PangoRectangle logico;
    pango_layout_get_extents(layout, nullptr, &logico);
    // Logical extents are in pango units, so they are divided by PANGO_SCALE, as glyph positions
    // are.
    ancho_ = static_cast<double>(logico.width) / PANGO_SCALE;
    alto_ = static_cast<double>(logico.height) / PANGO_SCALE;
    Tomar(layout);
}

TextoCompuesto::TextoCompuesto(cairo_scaled_font_t* fuente, std::vector<GlifoPdf> glifos, std::string texto,
                               double ancho, double alto)
    : ancho_(ancho), alto_(alto) {
    // Takes its own reference, so the caller keeps ownership of the font it passed.
    tramos_.push_back({cairo_scaled_font_reference(fuente), std::move(glifos), std::move(texto)});
}

TextoCompuesto::~TextoCompuesto() { Soltar(); }

// Releases each run's font and empties the list, so a second call releases nothing twice.
void TextoCompuesto::Soltar() noexcept {
    for (Tramo& t : tramos_)
        if (t.fuente) cairo_scaled_font_destroy(t.fuente);
    tramos_.clear();
}

void TextoCompuesto::Tomar(PangoLayout* l) {
    const char* texto = pango_layout_get_text(l);
    PangoLayoutIter* it = pango_layout_get_iter(l);
    do {
        PangoGlyphItem* run = pango_layout_iter_get_run_readonly(it);
        if (!run) continue;  // the end of a line
        PangoFont* fuente = run->item->analysis.font;
        cairo_scaled_font_t* f = fuente ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(fuente)) : nullptr;
        if (!f) continue;  // no font to draw it with
        PangoRectangle logico;
        pango_layout_iter_get_run_extents(it, nullptr, &logico);
        const int base = pango_layout_iter_get_baseline(it);
        Tramo t;
        t.fuente = cairo_scaled_font_reference(f);
        // Glyph text offsets set below count from the start of this run's slice, not of the whole
        // layout text.
        t.texto.assign(texto + run->item->offset, static_cast<std::size_t>(run->item->length));
        const PangoGlyphString* g = run->glyphs;
        // Empty glyphs (line ends) are not drawn; cual[i] is the drawn
        // glyph that pango's glyph i became, or -1.
        std::vector<int> cual(static_cast<std::size_t>(g->num_glyphs), -1);
        // x starts at the run's left edge and advances by every glyph's width, empty ones
        // included; y is the line's baseline plus each glyph's own offset.
        int x = logico.x;
        for (int i = 0; i < g->num_glyphs; ++i) {
            const PangoGlyphInfo& gi = g->glyphs[i];
            if (gi.glyph != PANGO_GLYPH_EMPTY) {
                cual[static_cast<std::size_t>(i)] = static_cast<int>(t.glifos.size());
                // A character the font lacks: pango would draw a box with its
                // code; the font's own missing glyph stands in.
                const std::uint32_t id = (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) ? 0 : gi.glyph;
                t.glifos.push_back({id, 0, 0, static_cast<double>(x + gi.geometry.x_offset) / PANGO_SCALE,
                                    static_cast<double>(base + gi.geometry.y_offset) / PANGO_SCALE});
            }
            x += gi.geometry.width;
        }
        // Each cluster's text goes with its first drawn glyph, which a PDF
        // keeps for copying and searching. Right-to-left clusters run from
        // the end of the glyph string.
        PangoGlyphItemIter gr;
        for (gboolean hay = pango_glyph_item_iter_init_start(&gr, run, texto); hay;
             hay = pango_glyph_item_iter_next_cluster(&gr)) {
            // Right to left, the cluster covers glyphs end_glyph+1 up to start_glyph, so both
            // cases become the forward range [desde, hasta).
            const bool adelante = gr.start_glyph <= gr.end_glyph;
            const int desde = adelante ? gr.start_glyph : gr.end_glyph + 1;
            const int hasta = adelante ? gr.end_glyph : gr.start_glyph + 1;
            // Scanning upward, the lowest-numbered drawn glyph of the cluster gets the text; the
            // others keep offset and length 0.
            for (int i = std::max(desde, 0); i < std::min(hasta, g->num_glyphs); ++i)
                if (const int k = cual[static_cast<std::size_t>(i)]; k >= 0) {
                    t.glifos[static_cast<std::size_t>(k)].desde = static_cast<std::uint32_t>(gr.start_index - run->item->offset);
                    t.glifos[static_cast<std::size_t>(k)].bytes = static_cast<std::uint32_t>(gr.end_index - gr.start_index);
                    break;
                }
        }
        tramos_.push_back(std::move(t));
    } while (pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
}

void TextoCompuesto::Mostrar(DocumentoPdf& doc, double x, double y, const Color& color, LoteGlifos* lote) const {
    LoteGlifos ahora;
    LoteGlifos& l = lote ? *lote : ahora;
    for (const Tramo& t : tramos_) l.Agregar(t.fuente, color, t.glifos.data(), t.glifos.size(), x, y, t.texto);
    // Without a batch, a local one is filled and sent at once, so even a single text goes out
    // grouped by font and colour.
    if (!lote) ahora.Vaciar(doc);
}

LoteGlifos::~LoteGlifos() {
    for (Estilo& e : estilos_) cairo_scaled_font_destroy(e.fuente);
}

void LoteGlifos::Agregar(cairo_scaled_font_t* fuente, const Color& color, const GlifoPdf* glifos, std::size_t n,
                         double x, double y, std::string_view texto) {
    Estilo* e = nullptr;
    for (Estilo& c : estilos_)
        if (c.fuente == fuente && c.color == color) e = &c;
    if (!e) {
        e = &estilos_.emplace_back();
        e->fuente = cairo_scaled_font_reference(fuente);
        e->color = color;
    }
    // A style keeps all of its glyphs' text in one string, so offsets shift by its length so far:
    // byte 3 of a text added after 12 bytes becomes 15.
    const auto base = static_cast<std::uint32_t>(e->texto.size());
    const std::size_t antes = e->glifos.size();
    e->glifos.resize(antes + n);
    GlifoPdf* d = e->glifos.data() + antes;
    for (std::size_t i = 0; i < n; ++i) {
        const GlifoPdf& g = glifos[i];
        d[i] = {g.id, g.desde + base, g.bytes, g.x + x, g.y + y};
    }
    e->texto.append(texto);
}

void LoteGlifos::Vaciar(DocumentoPdf& doc) {
    for (Estilo& e : estilos_) {
        if (e.glifos.empty()) continue;
        // Handed over whole rather than copied; the next page's buffers are
        // made as large at once.
        const std::size_t glifos = e.glifos.size(), texto = e.texto.size();
        doc.Glifos(e.fuente, e.color, std::move(e.glifos), std::move(e.texto));
        // The moved-from vectors are reset before reserving; the style and its font reference stay
        // for the next page.
        e.glifos = {};
        e.texto = {};
        e.glifos.reserve(glifos);
        e.texto.reserve(texto);
    }
}

namespace {

// Characters below the Hebrew block: Latin, Greek, Cyrillic and their
// marks, all left to right and shaped alike by pango and plain harfbuzz.
constexpr hb_codepoint_t kFinSencillo = 0x0590;

}  // namespace

FormadorDirecto::FormadorDirecto(PangoContext* contexto, const PangoFontDescription* fuente)
    : fuente_(pango_context_load_font(contexto, fuente)) {
    // A missing font, harfbuzz font or cairo font leaves activo_ false, so Formar refuses every
    // text.
    if (!fuente_) return;
    hb_ = pango_font_get_hb_font(fuente_.get());
    cairo_ = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(fuente_.get()));
    if (!hb_ || !cairo_) return;
    hb_font_extents_t ext;
    hb_font_get_h_extents(hb_, &ext);
    ascenso_ = static_cast<double>(ext.ascender) / PANGO_SCALE;
    // The descender is negative, so alto_ is the full line height.
    alto_ = static_cast<double>(ext.ascender - ext.descender) / PANGO_SCALE;
    buffer_ = hb_buffer_create();
    // The sample's extents and glyphs must be pango's own.
    const std::string muestra = "Año 2024: 1.316,61 «Zoë» AVAToWa fi";
    // Formar refuses while activo_ is false, so it is set first to let the sample through, then
    // set to the check's outcome.
    activo_ = true;
    std::optional<TextoCompuesto> directo;
    RefG<PangoLayout> l(pango_layout_new(contexto));
    pango_layout_set_font_description(l.get(), fuente);
    pango_layout_set_text(l.get(), muestra.data(), static_cast<int>(muestra.size()));
    const TextoCompuesto porPango(l.get());
    // The direct path stays on only if the sample shapes and its width and height match pango's
    // within a thousandth.
    activo_ = Formar(muestra, directo) && std::abs(directo->Ancho() - porPango.Ancho()) < 0.001 &&
              std::abs(directo->Alto() - porPango.Alto()) < 0.001;
}

FormadorDirecto::~FormadorDirecto() {
    if (buffer_) hb_buffer_destroy(buffer_);
}

bool FormadorDirecto::Formar(std::string_view texto, std::optional<TextoCompuesto>& destino) const {
    // Returning false leaves destino untouched.
    if (!activo_ || texto.empty() || texto.find('\n') != std::string_view::npos) return false;
    hb_buffer_clear_contents(buffer_);
    hb_buffer_add_utf8(buffer_, texto.data(), static_cast<int>(texto.size()), 0, static_cast<int>(texto.size()));
    unsigned int n = hb_buffer_get_length(buffer_);
    const hb_glyph_info_t* cps = hb_buffer_get_glyph_infos(buffer_, nullptr);
    // Before shaping, each entry's codepoint is still the character, so any at or past
    // kFinSencillo sends the text to pango.
    for (unsigned int i = 0; i < n; ++i)
        if (cps[i].codepoint >= kFinSencillo) return false;
    hb_buffer_guess_segment_properties(buffer_);
    hb_buffer_set_flags(buffer_, static_cast<hb_buffer_flags_t>(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT));
    // After shaping, codepoint holds glyph ids and cluster holds byte offsets into texto.
    hb_shape(hb_, buffer_, nullptr, 0);
    n = hb_buffer_get_length(buffer_);
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, nullptr);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, nullptr);
    std::vector<GlifoPdf> glifos;
    glifos.reserve(n);
    hb_position_t x = 0;
    for (unsigned int i = 0; i < n; ++i) {
        // Glyph 0 is the font's missing glyph: pango would fall back.
        if (info[i].codepoint == 0) return false;
        glifos.push_back({info[i].codepoint, 0, 0, static_cast<double>(x + pos[i].x_offset) / PANGO_SCALE,
                          ascenso_ - static_cast<double>(pos[i].y_offset) / PANGO_SCALE});
        x += pos[i].x_advance;
    }
    // With left-to-right text only, clusters rise along the buffer and the first must be byte 0,
    // or leading bytes would belong to no glyph.
    if (n == 0 || info[0].cluster != 0) return false;
    // Glyphs of one cluster share the index of its first byte; the first of
    // them carries the cluster's text, which runs to the next cluster's.
    for (unsigned int i = 0; i < n;) {
        unsigned int j = i + 1;
        while (j < n && info[j].cluster == info[i].cluster) ++j;
        // A cluster's text runs to the next cluster's first byte or to the end: "fi" shaped as one
        // ligature gives cluster 0 with 2 bytes.
        const unsigned int fin = j < n ? info[j].cluster : static_cast<unsigned int>(texto.size());
        if (fin <= info[i].cluster) return false;
        glifos[i].desde = info[i].cluster;
        glifos[i].bytes = fin - info[i].cluster;
        i = j;
    }
    // Width is the sum of advances; height is the font's line height, not the ink of the text.
    destino.emplace(cairo_, std::move(glifos), std::string(texto), static_cast<double>(x) / PANGO_SCALE, alto_);
    return true;
}

}  // namespace ovrin::render::detalle
