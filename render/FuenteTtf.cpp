/*
 * Reads a TrueType or OpenType file, or one face of a collection, into a list of table locations
 * over the raw bytes. It writes the font back out either whole or cut down to a set of glyphs.
 * Leer checks the directory and the fixed-size tables the later steps read, so Ubicacion and
 * Subconjunto can index loca and glyf without further size checks. Subconjunto gathers the
 * requested glyphs plus every composite part they use, then rebuilds glyf and a long-format loca.
 * It passes these, with copies of other tables, to Ensamblar, which lays out a new directory with
 * padding and checksums.
 */
#include "internal/FuenteTtf.h"

#include <algorithm>

namespace ovrin::render::detalle {

namespace {

// Composite glyph component flags (TrueType glyf table).
constexpr std::uint16_t kPalabras = 0x0001;      // ARG_1_AND_2_ARE_WORDS
constexpr std::uint16_t kEscala = 0x0008;        // WE_HAVE_A_SCALE
constexpr std::uint16_t kMasPartes = 0x0020;     // MORE_COMPONENTS
constexpr std::uint16_t kEscalaXY = 0x0040;      // WE_HAVE_AN_X_AND_Y_SCALE
constexpr std::uint16_t kMatriz = 0x0080;        // WE_HAVE_A_TWO_BY_TWO

// Byte offsets inside the tables this file touches.
constexpr std::size_t kHeadAjuste = 8;           // checkSumAdjustment
constexpr std::size_t kHeadUnidadesEm = 18;
constexpr std::size_t kHeadFormatoLoca = 50;     // indexToLocFormat
constexpr std::size_t kHheaMetricas = 34;        // numberOfHMetrics
constexpr std::size_t kMaxpGlifos = 4;
constexpr std::size_t kPostCabecera = 32;        // a version 3 post table is its header alone
// The 32-bit word sum of the whole file that the head checksum adjustment is set to reach.
constexpr std::uint32_t kSumaObjetivo = 0xB1B0AFBA;

// Big-endian read; an offset that does not fit yields 0 instead of reading past the view, so a
// truncated header reads as zeros and fails the checks that follow.
std::uint16_t U16(std::string_view d, std::size_t i) {
    if (i + 2 > d.size()) return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(d[i]) << 8 | static_cast<unsigned char>(d[i + 1]));
}

std::uint32_t U32(std::string_view d, std::size_t i) {
    if (i + 4 > d.size()) return 0;
    return static_cast<std::uint32_t>(U16(d, i)) << 16 | U16(d, i + 2);
}

// The caller must pass an offset with two bytes in range; nothing here grows the string.
void Poner16(std::string& d, std::size_t i, std::uint16_t v) {
    d[i] = static_cast<char>(v >> 8);
    d[i + 1] = static_cast<char>(v & 0xFF);
}

void Poner32(std::string& d, std::size_t i, std::uint32_t v) {
    Poner16(d, i, static_cast<std::uint16_t>(v >> 16));
    Poner16(d, i + 2, static_cast<std::uint16_t>(v & 0xFFFF));
}

void Anadir16(std::string& d, std::uint16_t v) {
    d += static_cast<char>(v >> 8);
    d += static_cast<char>(v & 0xFF);
}

void Anadir32(std::string& d, std::uint32_t v) {
    Anadir16(d, static_cast<std::uint16_t>(v >> 16));
    Anadir16(d, static_cast<std::uint16_t>(v & 0xFFFF));
}

// The sum of big-endian 32-bit words, the last one padded with zeros.
std::uint32_t Suma(std::string_view d) {
    std::uint32_t s = 0;
    std::size_t i = 0;
    for (; i + 4 <= d.size(); i += 4) s += U32(d, i);
    // A trailing partial word is summed as if zero-padded: bytes 01 02 03 04 05 give 0x01020304 +
    // 0x05000000. The sum wraps modulo 2^32.
    if (i < d.size()) {
        char resto[4] = {0, 0, 0, 0};
        std::copy(d.begin() + static_cast<std::ptrdiff_t>(i), d.end(), resto);
        s += U32(std::string_view(resto, 4), 0);
    }
    return s;
}

}  // namespace

// Keeps the bytes it is given; indice picks the face of a collection and is ignored for a single
// font. On failure motivo gets a reason and nothing is returned.
std::optional<FuenteTtf> FuenteTtf::Leer(std::string datos, unsigned indice, std::string& motivo) {
    FuenteTtf f;
    f.datos_ = std::move(datos);
    const std::string_view d = f.datos_;
    std::size_t directorio = 0;
    // A collection header holds its face count at byte 8 and one directory offset per face from
    // byte 12, so face 2 reads its offset at 12 + 8 = 20.
    if (U32(d, 0) == Etiqueta("ttcf")) {
        if (indice >= U32(d, 8)) {
            motivo = "the collection has no face " + std::to_string(indice);
            return std::nullopt;
        }
        directorio = U32(d, 12 + 4 * static_cast<std::size_t>(indice));
    }
    const std::uint32_t version = U32(d, directorio);
    // 0x00010000 and 'true' mark glyf outlines, 'OTTO' marks CFF outlines.
    if (version != 0x00010000 && version != Etiqueta("true") && version != Etiqueta("OTTO")) {
        motivo = "not a TrueType or OpenType font";
        return std::nullopt;
    }
    const std::size_t n = U16(d, directorio + 4);
    // Each table record is 16 bytes after a 12-byte header: tag, checksum, offset, length. The
    // stored checksum is not read.
    if (directorio + 12 + 16 * n > d.size()) {
        motivo = "the table directory runs past the end of the file";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = directorio + 12 + 16 * i;
        Tabla t{U32(d, r), U32(d, r + 8), U32(d, r + 12)};
        // Summed in 64 bits so that a large offset plus a length cannot wrap round and pass.
        if (static_cast<std::uint64_t>(t.desde) + t.largo > d.size()) {
            motivo = "a table runs past the end of the file";
            return std::nullopt;
        }
        f.tablas_.push_back(t);
    }
    const std::string_view head = f.Tabla_(Etiqueta("head")), hhea = f.Tabla_(Etiqueta("hhea"));
    const std::string_view maxp = f.Tabla_(Etiqueta("maxp")), hmtx = f.Tabla_(Etiqueta("hmtx"));
    f.trueType_ = !f.Tabla_(Etiqueta("glyf")).empty() && !f.Tabla_(Etiqueta("loca")).empty();
    const bool cff = !f.Tabla_(Etiqueta("CFF ")).empty();
    // These minimum sizes cover every fixed offset read below, since a short view would quietly
    // read as 0.
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || hmtx.empty() || (!f.trueType_ && !cff)) {
        motivo = "the font lacks tables an embedded font needs";
        return std::nullopt;
    }
    f.unidadesEm_ = U16(head, kHeadUnidadesEm);
    f.locaLarga_ = U16(head, kHeadFormatoLoca) != 0;
    f.glifos_ = U16(maxp, kMaxpGlifos);
    if (f.unidadesEm_ == 0 || U16(hhea, kHheaMetricas) == 0 || hmtx.size() < 4) {
        motivo = "the font's metrics are malformed";
        return std::nullopt;
    }
    if (f.trueType_) {
        const std::size_t entradas = static_cast<std::size_t>(f.glifos_) + 1;
        // loca has one entry per glyph plus a closing one, 2 bytes each in short format and 4 in
        // long: 100 glyphs need 202 or 404 bytes.
        if (f.Tabla_(Etiqueta("loca")).size() < entradas * (f.locaLarga_ ? 4 : 2)) {
            motivo = "the glyph locations table is too short";
            return std::nullopt;
        }
    }
    return f;
}

// Linear search in which the first record with the tag wins; an absent tag gives an empty view,
// which callers treat as missing.
std::string_view FuenteTtf::Tabla_(std::uint32_t etiqueta) const {
    for (const Tabla& t : tablas_)
        if (t.etiqueta == etiqueta) return std::string_view(datos_).substr(t.desde, t.largo);
    return {};
}

bool FuenteTtf::Ubicacion(std::uint32_t glifo, std::uint32_t& desde, std::uint32_t& hasta) const {
    const std::string_view loca = Tabla_(Etiqueta("loca"));
    if (locaLarga_) {
        desde = U32(loca, 4 * glifo);
        hasta = U32(loca, 4 * glifo + 4);
    } else {
        // The short format stores half the byte offset, so an entry of 0x40 means byte 128.
        desde = 2u * U16(loca, 2 * glifo);
        hasta = 2u * U16(loca, 2 * glifo + 2);
    }
    // The glyph occupies [desde, hasta); equal offsets mean a glyph with no outline.
    return desde <= hasta && hasta <= Tabla_(Etiqueta("glyf")).size();
}

std::string FuenteTtf::Subconjunto(const std::vector<std::uint8_t>& usados) const {
    if (!trueType_) return {};
    const std::string_view glyf = Tabla_(Etiqueta("glyf"));
    std::vector<std::uint8_t> guardar(glifos_, 0);
    // Glyph 0, the missing glyph, is always kept; flags past the font's glyph count are ignored.
    std::vector<std::uint32_t> pendientes = {0};
    for (std::size_t g = 1; g < std::min<std::size_t>(usados.size(), glifos_); ++g)
        if (usados[g]) pendientes.push_back(static_cast<std::uint32_t>(g));
    // The closure under composite parts; a work list, as parts may nest.
    while (!pendientes.empty()) {
        const std::uint32_t g = pendientes.back();
        pendientes.pop_back();
        // Repeats and out-of-range indices, including component references to glyphs the font
        // lacks, stop here.
        if (g >= glifos_ || guardar[g]) continue;
        guardar[g] = 1;
        std::uint32_t desde, hasta;
        if (!Ubicacion(g, desde, hasta)) return {};
        const std::string_view datos = glyf.substr(desde, hasta - desde);
        // Under 10 bytes is an empty glyph; a non-negative contour count marks a simple glyph with
        // no parts.
        if (datos.size() < 10 || static_cast<std::int16_t>(U16(datos, 0)) >= 0) continue;
        for (std::size_t i = 10;;) {
            if (i + 4 > datos.size()) return {};
            const std::uint16_t banderas = U16(datos, i);
            pendientes.push_back(U16(datos, i + 2));
            // A record is flags and glyph index (4 bytes), two arguments as words or bytes, then
            // an optional transform: words plus a single scale take 4 + 4 + 2 = 10 bytes.
            i += 4 + ((banderas & kPalabras) ? 4 : 2);
            if (banderas & kEscala) i += 2;
            else if (banderas & kEscalaXY) i += 4;
            else if (banderas & kMatriz) i += 8;
            if (!(banderas & kMasPartes)) break;
        }
    }
    std::string nuevoGlyf, nuevaLoca;
    nuevaLoca.reserve(4 * (static_cast<std::size_t>(glifos_) + 1));
    // Every glyph keeps its slot, and dropped ones get zero length, so glyph numbers in the subset
    // match the full font.
    for (std::uint32_t g = 0; g < glifos_; ++g) {
        Anadir32(nuevaLoca, static_cast<std::uint32_t>(nuevoGlyf.size()));
        if (!guardar[g]) continue;
        std::uint32_t desde, hasta;
        if (!Ubicacion(g, desde, hasta)) return {};
        nuevoGlyf.append(glyf.substr(desde, hasta - desde));
        // Pads each glyph to 4 bytes, keeping every loca offset aligned.
        nuevoGlyf.append((4 - nuevoGlyf.size() % 4) % 4, '\0');
    }
    Anadir32(nuevaLoca, static_cast<std::uint32_t>(nuevoGlyf.size()));

    std::vector<std::pair<std::uint32_t, std::string>> tablas;
    std::string head(Tabla_(Etiqueta("head")));
    // The new loca is always long format, so head must say so.
    Poner16(head, kHeadFormatoLoca, 1);
    tablas.emplace_back(Etiqueta("head"), std::move(head));
    tablas.emplace_back(Etiqueta("glyf"), std::move(nuevoGlyf));
    tablas.emplace_back(Etiqueta("loca"), std::move(nuevaLoca));
    // Copied unchanged where present; hmtx and maxp still count every glyph, which matches loca's
    // slot count.
    for (const char* t : {"hhea", "hmtx", "maxp", "cvt ", "fpgm", "prep", "OS/2", "name"}) {
        const std::uint32_t e = Etiqueta(t);
        if (const std::string_view v = Tabla_(e); !v.empty()) tablas.emplace_back(e, std::string(v));
    }
    // Glyph names would only weigh: version 3 says there are none.
    if (const std::string_view post = Tabla_(Etiqueta("post")); post.size() >= kPostCabecera) {
        // Only the fixed header is kept, with the version word rewritten, so the name data after
        // it is not copied.
        std::string p(post.substr(0, kPostCabecera));
        Poner32(p, 0, 0x00030000);
        tablas.emplace_back(Etiqueta("post"), std::move(p));
    }
    return Ensamblar(std::move(tablas), 0x00010000);
}

std::string FuenteTtf::Entera() const {
    std::vector<std::pair<std::uint32_t, std::string>> tablas;
    // Rebuilds the file from the tables as read, dropping a collection's other faces; the version
    // word follows the outline kind.
    for (const Tabla& t : tablas_) tablas.emplace_back(t.etiqueta, std::string(Tabla_(t.etiqueta)));
    return Ensamblar(std::move(tablas), trueType_ ? 0x00010000 : Etiqueta("OTTO"));
}

std::string Ensamblar(std::vector<std::pair<std::uint32_t, std::string>> tablas, std::uint32_t version) {
    // The directory must list tables in ascending tag order, so they are sorted before offsets are
    // assigned.
    std::sort(tablas.begin(), tablas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto n = static_cast<std::uint16_t>(tablas.size());
    std::uint16_t potencia = 1, exponente = 0;
    // potencia ends as the largest power of two not above n and exponente as its log2: for 11
    // tables, 8 and 3, giving a search range of 128 and a range shift of 176 - 128 = 48.
    while (potencia * 2 <= n) {
        potencia = static_cast<std::uint16_t>(potencia * 2);
        ++exponente;
    }
    std::string f;
    Anadir32(f, version);
    Anadir16(f, n);
    Anadir16(f, static_cast<std::uint16_t>(potencia * 16));
    Anadir16(f, exponente);
    Anadir16(f, static_cast<std::uint16_t>(n * 16 - potencia * 16));
    // Table data starts after the header and records, and each table starts on a 4-byte boundary:
    // a 54-byte head takes 56.
    std::size_t desde = 12 + 16 * static_cast<std::size_t>(n);
    std::size_t head = 0;
    for (auto& [etiqueta, datos] : tablas) {
        // The adjustment is summed as zero and set once the file is whole.
        if (etiqueta == Etiqueta("head") && datos.size() >= kHeadAjuste + 4) Poner32(datos, kHeadAjuste, 0);
        Anadir32(f, etiqueta);
        Anadir32(f, Suma(datos));
        Anadir32(f, static_cast<std::uint32_t>(desde));
        Anadir32(f, static_cast<std::uint32_t>(datos.size()));
        if (etiqueta == Etiqueta("head")) head = desde;
        desde += (datos.size() + 3) / 4 * 4;
    }
    f.reserve(desde);
    for (const auto& t : tablas) {
        f += t.second;
        f.append((4 - t.second.size() % 4) % 4, '\0');
    }
    // With the adjustment summed as zero, setting it to target minus the file's sum makes the
    // whole file sum to the target. head stays 0 only without a head table, as no table can start
    // at offset 0.
    if (head != 0) Poner32(f, head + kHeadAjuste, kSumaObjetivo - Suma(f));
    return f;
}

}  // namespace ovrin::render::detalle
