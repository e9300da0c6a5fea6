// Error values: how a failed evaluation answers. A failure is not raised; it
// is a text "[...]" of one of the kinds below, built and recognised only
// here, so that the texts stay the same wherever they are made or read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ovrin::errores {

enum class Tipo : std::uint8_t {
    ExpresionNoValida,      // a formula whose parts cannot be evaluated (no subject)
    OperandoNoValido,       // a piece that is no operand, or nested too deep: the piece
    FuncionNoValida,        // a library function refused its arguments: its display name
    FuncionNoImplementada,  // no function of that name: the name as written
    IIfNoValida,            // IF/IIF/COND without three arguments or with a failed condition: the formula
    VariableNoEncontrada,   // a name the variables do not hold: the name
    ColorNoSoportado,       // a QZ.COLOR name the colour table lacks: the name
    ReferenciaCircular,     // a user variable met again inside its own formula: the name
    LimiteExcedido,         // past an evaluation budget: what was passed
};

// The text of a kind: prefijo + subject + sufijo, byte for byte; a kind
// without a subject is its prefijo alone.
struct Forma {
    std::string_view prefijo;
    std::string_view sufijo;
    bool conSujeto;
};

// Rows in the order of Tipo.
inline constexpr std::array<Forma, 9> kFormas{{
    {"[Expresion no valida]", "", false},
    {"[Expresion no valida: ", "]", true},
    {"[Funcion ", " no valida]", true},
    {"[Funcion no implementada: ", "]", true},
    {"[Formula IIf no valida: ", "]", true},
    {"[Variable no encontrada: ", "]", true},
    {"[Constante QZ.Color no soportada: ", "]", true},
    {"[Referencia circular: ", "]", true},
    {"[Limite de evaluacion excedido: ", "]", true},
}};

constexpr const Forma& FormaDe(Tipo t) noexcept { return kFormas[static_cast<std::size_t>(t)]; }

// The error value of a kind about `sujeto` (ignored by kinds without one).
inline std::string Texto(Tipo t, std::string_view sujeto = {}) {
    const Forma& f = FormaDe(t);
    if (!f.conSujeto) return std::string(f.prefijo);
    std::string r;
    r.reserve(f.prefijo.size() + sujeto.size() + f.sufijo.size());
    r.append(f.prefijo).append(sujeto).append(f.sufijo);
    return r;
}

// Whether `texto` is an error value of that kind (any subject).
constexpr bool Es(Tipo t, std::string_view texto) noexcept {
    const Forma& f = FormaDe(t);
    if (!f.conSujeto) return texto == f.prefijo;
    return texto.size() >= f.prefijo.size() + f.sufijo.size() && texto.starts_with(f.prefijo) &&
           texto.ends_with(f.sufijo);
}

// The subject of an error value of that kind; empty when it is none.
constexpr std::string_view Sujeto(Tipo t, std::string_view texto) noexcept {
    if (!Es(t, texto)) return {};
    const Forma& f = FormaDe(t);
    return texto.substr(f.prefijo.size(), texto.size() - f.prefijo.size() - f.sufijo.size());
}

// --- One builder and one predicate per kind ------------------------------------------
inline std::string ExpresionNoValida() { return Texto(Tipo::ExpresionNoValida); }
inline std::string OperandoNoValido(std::string_view pieza) { return Texto(Tipo::OperandoNoValido, pieza); }
inline std::string FuncionNoValida(std::string_view nombre) { return Texto(Tipo::FuncionNoValida, nombre); }
inline std::string FuncionNoImplementada(std::string_view nombre) {
    return Texto(Tipo::FuncionNoImplementada, nombre);
}
inline std::string IIfNoValida(std::string_view formula) { return Texto(Tipo::IIfNoValida, formula); }
inline std::string VariableNoEncontrada(std::string_view nombre) {
    return Texto(Tipo::VariableNoEncontrada, nombre);
}
inline std::string ColorNoSoportado(std::string_view nombre) { return Texto(Tipo::ColorNoSoportado, nombre); }
inline std::string ReferenciaCircular(std::string_view nombre) { return Texto(Tipo::ReferenciaCircular, nombre); }
inline std::string LimiteExcedido(std::string_view que) { return Texto(Tipo::LimiteExcedido, que); }

constexpr bool EsExpresionNoValida(std::string_view t) noexcept { return Es(Tipo::ExpresionNoValida, t); }
constexpr bool EsOperandoNoValido(std::string_view t) noexcept { return Es(Tipo::OperandoNoValido, t); }
constexpr bool EsFuncionNoValida(std::string_view t) noexcept { return Es(Tipo::FuncionNoValida, t); }
constexpr bool EsFuncionNoImplementada(std::string_view t) noexcept { return Es(Tipo::FuncionNoImplementada, t); }
constexpr bool EsIIfNoValida(std::string_view t) noexcept { return Es(Tipo::IIfNoValida, t); }
constexpr bool EsVariableNoEncontrada(std::string_view t) noexcept { return Es(Tipo::VariableNoEncontrada, t); }
constexpr bool EsColorNoSoportado(std::string_view t) noexcept { return Es(Tipo::ColorNoSoportado, t); }
constexpr bool EsReferenciaCircular(std::string_view t) noexcept { return Es(Tipo::ReferenciaCircular, t); }
constexpr bool EsLimiteExcedido(std::string_view t) noexcept { return Es(Tipo::LimiteExcedido, t); }

// --- Looser tests, each for one purpose -----------------------------------------------

// A library result the evaluator records as its last error: "[funcion "
// at the start in any letter case and "]" at the end. Looser than the two
// function kinds because an error value passed through a text function
// (Upper of "[Funcion Left no valida]") is still that failure.
constexpr bool EsFalloDeBiblioteca(std::string_view t) noexcept {
    constexpr std::string_view kPrefijo = "[funcion ";
    if (t.size() < kPrefijo.size() + 1 || t.back() != ']') return false;
    for (std::size_t i = 0; i < kPrefijo.size(); ++i) {
        char c = t[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kPrefijo[i]) return false;
    }
    return true;
}

// A condition whose value is a text holding "[" anywhere is not valid:
// "+" joins an error value into a longer text, and such a text must not
// pass as a true condition, so the mark is looked for everywhere rather
// than at the start.
constexpr bool ContieneError(std::string_view t) noexcept { return t.find('[') != std::string_view::npos; }

}  // namespace ovrin::errores
