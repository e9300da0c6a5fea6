// The walk behind the formula diagnostics: the formula is followed piece by
// piece in the order the evaluator evaluates it (escaner::Cortar decides
// every cut), and every piece gets an abstract value: its kind as far as it
// can be known, whether it depends on names or run state, and whether it
// certainly or possibly fails.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "evaluator/Diagnostico.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Corte.h"
#include "functions/Firmas.h"
#include "values/Valor.h"

namespace ovrin::diagnostico::detalle {

// Kinds of value a piece can give. The date texts are the forms the date
// functions answer with (visible dd/mm/yy, long dd/mm/yyyy; serial yyyymmdd
// also reads as a number).
enum class K : std::uint8_t {
    Desconocida,
    Numero,
    TextoNumerico,
    Texto,
    FechaTexto,
    FechaSerial,
    Fecha,
    Marca,
    Logico,
    Nil,
    Registro,
};

struct Abstracto {
    K clase = K::Desconocida;
    // Depends on no name and no run state: the engine gives `valor`.
    bool constante = false;
    bool conValor = false;
    Valor valor;
    // A certain failure inside was reported already.
    bool falla = false;
    // Non-empty: the error value the piece may give, depending on the data.
    std::string puedeFallar;
    // The piece as the evaluator sees it (trimmed and unwrapped).
    std::string_view texto;
};

// The user variables of a name list: the kind of each one's value and the
// circles their VAR./@ references make.
struct AnalisisUsuario {
    struct Ciclo {
        std::vector<std::string> camino;  // upper-cased names, first = last
        bool condicional;                 // some reference of it may be skipped
    };
    std::map<std::string, K> clases;      // upper-cased name -> kind
    std::map<std::string, Ciclo> ciclos;  // upper-cased name on a circle -> the circle
};

// What the walk shares across formulas: the evaluator that answers the
// constant pieces, and what is known of the user variables.
struct Entorno {
    Ref<TEvaluadorFormulas> evaluador;
    Valor vacio;
    const AnalisisUsuario* usuario = nullptr;
};

class Recorrido {
public:
    // `salida` nullptr: the walk only learns kinds and references (used on
    // user-variable formulas), nothing is reported.
    Recorrido(Entorno& entorno, const Nombres& nombres, std::string_view formula, std::vector<Hallazgo>* salida);

    // The formula as a value or as a condition, from its top.
    Abstracto Raiz(Uso uso);

    // User variables referred to through VAR.NAME or @NAME (upper-cased
    // names) and whether the reference sits in a part that may be skipped.
    struct Referencia {
        std::string nombre;
        bool condicional;
    };
    const std::vector<Referencia>& Referencias() const noexcept { return referencias_; }

private:
    Entorno& en_;
    const Nombres& nombres_;
    std::string_view formula_;
    std::vector<Hallazgo>* salida_;
    std::vector<Referencia> referencias_;
    int profundidad_ = 0;
    int condicional_ = 0;  // > 0 while inside a part that may be skipped
    bool profundoAvisado_ = false;

    // Evaluation of a text as the pipeline does it (unwrapped, "" when empty).
    Abstracto Formula(std::string_view texto);
    // A condition as CumpleCondicion reads it (blank holds, truth words
    // decide without evaluation).
    Abstracto Condicion(std::string_view texto);
    Abstracto Operando(std::string_view t);
    Abstracto Literal(std::string_view t);
    Abstracto Logica(std::string_view t, const escaner::Corte& c, bool esOr);
    Abstracto Comparacion(std::string_view t, const escaner::Corte& c);
    Abstracto Suma(std::string_view t, const escaner::Corte& c);
    Abstracto Aritmetica(std::string_view t, const escaner::Corte& c);
    Abstracto Llamada(std::string_view t, const escaner::Corte& c);
    Abstracto Si(std::string_view t, const escaner::Corte& c);
    Abstracto Motor(const escaner::Corte& c, std::string_view clave);
    Abstracto Biblioteca(const escaner::Corte& c, const std::string& nombre);
    Abstracto Nombre(std::string_view t);
    void OperandoInvalido(std::string_view t);
    // Whether the engine evaluates the text through an executable plan, where
    // an empty piece is the truth word "" (false) instead of the text "".
    bool ConPlan(std::string_view t);

    // The value of a constant piece, from the engine; reports the piece when
    // it always fails.
    void Plegar(Abstracto& a);

    // Reporting.
    void Informar(std::string_view donde, Severidad s, std::string_view codigo, std::string mensaje);
    void InformarEn(std::size_t desde, std::size_t largo, Severidad s, std::string_view codigo, std::string mensaje);
    bool Informa() const noexcept { return salida_ != nullptr; }
    std::size_t Desde(std::string_view pieza) const noexcept;

    friend struct Condicional;
};

// Counts one level of "may be skipped" for as long as it lives.
struct Condicional {
    Recorrido& r;
    bool activo;
    Condicional(Recorrido& rec, bool si) : r(rec), activo(si) {
        if (activo) ++r.condicional_;
    }
    ~Condicional() {
        if (activo) --r.condicional_;
    }
    Condicional(const Condicional&) = delete;
    Condicional& operator=(const Condicional&) = delete;
};

AnalisisUsuario AnalizarUsuario(Entorno& entorno, const Nombres& nombres);

// Kind helpers shared by the walk's files.
bool PuedeSerNumero(K k) noexcept;    // a number may come
bool EsSiempreNumero(K k) noexcept;   // EsNumerico holds for sure
bool NuncaNumero(K k) noexcept;       // EsNumerico never holds
bool EsFecha(K k) noexcept;           // a date value or a date text
K ClaseDeValor(const Valor& v);
K ClaseDeResultado(ResultadoFuncion r) noexcept;
K ClaseDeNombre(Clase c) noexcept;
std::string_view NombreClase(K k) noexcept;
// A short quote of a piece for messages ("Left(x...)" past 40 bytes).
std::string Cita(std::string_view t);
// The same between single quotes, unless it is a quoted text already.
std::string Citado(std::string_view t);
// Edit distance for "did you mean"; anything past `tope` is tope + 1.
std::size_t Distancia(std::string_view a, std::string_view b, std::size_t tope);

}  // namespace ovrin::diagnostico::detalle
