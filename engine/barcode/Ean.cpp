// EAN-13 and EAN-8: check digits and module strings.
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "barcode/TBarcodeUtil.h"
#include "barcode/internal/Resultado.h"

namespace ovrin {

namespace {

// ISO/IEC 15420 number sets A, B and C, seven modules per digit.
struct PatronesDigito {
    std::string_view a, b, c;
};
constexpr std::array<PatronesDigito, 10> kEanConjuntos{{
    // set A      set B      set C
    {"0001101", "0100111", "1110010"},  // 0
    {"0011001", "0110011", "1100110"},  // 1
    {"0010011", "0011011", "1101100"},  // 2
    {"0111101", "0100001", "1000010"},  // 3
    {"0100011", "0011101", "1011100"},  // 4
    {"0110001", "0111001", "1001110"},  // 5
    {"0101111", "0000101", "1010000"},  // 6
    {"0111011", "0010001", "1000100"},  // 7
    {"0110111", "0001001", "1001000"},  // 8
    {"0001011", "0010111", "1110100"},  // 9
}};

// ISO/IEC 15420 parity of the digits in positions 2 to 7 of an EAN-13, by the
// leading digit ("L" set A, "G" set B).
constexpr std::array<std::string_view, 10> kEan13Paridad{{
    // leading digit: parity of positions 2..7
    "LLLLLL",  // 0
    "LLGLGG",  // 1
    "LLGGLG",  // 2
    "LLGGGL",  // 3
    "LGLLGG",  // 4
    "LGGLLG",  // 5
    "LGGGLL",  // 6
    "LGLGLG",  // 7
    "LGLGGL",  // 8
    "LGGLGL",  // 9
}};

constexpr std::string_view kGuardaLateral = "101";
constexpr std::string_view kGuardaCentral = "01010";

constexpr std::size_t kEan13Modulos = 95;
constexpr std::size_t kEan8Modulos = 67;

int ValorDigito(char c) noexcept { return (c >= '0' && c <= '9') ? c - '0' : 0; }

// GS1 modulo 10 over the first `cuenta` characters; `pesoImpar` weighs the
// 1st, 3rd, ... character, the others weigh 4 - pesoImpar.
int DigitoControl(std::string_view digitos, std::size_t cuenta, int pesoImpar) noexcept {
    int suma = 0;
    for (std::size_t i = 0; i < cuenta && i < digitos.size(); ++i)
        suma += ValorDigito(digitos[i]) * (i % 2 == 0 ? pesoImpar : 4 - pesoImpar);
    return (10 - suma % 10) % 10;
}

// Appends module patterns to a buffer of the symbol's width.
struct Cinta {
    char* p;
    void operator()(std::string_view m) noexcept {
        std::memcpy(p, m.data(), m.size());
        p += m.size();
    }
};

// Module strings written into a buffer of the symbol's width: the digits
// must be exactly 13 (8) ASCII digits.
void Ean13Modulos(std::string_view digitos, char* bits) noexcept {
    Cinta poner{bits};
    poner(kGuardaLateral);
    // The leading digit is carried only by the parity of the left half.
    const std::string_view paridad = kEan13Paridad[static_cast<std::size_t>(ValorDigito(digitos[0]))];
    for (std::size_t i = 1; i <= 6; ++i) {
        const PatronesDigito& d = kEanConjuntos[static_cast<std::size_t>(ValorDigito(digitos[i]))];
        poner(paridad[i - 1] == 'L' ? d.a : d.b);
    }
    poner(kGuardaCentral);
    for (std::size_t i = 7; i <= 12; ++i) poner(kEanConjuntos[static_cast<std::size_t>(ValorDigito(digitos[i]))].c);
    poner(kGuardaLateral);
}

void Ean8Modulos(std::string_view digitos, char* bits) noexcept {
    Cinta poner{bits};
    poner(kGuardaLateral);
    for (std::size_t i = 0; i < 4; ++i) poner(kEanConjuntos[static_cast<std::size_t>(ValorDigito(digitos[i]))].a);
    poner(kGuardaCentral);
    for (std::size_t i = 4; i < 8; ++i) poner(kEanConjuntos[static_cast<std::size_t>(ValorDigito(digitos[i]))].c);
    poner(kGuardaLateral);
}

// The shared steps of CrearEAN13 / CrearEAN8: `base` digits get the check
// digit appended, `base + 1` digits have it verified.
struct ReglaEan {
    std::size_t base;
    std::string_view tipo;
    std::string_view errorLongitud;
    std::string_view errorControl;
    int margenIzquierdo;
    int margenDerecho;
    int pesoImpar;
    std::size_t modulos;
    void (*bits)(std::string_view, char*) noexcept;
};
constexpr ReglaEan kReglaEan13{12,
                               "EAN13",
                               "EAN-13 debe contener 12 o 13 digitos.",
                               "Digito de control EAN-13 no valido.",
                               11,
                               7,
                               1,
                               kEan13Modulos,
                               &Ean13Modulos};
constexpr ReglaEan kReglaEan8{7,
                              "EAN8",
                              "EAN-8 debe contener 7 u 8 digitos.",
                              "Digito de control EAN-8 no valido.",
                              7,
                              7,
                              3,
                              kEan8Modulos,
                              &Ean8Modulos};

Valor CrearEan(const TBarcodeUtil& util, const ReglaEan& regla, std::string_view texto) {
    const bool digitos = util.EsDigitos(texto);
    const bool conControl = digitos && texto.size() == regla.base + 1;
    if (!conControl && !(digitos && texto.size() == regla.base)) return util.Error(regla.errorLongitud);
    const int control = DigitoControl(texto, regla.base, regla.pesoImpar);
    if (conControl && ValorDigito(texto.back()) != control) return util.Error(regla.errorControl);

    std::array<char, 13> completo;
    std::memcpy(completo.data(), texto.data(), regla.base);
    completo[regla.base] = static_cast<char>('0' + control);
    const std::string_view numero(completo.data(), regla.base + 1);
    std::array<char, kEan13Modulos> bits;
    regla.bits(numero, bits.data());
    return barras::ResultadoLineal(regla.tipo, Valor::Texto(numero), std::string_view(bits.data(), regla.modulos),
                                   regla.margenIzquierdo, regla.margenDerecho);
}

}  // namespace

int TBarcodeUtil::DigitoControlEAN13(std::string_view digitos) const noexcept {
    return DigitoControl(digitos, 12, 1);
}

int TBarcodeUtil::DigitoControlEAN8(std::string_view digitos) const noexcept { return DigitoControl(digitos, 7, 3); }

Valor TBarcodeUtil::CrearEAN13(std::string_view texto) const { return CrearEan(*this, kReglaEan13, texto); }

Valor TBarcodeUtil::CrearEAN8(std::string_view texto) const { return CrearEan(*this, kReglaEan8, texto); }

std::string TBarcodeUtil::Ean13Bits(std::string_view digitos) const {
    if (digitos.size() != 13 || !EsDigitos(digitos)) return {};
    std::string bits(kEan13Modulos, '0');
    Ean13Modulos(digitos, bits.data());
    return bits;
}

std::string TBarcodeUtil::Ean8Bits(std::string_view digitos) const {
    if (digitos.size() != 8 || !EsDigitos(digitos)) return {};
    std::string bits(kEan8Modulos, '0');
    Ean8Modulos(digitos, bits.data());
    return bits;
}

}  // namespace ovrin
