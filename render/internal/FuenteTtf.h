// An sfnt font file (TrueType or OpenType, alone or in a collection) read
// for embedding: its metrics, and a subset that keeps the outlines of the
// glyphs a document uses and empties the others, glyph numbers unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovrin::render::detalle {

class FuenteTtf {
public:
    // The face number `indice` of `datos` (0 unless a collection). nullopt,
    // with `motivo` set, for data that is not a well-formed sfnt face or
    // lacks the tables an embedded font needs (head, hhea, hmtx, maxp, and
    // glyf + loca or CFF).
    static std::optional<FuenteTtf> Leer(std::string datos, unsigned indice, std::string& motivo);

    // TrueType outlines (glyf); false for CFF ones.
    bool TrueType() const noexcept { return trueType_; }
    std::uint16_t NumeroGlifos() const noexcept { return glifos_; }
    std::uint16_t UnidadesEm() const noexcept { return unidadesEm_; }

    // A TrueType file with the outlines of the glyphs whose `usados` entry
    // is non-zero, of glyph 0, and of the parts of composite glyphs among
    // them; every other glyph is empty. Hinting tables and metrics are kept,
    // the character map is dropped (text selects glyphs by number).
    // Only for TrueType(). Empty when the glyph data is malformed.
    std::string Subconjunto(const std::vector<std::uint8_t>& usados) const;

    // The face alone as a file of its own (a face of a collection taken
    // out), every table kept.
    std::string Entera() const;

private:
    struct Tabla {
        std::uint32_t etiqueta = 0;
        std::uint32_t desde = 0, largo = 0;
    };
    std::string datos_;
    std::vector<Tabla> tablas_;
    bool trueType_ = false;
    std::uint16_t glifos_ = 0, unidadesEm_ = 0;
    bool locaLarga_ = false;

    std::string_view Tabla_(std::uint32_t etiqueta) const;
    bool Ubicacion(std::uint32_t glifo, std::uint32_t& desde, std::uint32_t& hasta) const;
};

// Builds an sfnt file from its tables (tag, data), computing the directory,
// the table checksums and head's checksum adjustment.
std::string Ensamblar(std::vector<std::pair<std::uint32_t, std::string>> tablas, std::uint32_t version);

// A table's tag as the directory stores it; `t` holds four characters.
constexpr std::uint32_t Etiqueta(std::string_view t) {
    std::uint32_t e = 0;
    for (std::size_t i = 0; i < 4; ++i) e = e << 8 | (i < t.size() ? static_cast<unsigned char>(t[i]) : 0x20u);
    return e;
}

}  // namespace ovrin::render::detalle
