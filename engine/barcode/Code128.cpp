// Code 128 and GS1-128 with code sets B and C: digit runs of four or more go
// to set C, everything else printable stays in set B; set A is never used.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "barcode/TBarcodeUtil.h"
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

bool EsGs1(const Valor& gs1) noexcept { return gs1.EsLogico() && gs1.ComoLogico(); }

// Appends the symbol values of the content with start, check and stop to
// `valores`; false when a byte cannot be encoded.
bool ValoresCode128(const TBarcodeUtil& util, std::string_view t, bool gs1, std::vector<int>& valores) {
    const std::int64_t longitud = static_cast<std::int64_t>(t.size());
    bool enC = util.DigitRun(t, 1) >= 4;
    valores.push_back(enC ? kStartC : kStartB);
    if (gs1) valores.push_back(kFnc1);
    for (std::int64_t p = 1; p <= longitud;) {
        const auto b = static_cast<unsigned char>(t[static_cast<std::size_t>(p - 1)]);
        // Checked first, so a separator is accepted in either code set.
        if (b == kSeparadorGrupo && gs1) {
            valores.push_back(kFnc1);
            ++p;
            continue;
        }
        if (b < 32 || b > 126) return false;
        if (enC) {
            if (util.DigitRun(t, p) >= 2) {
                valores.push_back(10 * (b - '0') + (t[static_cast<std::size_t>(p)] - '0'));
                p += 2;
            } else {
                // The same byte is looked at again in set B.
                valores.push_back(kCodeB);
                enC = false;
            }
        } else {
            const int racha = util.DigitRun(t, p);
            if (racha >= 4) {
                // An odd run leaves its first digit in set B.
                if (racha % 2 == 1) {
                    valores.push_back(b - 32);
                    ++p;
                }
                valores.push_back(kCodeC);
                enC = true;
            } else {
                valores.push_back(b - 32);
                ++p;
            }
        }
    }
    // Reduced as it goes, so that no content length can overflow the sum.
    std::uint64_t suma = static_cast<std::uint64_t>(valores[0]);
    for (std::size_t k = 1; k < valores.size(); ++k)
        suma = (suma + static_cast<std::uint64_t>(valores[k]) * (k % kModulo)) % kModulo;
    valores.push_back(static_cast<int>(suma));
    valores.push_back(kStop);
    return true;
}

}  // namespace

Valor TBarcodeUtil::CrearCode128(std::string_view texto, const Valor& gs1) const {
    const bool esGs1 = EsGs1(gs1);
    if (texto.empty()) return Error(kErrorVacio);
    std::string bits = Code128Bits(texto, gs1);
    if (bits.empty()) return Error(esGs1 ? kErrorEan128 : kErrorCode128);
    return barras::ResultadoLineal(esGs1 ? "EAN128" : "CODE128", texto, bits, 10, 10);
}

std::string TBarcodeUtil::Code128Bits(std::string_view texto, const Valor& gs1) const {
    std::vector<int> valores;
    valores.reserve(texto.size() + 4);
    if (!ValoresCode128(*this, texto, EsGs1(gs1), valores)) return {};
    std::string bits;
    bits.reserve(valores.size() * kModulosSimbolo + 2);
    for (const int v : valores) bits += PatternBits(kCode128Anchos[static_cast<std::size_t>(v)]);
    return bits;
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
