// The evaluator as the judge of the formula diagnostics: whether a formula
// fails when it runs, over bindings of its names to values of their kinds.
//
// A certain failure (an error finding outside parts the engine may skip)
// must fail under every binding; a formula without errors must run without
// an error value under at least one binding, or else fail only in ways that
// depend on the values (a library function refusing its argument, "-", "*"
// or "/" meeting a value that is no number): no finite set of bindings can
// show that no value at all would do. Failing means what the report runner
// counts: an error value recorded in cLastError, a raised ErrorOvrin, or a
// user variable that met itself (circularity detection on).
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "evaluator/Diagnostico.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Corte.h"
#include "evaluator/internal/Escaner.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ErrorOvrin.h"
#include "values/ValorHash.h"

namespace ovrin::prueba {

struct NombreDePrueba {
    std::string nombre;
    diagnostico::Clase clase;
};

// Values a name of each kind may hold at run time: numbers that also read
// as serial dates, texts in each date form and a time, dates, logicals.
inline std::vector<Valor> Candidatos(diagnostico::Clase c) {
    using diagnostico::Clase;
    const Valor fecha = Valor::Fecha(FechaDesdePartes(2024, 1, 31));
    std::vector<Valor> numeros = {Valor::Entero(20240131), Valor::Entero(1), Valor::Flotante(2.5, 1)};
    std::vector<Valor> textos = {Valor::Texto("31/01/24"), Valor::Texto("13:05:00"), Valor::Texto("abc"),
                                 Valor::Texto("20240131"), Valor::Texto("")};
    switch (c) {
        case Clase::Numero: return numeros;
        case Clase::Texto: return textos;
        case Clase::Fecha: return {fecha};
        case Clase::Marca: return {Valor::Marca(FechaDesdePartes(2024, 1, 31), 47107000)};
        case Clase::Logico: return {Valor::Logico(true), Valor::Logico(false)};
        case Clase::Desconocida: break;
    }
    std::vector<Valor> todos = numeros;
    todos.insert(todos.end(), textos.begin(), textos.end());
    todos.push_back(fecha);
    todos.push_back(Valor::Logico(true));
    todos.push_back(Valor());
    return todos;
}

class Juez {
public:
    // `usuario`: user variables (name, formula); `acumuladores`: SUM. names.
    Juez(std::vector<NombreDePrueba> nombres, std::vector<std::pair<std::string, std::string>> usuario,
         std::vector<std::string> acumuladores)
        : nombres_(std::move(nombres)), usuario_(std::move(usuario)), acumuladores_(std::move(acumuladores)) {
        Valor opciones = Valor::NuevoHash();
        opciones.ComoHash().Asignar("detectarCircularidad", Valor::Logico(true));
        ev_ = Crear<TEvaluadorFormulas>(opciones);
        ev_->Create();
    }
    ~Juez() { ev_->End(); }

    diagnostico::Nombres Nombres() const {
        diagnostico::Nombres n;
        for (const auto& x : nombres_) n.Agregar(x.nombre, x.clase);
        for (const auto& [nombre, formula] : usuario_) n.AgregarVariableUsuario(nombre, formula);
        for (const auto& a : acumuladores_) n.AgregarAcumulador(a);
        return n;
    }

    enum class Fallo { Ninguno, DeValor, DeEstructura };

    struct Cuenta {
        int fallos = 0;         // bindings under which the formula fails
        int estructurales = 0;  // of those, failing for no value's sake
        int pruebas = 0;
    };

    // How many of the tried bindings fail, and how many were tried.
    std::pair<int, int> Fallos(std::string_view formula, diagnostico::Uso uso, std::uint32_t semilla = 1) {
        const Cuenta c = Contar(formula, uso, semilla);
        return {c.fallos, c.pruebas};
    }

    Cuenta Contar(std::string_view formula, diagnostico::Uso uso, std::uint32_t semilla = 1) {
        const std::string mayus = AMayusculas(formula);
        std::vector<std::pair<const NombreDePrueba*, std::vector<Valor>>> usados;
        for (const auto& x : nombres_) {
            if (mayus.find(AMayusculas(x.nombre)) != std::string::npos) usados.push_back({&x, Candidatos(x.clase)});
        }
        std::size_t total = 1;
        for (const auto& u : usados) total = std::min<std::size_t>(total * u.second.size(), 1u << 20);
        std::mt19937 azar(semilla);
        const std::size_t pruebas = std::min<std::size_t>(total, 96);
        Cuenta cuenta;
        cuenta.pruebas = static_cast<int>(pruebas);
        for (std::size_t k = 0; k < pruebas; ++k) {
            Valor vars = Valor::NuevoHash();
            std::size_t resto = k;
            for (const auto& x : nombres_) vars.ComoHash().Asignar(x.nombre, Valor::Entero(1));
            for (const auto& [nombre, lista] : usados) {
                std::size_t i = total <= pruebas ? resto % lista.size() : azar() % lista.size();
                resto /= lista.size();
                vars.ComoHash().Asignar(nombre->nombre, lista[i]);
            }
            for (const auto& a : acumuladores_) vars.ComoHash().Asignar("SUM." + a, Valor::Entero(7));
            for (const auto& [nombre, f] : usuario_) vars.ComoHash().Asignar("VAR." + nombre, Valor::Texto(f));
            // The context gives each user variable's value under its bare
            // name, evaluated in order over the record so far.
            ev_->ClearResolvedVariableCache();
            for (const auto& [nombre, f] : usuario_) {
                try {
                    vars.ComoHash().Asignar(nombre, ev_->EvaluarFormula(Valor::Texto(f), vars));
                } catch (const ErrorOvrin&) {
                    vars.ComoHash().Asignar(nombre, Valor());
                }
            }
            ev_->ClearResolvedVariableCache();
            ev_->ResetLastError();
            const Fallo f = Falla(formula, vars, uso);
            if (f != Fallo::Ninguno) ++cuenta.fallos;
            if (f == Fallo::DeEstructura) ++cuenta.estructurales;
        }
        return cuenta;
    }

    Fallo Falla(std::string_view formula, const Valor& vars, diagnostico::Uso uso) {
        try {
            if (uso == diagnostico::Uso::Condicion) {
                ev_->ResetLastError();
                ev_->EvaluarCondicion(Valor::Texto(formula), vars);
            } else {
                ev_->Evaluar(Valor::Texto(formula), vars);
            }
        } catch (const ErrorOvrin&) {
            return Fallo::DeValor;  // ordering values that have no order
        }
        for (const auto& [clave, valor] : ev_->hResolvedVariableCache->Entradas()) {
            if (valor.EsTexto() && valor.ComoTexto().find("[Referencia circular") != std::string_view::npos) {
                return Fallo::DeEstructura;
            }
        }
        if (ev_->cLastError.empty()) return Fallo::Ninguno;
        return DeValor(ev_->cLastError) ? Fallo::DeValor : Fallo::DeEstructura;
    }

    // Error values that depend on the values met: a library function that
    // refuses its arguments, an IIF condition that gave an error text, and
    // "-", "*" or "/" with an operand that reads (as a name, a call, a
    // literal...) but is no number.
    static bool DeValor(std::string_view e) {
        auto empieza = [&](std::string_view p) { return e.substr(0, p.size()) == p; };
        if (empieza("[Funcion ") && !empieza("[Funcion no implementada")) return true;
        if (e == "[Expresion no valida]" || empieza("[Formula IIf no valida")) return true;
        constexpr std::string_view kPieza = "[Expresion no valida: ";
        if (!empieza(kPieza) || e.back() != ']') return false;
        const std::string_view pieza = escaner::QuitarParentesis(e.substr(kPieza.size(), e.size() - kPieza.size() - 1));
        if (pieza.empty()) return true;
        escaner::Corte c;
        escaner::Cortar(pieza, c);
        if (c.tipo != escaner::Corte::Tipo::Argumento) return true;
        const char q = pieza.front();
        return escaner::EsIdentificador(pieza) || q == '@' || ((q == '\'' || q == '"') && pieza.back() == q);
    }

private:
    std::vector<NombreDePrueba> nombres_;
    std::vector<std::pair<std::string, std::string>> usuario_;
    std::vector<std::string> acumuladores_;
    Ref<TEvaluadorFormulas> ev_;
};

// Whether the findings promise a certain failure (an unconditional error),
// and whether they leave the formula out of the promises (too deep).
inline bool FallaSegura(const std::vector<diagnostico::Hallazgo>& h) {
    return std::any_of(h.begin(), h.end(), [](const diagnostico::Hallazgo& x) {
        return x.severidad == diagnostico::Severidad::Error && !x.condicional;
    });
}
inline bool SinErrores(const std::vector<diagnostico::Hallazgo>& h) {
    return std::none_of(h.begin(), h.end(),
                        [](const diagnostico::Hallazgo& x) { return x.severidad == diagnostico::Severidad::Error; });
}
inline bool FueraDeAlcance(const std::vector<diagnostico::Hallazgo>& h) {
    return std::any_of(h.begin(), h.end(), [](const diagnostico::Hallazgo& x) { return x.codigo == "W-DEEP"; });
}

}  // namespace ovrin::prueba
