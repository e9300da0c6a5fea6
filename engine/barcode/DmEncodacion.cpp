// Data Matrix encodation for the general form: ASCII, C40, Text, X12,
// EDIFACT and Base 256 mixed so that the codeword count is least.
//
// A shortest-path search over (input position, mode, place in the mode's
// current group): C40, Text and X12 pack three values into two codewords and
// may only unlatch on a group boundary; EDIFACT packs four values into three
// codewords and unlatches with a value of its own; Base 256 carries a length.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "barcode/internal/BufferCorto.h"
#include "barcode/internal/DataMatrix.h"

namespace ovrin::barras {

namespace {

// ISO/IEC 16022 codewords that switch encodation.
constexpr std::uint8_t kLatchC40 = 230;
constexpr std::uint8_t kLatchBase256 = 231;
constexpr std::uint8_t kFnc1 = 232;
constexpr std::uint8_t kDesplazamientoSuperior = 235;
constexpr std::uint8_t kLatchX12 = 238;
constexpr std::uint8_t kLatchTexto = 239;
constexpr std::uint8_t kLatchEdifact = 240;
constexpr std::uint8_t kUnlatch = 254;
constexpr int kUnlatchEdifact = 31;
constexpr char kSeparador = 29;

// States: ASCII; C40, Text and X12 with 0..2 values in the open group;
// EDIFACT with 0..3; Base 256.
enum Estado : std::uint8_t { kAscii = 0, kC40 = 1, kTexto = 4, kX12 = 7, kEdifact = 10, kBase256 = 14, kEstados = 15 };
constexpr int kBase(int estado) noexcept {
    return estado >= kBase256 ? kBase256 : estado >= kEdifact ? kEdifact : estado >= kX12 ? kX12 : estado >= kTexto ? kTexto : estado >= kC40 ? kC40 : kAscii;
}

constexpr bool EsDigito(unsigned char c) noexcept { return c >= '0' && c <= '9'; }

// C40 (texto false) or Text values of one byte, at most four; returns the
// count, 0 when the byte has none (FNC1 outside GS1 data is a plain byte).
constexpr int ValoresC40(unsigned char c, bool texto, bool gs1, std::array<std::uint8_t, 4>& v) noexcept {
    int n = 0;
    if (gs1 && c == kSeparador) {
        v[0] = 1;
        v[1] = 27;  // FNC1 in the shift 2 set
        return 2;
    }
    if (c >= 128) {
        v[static_cast<std::size_t>(n++)] = 1;
        v[static_cast<std::size_t>(n++)] = 30;  // upper shift
        c = static_cast<unsigned char>(c - 128);
    }
    auto poner = [&](int a, int b) {
        if (a >= 0) v[static_cast<std::size_t>(n++)] = static_cast<std::uint8_t>(a);
        v[static_cast<std::size_t>(n++)] = static_cast<std::uint8_t>(b);
    };
    if (c == ' ') poner(-1, 3);
    else if (EsDigito(c)) poner(-1, c - '0' + 4);
    else if (!texto && c >= 'A' && c <= 'Z') poner(-1, c - 'A' + 14);
    else if (texto && c >= 'a' && c <= 'z') poner(-1, c - 'a' + 14);
    else if (c < 32) poner(0, c);
    else if (c <= 47) poner(1, c - 33);
    else if (c <= 64) poner(1, c - 58 + 15);
    else if (c <= 95 && (c < 'A' || c > 'Z')) poner(1, c - 91 + 22);
    else if (!texto) poner(2, c - 96);  // lower case and 96..127 in the shift 3 set
    else if (c == 96) poner(2, 0);
    else if (c >= 'A' && c <= 'Z') poner(2, c - 'A' + 1);
    else poner(2, c - 123 + 27);
    return n;
}

constexpr int ValorX12(unsigned char c) noexcept {
    if (c == 13) return 0;
    if (c == '*') return 1;
    if (c == '>') return 2;
    if (c == ' ') return 3;
    if (EsDigito(c)) return c - '0' + 4;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 14;
    return -1;
}

constexpr int ValorEdifact(unsigned char c) noexcept { return c >= 32 && c <= 94 ? (c & 0x3F) : -1; }

// Codewords that the values at places p .. p + k - 1 of three-value groups
// open: two for each group they start.
constexpr int CosteTriple(int p, int k) noexcept {
    int grupos = 0;
    for (int q = p; q < p + k; ++q) grupos += q % 3 == 0;
    return 2 * grupos;
}
// By value count k (0..4) and place p: the place after the values and
// their cost.
struct PasoTriple {
    std::uint8_t lugar, coste;
};
constexpr auto kPasoTriple = [] {
    std::array<std::array<PasoTriple, 3>, 5> t{};
    for (int k = 0; k <= 4; ++k)
        for (int p = 0; p < 3; ++p)
            t[static_cast<std::size_t>(k)][static_cast<std::size_t>(p)] = {static_cast<std::uint8_t>((p + k) % 3),
                                                                          static_cast<std::uint8_t>(CosteTriple(p, k))};
    return t;
}();

// What the search needs of each byte outside GS1 separators: how many C40
// and Text values it takes, and whether X12 and EDIFACT can carry it.
struct ClaseByte {
    std::uint8_t c40, texto;
    bool x12, edifact;
};
constexpr auto kClases = [] {
    std::array<ClaseByte, 256> t{};
    for (int c = 0; c < 256; ++c) {
        std::array<std::uint8_t, 4> v{};
        const auto b = static_cast<unsigned char>(c);
        t[static_cast<std::size_t>(c)] = {static_cast<std::uint8_t>(ValoresC40(b, false, false, v)),
                                          static_cast<std::uint8_t>(ValoresC40(b, true, false, v)), ValorX12(b) >= 0,
                                          ValorEdifact(b) >= 0};
    }
    return t;
}();
// EDIFACT: the first three values of a group take a codeword each (6, 12,
// 18 bits), the fourth fits in the third.
constexpr int CosteEdifact(int p) noexcept { return p % 4 == 3 ? 0 : 1; }

constexpr int kInfinito = std::numeric_limits<int>::max() / 2;

// The search's states at one input position: the least codeword count of
// each (kInfinito when none reaches it), how it was reached, and the bytes
// in the open Base 256 field. Plain data, filled once per encoding.
struct Posiciones {
    std::array<int, kEstados> coste;
    std::array<std::uint8_t, kEstados> origen;  // state before | input bytes taken << 4
    std::int16_t cuenta256;

    int& Coste(int estado) noexcept { return coste[static_cast<std::size_t>(estado)]; }
    std::uint8_t& OrigenDe(int estado) noexcept { return origen[static_cast<std::size_t>(estado)]; }
};
constexpr std::uint8_t Origen(int previo, int consumidos) noexcept {
    return static_cast<std::uint8_t>(previo | consumidos << 4);
}
constexpr int Previo(std::uint8_t origen) noexcept { return origen & 15; }
constexpr int Consumidos(std::uint8_t origen) noexcept { return origen >> 4; }

// Packs values into codewords as the chosen path goes.
struct Escritor {
    std::uint8_t* salida;
    int n = 0;
    std::array<std::uint8_t, 4> grupo{};
    int enGrupo = 0;
    int inicio256 = 0;

    void Poner(std::uint8_t v) noexcept { salida[n++] = v; }
    void Triple(std::uint8_t v) noexcept {
        grupo[static_cast<std::size_t>(enGrupo++)] = v;
        if (enGrupo == 3) {
            const unsigned x = 1600u * grupo[0] + 40u * grupo[1] + grupo[2] + 1u;
            Poner(static_cast<std::uint8_t>(x >> 8));
            Poner(static_cast<std::uint8_t>(x & 0xFF));
            enGrupo = 0;
        }
    }
    void Edifact(int v, bool cerrar) noexcept {
        grupo[static_cast<std::size_t>(enGrupo++)] = static_cast<std::uint8_t>(v);
        if (enGrupo == 4 || cerrar) {
            const unsigned x = (unsigned{grupo[0]} << 18) | (unsigned{grupo[1]} << 12) | (unsigned{grupo[2]} << 6) | grupo[3];
            const int bytes = enGrupo == 4 ? 3 : enGrupo;
            for (int b = 0; b < bytes; ++b) Poner(static_cast<std::uint8_t>(x >> (16 - 8 * b)));
            grupo.fill(0);
            enGrupo = 0;
        }
    }
    // The length of the Base 256 field that started at inicio256, and the
    // 255-state randomising of its codewords.
    void CerrarBase256() noexcept {
        const int k = n - inicio256;
        const int cabecera = k > 249 ? 2 : 1;
        std::memmove(salida + inicio256 + cabecera, salida + inicio256, static_cast<std::size_t>(k));
        if (k > 249) {
            salida[inicio256] = static_cast<std::uint8_t>(k / 250 + 249);
            salida[inicio256 + 1] = static_cast<std::uint8_t>(k % 250);
        } else {
            salida[inicio256] = static_cast<std::uint8_t>(k);
        }
        n += cabecera;
        for (int i = inicio256; i < n; ++i) {
            const int posicion = i + 1;
            const int r = (149 * posicion) % 255 + 1;
            const int x = salida[i] + r;
            salida[i] = static_cast<std::uint8_t>(x <= 255 ? x : x - 256);
        }
    }
};

// The search with the ASCII states alone, for contents where no other mode
// can take part in the answer (see DmEncodarEn): the same relaxations of
// those states in the same order, so digit runs pair up as in the full
// search. Every step writes one codeword, so they are written from the end.
int EncodarAscii(std::string_view bytes, bool gs1, std::uint8_t* salida) {
    const int n = static_cast<int>(bytes.size());
    BufferCorto<int, 256> almacenCoste(static_cast<std::size_t>(n) + 1);
    BufferCorto<std::uint8_t, 256> almacenPaso(static_cast<std::size_t>(n) + 1);
    int* coste = almacenCoste.data();
    std::uint8_t* paso = almacenPaso.data();
    std::fill(coste, coste + n + 1, kInfinito);
    coste[0] = 0;
    for (int i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        if (i + 1 < n && EsDigito(b) && EsDigito(static_cast<unsigned char>(bytes[static_cast<std::size_t>(i) + 1])) &&
            coste[i] + 1 < coste[i + 2]) {
            coste[i + 2] = coste[i] + 1;
            paso[i + 2] = 2;
        }
        if (coste[i] + 1 < coste[i + 1]) {
            coste[i + 1] = coste[i] + 1;
            paso[i + 1] = 1;
        }
    }
    const int total = coste[n] + (gs1 ? 1 : 0);
    if (gs1) salida[0] = kFnc1;
    for (int i = n, k = total; i > 0; i -= paso[i]) {
        const auto b = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i - paso[i])]);
        if (paso[i] == 2) {
            const int segunda = bytes[static_cast<std::size_t>(i - 1)] - '0';
            salida[--k] = static_cast<std::uint8_t>(130 + 10 * (b - '0') + segunda);
        } else {
            salida[--k] = gs1 && b == kSeparador ? kFnc1 : static_cast<std::uint8_t>(b + 1);
        }
    }
    return total;
}

constexpr Posiciones kNadie = [] {
    Posiciones p{};
    p.coste.fill(kInfinito);
    return p;
}();

// Steps 1 and 2 of the search over pasos[0..n], filled with kNadie and
// ASCII at 0 reached. A state nobody reaches costs kInfinito or more, so a
// step from it never improves a reachable one and no test of reachability is
// needed; such costs grow by at most four a byte, which kSaturar = false
// leaves unchecked and kSaturar = true holds at kInfinito. kGs1 reads byte
// 29 as FNC1; without it the test leaves the loop.
template <bool kSaturar, bool kGs1>
void Buscar(std::string_view bytes, Posiciones* pasos) noexcept {
    const int n = static_cast<int>(bytes.size());
    auto relajar = [](Posiciones& d, int estado, int coste, std::uint8_t origen) {
        if (coste < d.Coste(estado)) {
            d.Coste(estado) = coste;
            d.OrigenDe(estado) = origen;
        }
    };
    // The states of C40, Text, X12, EDIFACT and Base 256 at i + 1 are
    // reached from one state each at i (a value count moves every place to
    // another), and nothing has reached them yet: their one source sets
    // them.
    auto poner = [](Posiciones& d, int estado, int origenCoste, int coste, int previo) {
        const int c = origenCoste + coste;
        d.Coste(estado) = kSaturar ? std::min(c, kInfinito) : c;
        d.OrigenDe(estado) = Origen(previo, 1);
    };

    for (int i = 0; i <= n; ++i) {
        Posiciones& aqui = pasos[i];
        // 1. Unlatches to ASCII at this position, then latches from it (ASCII
        //    reaches every position, one byte at a time).
        for (int e : {kC40 + 0, kTexto + 0, kX12 + 0}) relajar(aqui, kAscii, aqui.Coste(e) + 1, Origen(e, 0));
        for (int p = 0; p < 4; ++p)
            relajar(aqui, kAscii, aqui.Coste(kEdifact + p) + CosteEdifact(p), Origen(kEdifact + p, 0));
        relajar(aqui, kAscii, aqui.Coste(kBase256), Origen(kBase256, 0));
        if (i == n) break;
        const int c = aqui.Coste(kAscii);
        for (int e : {kC40 + 0, kTexto + 0, kX12 + 0, kEdifact + 0}) relajar(aqui, e, c + 1, Origen(kAscii, 0));
        if (c + 2 < aqui.Coste(kBase256)) {
            relajar(aqui, kBase256, c + 2, Origen(kAscii, 0));
            aqui.cuenta256 = 0;
        }

        // 2. The byte at i (two digits in ASCII) in each state.
        const auto b = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        const bool fnc1 = kGs1 && b == kSeparador;
        Posiciones& siguiente = pasos[i + 1];
        if (i + 1 < n && EsDigito(b) && EsDigito(static_cast<unsigned char>(bytes[static_cast<std::size_t>(i) + 1])))
            relajar(pasos[i + 2], kAscii, c + 1, Origen(kAscii, 2));
        relajar(siguiente, kAscii, c + (b >= 128 && !fnc1 ? 2 : 1), Origen(kAscii, 1));
        const ClaseByte& clase = kClases[b];
        auto triples = [&](int base, int k) {
            const auto& paso = kPasoTriple[static_cast<std::size_t>(k)];
            for (int p = 0; p < 3; ++p) {
                const PasoTriple& t = paso[static_cast<std::size_t>(p)];
                poner(siguiente, base + t.lugar, aqui.Coste(base + p), t.coste, base + p);
            }
        };
        // A GS1 separator is FNC1 in the shift 2 set: two values.
        triples(kC40, fnc1 ? 2 : clase.c40);
        triples(kTexto, fnc1 ? 2 : clase.texto);
        if (!fnc1 && clase.x12) triples(kX12, 1);
        if (!fnc1 && clase.edifact)
            for (int p = 0; p < 4; ++p)
                poner(siguiente, kEdifact + (p + 1) % 4, aqui.Coste(kEdifact + p), CosteEdifact(p), kEdifact + p);
        if (!fnc1) {
            const int cuenta = aqui.cuenta256 + 1;
            poner(siguiente, kBase256, aqui.Coste(kBase256), 1 + (cuenta == 250 ? 1 : 0), kBase256);
            siguiente.cuenta256 = static_cast<std::int16_t>(cuenta);
        }
    }
}

// Contents up to this length cannot carry an unreached state's cost out of
// an int.
constexpr int kSinDesborde = (std::numeric_limits<int>::max() - kInfinito) / 8;

}  // namespace

int DmEncodarEn(std::string_view bytes, bool gs1, int& unlatchOpcional, std::uint8_t* salida, bool completa) {
    const int n = static_cast<int>(bytes.size());

    // Where ASCII takes at most one codeword a byte, another mode must beat
    // it by more than its latch and unlatch: C40, Text and X12 take
    // 2 + 2 * ceil(k / 3) codewords or more for k bytes, EDIFACT
    // 1 + k - floor(k / 4) and one more to unlatch unless k % 4 == 3, Base
    // 256 2 + k. None is below k for k <= 8, and ties keep ASCII. Runs of
    // digits take half a codeword a byte in ASCII, which no mode comes near.
    // So contents of up to 8 bytes below 128, and contents of digits only,
    // are encoded in ASCII whatever the full search would weigh.
    if (!completa) {
        const bool corto = n <= 8 && std::none_of(bytes.begin(), bytes.end(),
                                                  [](char c) { return static_cast<unsigned char>(c) >= 128; });
        if (corto || std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return EsDigito(static_cast<unsigned char>(c)); })) {
            unlatchOpcional = -1;
            return EncodarAscii(bytes, gs1, salida);
        }
    }
    // Contents of up to 160 bytes need no heap (about 13 KB of stack).
    BufferCorto<Posiciones, 161> almacen(static_cast<std::size_t>(n) + 1);
    Posiciones* pasos = almacen.data();
    std::fill(pasos, pasos + n + 1, kNadie);
    pasos[0].coste[kAscii] = 0;

    if (n <= kSinDesborde)
        gs1 ? Buscar<false, true>(bytes, pasos) : Buscar<false, false>(bytes, pasos);
    else
        gs1 ? Buscar<true, true>(bytes, pasos) : Buscar<true, false>(bytes, pasos);

    // 3. The cheapest way to end: ASCII, Base 256, a closed or padded C40 or
    //    Text group, a closed X12 group (these unlatch unless the symbol
    //    ends with them), or EDIFACT after its unlatch.
    const auto& fin = pasos[n].coste;
    int mejor = kAscii;
    int mejorCoste = fin[kAscii];
    for (int e : {kC40 + 0, kC40 + 2, kTexto + 0, kTexto + 2, kX12 + 0})
        if (fin[static_cast<std::size_t>(e)] + 1 < mejorCoste) {
            mejor = e;
            mejorCoste = fin[static_cast<std::size_t>(e)] + 1;
        }
    if (fin[kBase256] < mejorCoste) {
        mejor = kBase256;
        mejorCoste = fin[kBase256];
    }

    // 4. The path back, then forward writing codewords.
    struct Accion {
        std::uint8_t estado, previo, consumidos;
        int posicion;
    };
    // Every step consumes input or changes mode; at most an unlatch and a
    // latch come between two bytes, a latch before the first and an unlatch
    // after the last.
    BufferCorto<Accion, 3 * 160 + 4> almacenCamino(3 * static_cast<std::size_t>(n) + 4);
    Accion* camino = almacenCamino.data();
    int pasosCamino = 0;
    for (int i = n, e = mejor; i > 0 || e != kAscii;) {
        const std::uint8_t origen = pasos[i].origen[static_cast<std::size_t>(e)];
        const int consumidos = Consumidos(origen);
        camino[pasosCamino++] = {static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(Previo(origen)),
                                 static_cast<std::uint8_t>(consumidos), i - consumidos};
        i -= consumidos;
        e = Previo(origen);
    }

    Escritor w{salida};
    if (gs1) w.Poner(kFnc1);
    int ultimoUnlatch = 0;
    for (const Accion* it = camino + pasosCamino - 1; it >= camino; --it) {
        const int e = it->estado;
        const int previo = it->previo;
        if (it->consumidos == 0) {
            if (e == kAscii) {
                // Leaving a mode.
                if (kBase(previo) == kEdifact) w.Edifact(kUnlatchEdifact, true);
                else if (previo == kBase256) w.CerrarBase256();
                else {
                    ultimoUnlatch = w.n;
                    w.Poner(kUnlatch);
                }
            } else {
                const int base = kBase(e);
                w.Poner(base == kC40 ? kLatchC40 : base == kTexto ? kLatchTexto : base == kX12 ? kLatchX12
                        : base == kEdifact ? kLatchEdifact : kLatchBase256);
                w.enGrupo = 0;
                w.grupo.fill(0);
                if (base == kBase256) w.inicio256 = w.n;
            }
            continue;
        }
        const auto b = static_cast<unsigned char>(bytes[static_cast<std::size_t>(it->posicion)]);
        switch (kBase(e)) {
            case kAscii:
                if (it->consumidos == 2)
                    w.Poner(static_cast<std::uint8_t>(130 + 10 * (b - '0') +
                                                      (bytes[static_cast<std::size_t>(it->posicion) + 1] - '0')));
                else if (gs1 && b == kSeparador) w.Poner(kFnc1);
                else if (b >= 128) {
                    w.Poner(kDesplazamientoSuperior);
                    w.Poner(static_cast<std::uint8_t>(b - 127));
                } else w.Poner(static_cast<std::uint8_t>(b + 1));
                break;
            case kC40:
            case kTexto: {
                std::array<std::uint8_t, 4> v{};
                const int k = ValoresC40(b, kBase(e) == kTexto, gs1, v);
                for (int j = 0; j < k; ++j) w.Triple(v[static_cast<std::size_t>(j)]);
                break;
            }
            case kX12: w.Triple(static_cast<std::uint8_t>(ValorX12(b))); break;
            case kEdifact: w.Edifact(ValorEdifact(b), false); break;
            default: w.Poner(b); break;
        }
    }
    // A symbol that ends right after a closed C40, Text or X12 group, or one
    // ASCII codeword after it, needs no unlatch there.
    unlatchOpcional = -1;
    if (kBase(mejor) == kC40 || kBase(mejor) == kTexto || kBase(mejor) == kX12) {
        if (w.enGrupo == 2) w.Triple(0);  // a Shift 1 pads the last group
        unlatchOpcional = w.n;
        w.Poner(kUnlatch);
    } else if (mejor == kBase256) {
        w.CerrarBase256();
    } else if (pasosCamino >= 2 && camino[0].consumidos > 0 && camino[1].consumidos == 0 &&
               camino[1].estado == kAscii && ultimoUnlatch + 2 == w.n && salida[ultimoUnlatch] == kUnlatch) {
        const int previo = kBase(camino[1].previo);
        if (previo == kC40 || previo == kTexto || previo == kX12) unlatchOpcional = ultimoUnlatch;
    }
    return w.n;
}

std::vector<std::uint8_t> DmEncodar(std::string_view bytes, bool gs1, int& unlatchOpcional, bool completa) {
    std::vector<std::uint8_t> salida(DmPalabrasEncodadasMaximas(bytes.size()));
    salida.resize(static_cast<std::size_t>(DmEncodarEn(bytes, gs1, unlatchOpcional, salida.data(), completa)));
    return salida;
}

}  // namespace ovrin::barras
