// Code 128 and GS1-128 with code sets B and C: digit runs of four or more go
// to set C, everything else printable stays in set B; set A is never used.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "barcode/TBarcodeUtil.h"
#include "barcode/internal/BufferCorto.h"
#include "barcode/internal/Code128.h"
#include "barcode/internal/Resultado.h"

namespace ovrin {

namespace {

using barras::kCode128Anchos;

constexpr int kCodeC = 99;
constexpr int kCodeB = 100;
constexpr int kFnc1 = 102;
constexpr int kStartB = 104;
constexpr int kStartC = 105;
constexpr int kStop = 106;
constexpr int kModulo = 103;
constexpr char kSeparadorGrupo = 29;

constexpr int kModulosSimbolo = 11;
constexpr int kModulosStop = 13;

constexpr bool AnchosValidos() {
    for (std::size_t v = 0; v < kCode128Anchos.size(); ++v) {
        int suma = 0;
        for (const char c : kCode128Anchos[v]) suma += c - '0';
        if (suma != (v == kStop ? kModulosStop : kModulosSimbolo)) return false;
    }
    return true;
}
static_assert(AnchosValidos(), "every symbol is 11 modules wide, the stop 13");

constexpr std::string_view kErrorCode128 = "CODE128 admite caracteres ASCII imprimibles.";
constexpr std::string_view kErrorEan128 = "EAN128 admite ASCII imprimible y separadores GS.";
constexpr std::string_view kErrorVacio = "Contenido de codigo de barras vacio.";

// The module string of every symbol value, built from its widths at compile
// time: 11 modules, 13 for the stop.
struct Modulos {
    std::array<char, kModulosStop> m{};
    std::size_t n = 0;
};
constexpr auto kModulos = [] {
    std::array<Modulos, kCode128Anchos.size()> t{};
    for (std::size_t v = 0; v < kCode128Anchos.size(); ++v)
        for (std::size_t i = 0; i < kCode128Anchos[v].size(); ++i)
            for (int k = 0; k < kCode128Anchos[v][i] - '0'; ++k) t[v].m[t[v].n++] = i % 2 == 0 ? '1' : '0';
    return t;
}();

bool EsGs1(const Valor& gs1) noexcept { return gs1.EsLogico() && gs1.ComoLogico(); }

bool EsDigito(char c) noexcept { return c >= '0' && c <= '9'; }

// At most one value per byte, one code set switch per two digits or per
// byte after a run, and start, FNC1, check and stop.
std::size_t ValoresMaximos(std::size_t bytes) noexcept { return 2 * bytes + 6; }

// Writes the symbol values of the content with start, check and stop to
// `valores` (room for ValoresMaximos) and returns their count; 0 when a byte
// cannot be encoded.
std::size_t ValoresCode128(const TBarcodeUtil& util, std::string_view t, bool gs1, std::uint8_t* valores) {
    const std::int64_t longitud = static_cast<std::int64_t>(t.size());
    std::size_t n = 0;
    auto poner = [&](int v) { valores[n++] = static_cast<std::uint8_t>(v); };
    bool enC = util.DigitRun(t, 1) >= 4;
    poner(enC ? kStartC : kStartB);
    if (gs1) poner(kFnc1);
    for (std::int64_t p = 1; p <= longitud;) {
        const auto b = static_cast<unsigned char>(t[static_cast<std::size_t>(p - 1)]);
        // Checked first, so a separator is accepted in either code set.
        if (b == kSeparadorGrupo && gs1) {
            poner(kFnc1);
            ++p;
            continue;
        }
        if (b < 32 || b > 126) return 0;
        if (enC) {
            // Two digits here: the rest of the run does not matter in set C.
            if (p < longitud && EsDigito(static_cast<char>(b)) && EsDigito(t[static_cast<std::size_t>(p)])) {
                poner(10 * (b - '0') + (t[static_cast<std::size_t>(p)] - '0'));
                p += 2;
            } else {
                // The same byte is looked at again in set B.
                poner(kCodeB);
                enC = false;
            }
        } else {
            const int racha = util.DigitRun(t, p);
            if (racha >= 4) {
                // An odd run leaves its first digit in set B.
                if (racha % 2 == 1) {
                    poner(b - 32);
                    ++p;
                }
                poner(kCodeC);
                enC = true;
            } else {
                poner(b - 32);
                ++p;
            }
        }
    }
    // Weights run 1, 2, ... modulo 103; the sum is reduced now and then so
    // that no content length can overflow it.
    std::uint64_t suma = valores[0];
    std::uint64_t peso = 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (++peso == kModulo) peso = 0;
        suma += valores[k] * peso;
        if ((k & 0xFFFF) == 0) suma %= kModulo;
    }
    // A start value alone (the empty text) is its own unreduced sum, as the
    // module string of "" has always shown.
    poner(static_cast<int>(n == 1 ? suma : suma % kModulo));
    poner(kStop);
    return n;
}

// The module string of the content into `bits` (room for 11 per value plus
// two), or 0 when a byte cannot be encoded.
std::size_t ModulosCode128(const TBarcodeUtil& util, std::string_view texto, bool gs1,
                           barras::BufferCorto<char, 1024>& bits) {
    barras::BufferCorto<std::uint8_t, 96> valores(ValoresMaximos(texto.size()));
    const std::size_t n = ValoresCode128(util, texto, gs1, valores.data());
    if (n == 0) return 0;
    char* p = bits.data();
    for (std::size_t k = 0; k < n; ++k) {
        const Modulos& m = kModulos[valores.data()[k]];
        std::memcpy(p, m.m.data(), m.n);
        p += m.n;
    }
    return static_cast<std::size_t>(p - bits.data());
}

std::size_t ModulosMaximos(std::size_t bytes) noexcept { return ValoresMaximos(bytes) * kModulosSimbolo + 2; }

}  // namespace

Valor barras::ResultadoCode128(const TBarcodeUtil& util, const Valor& texto, bool gs1) {
    const std::string_view t = texto.ComoTexto();
    if (t.empty()) return util.Error(kErrorVacio);
    barras::BufferCorto<char, 1024> bits(ModulosMaximos(t.size()));
    const std::size_t n = ModulosCode128(util, t, gs1, bits);
    if (n == 0) return util.Error(gs1 ? kErrorEan128 : kErrorCode128);
    return barras::ResultadoLineal(gs1 ? "EAN128" : "CODE128", texto, std::string_view(bits.data(), n), 10, 10);
}

Valor TBarcodeUtil::CrearCode128(std::string_view texto, const Valor& gs1) const {
    return barras::ResultadoCode128(*this, Valor::Texto(texto), EsGs1(gs1));
}

std::string TBarcodeUtil::Code128Bits(std::string_view texto, const Valor& gs1) const {
    barras::BufferCorto<char, 1024> bits(ModulosMaximos(texto.size()));
    return std::string(bits.data(), ModulosCode128(*this, texto, EsGs1(gs1), bits));
}

int TBarcodeUtil::DigitRun(std::string_view texto, std::int64_t posicion) const noexcept {
    if (posicion < 1) return 0;
    int cuenta = 0;
    for (auto i = static_cast<std::size_t>(posicion - 1); i < texto.size() && texto[i] >= '0' && texto[i] <= '9'; ++i)
        ++cuenta;
    return cuenta;
}

std::string TBarcodeUtil::PatternBits(std::string_view anchos) const {
    std::string bits;
    for (std::size_t i = 0; i < anchos.size(); ++i) {
        const char c = anchos[i];
        const int ancho = (c >= '0' && c <= '9') ? c - '0' : 0;
        bits.append(static_cast<std::size_t>(ancho), i % 2 == 0 ? '1' : '0');
    }
    return bits;
}

}  // namespace ovrin
