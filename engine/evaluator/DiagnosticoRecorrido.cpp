// The diagnostics walk: pieces, single operands, names and constant pieces.
#include <algorithm>

#include "evaluator/internal/Diagnostico.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Operaciones.h"
#include "functions/TFuncFormulas.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ErrorOvrin.h"
#include "values/Errores.h"

namespace ovrin::diagnostico::detalle {

namespace {

// Deeper than this the walk stops: the engine itself gives up at its own
// limit, which a piece this deep may reach with what it calls.
constexpr int kProfundidadMaxima = 100;

// Raises the shared depth counter on construction and lowers it on destruction, so every return
// from Formula restores it. Copying is disabled, since a copy would lower the counter twice.
struct Profundidad {
    int& p;
    explicit Profundidad(int& n) : p(n) { ++p; }
    ~Profundidad() { --p; }
    Profundidad(const Profundidad&) = delete;
    Profundidad& operator=(const Profundidad&) = delete;
};

// A case-sensitive prefix test: on the raw text it separates "VAR." from "var.".
bool EmpiezaExacto(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(0, p.size()) == p; }

}  // namespace

// --- Reporting -----------------------------------------------------------------------------

Recorrido::Recorrido(Entorno& entorno, const Nombres& nombres, std::string_view formula, std::vector<Hallazgo>* salida)
    : en_(entorno), nombres_(nombres), formula_(formula), salida_(salida) {}

// Gives a piece's offset in formula_ by pointer difference. A null view, or one outside formula_,
// maps to 0, so findings place correctly only for views into formula_.
std::size_t Recorrido::Desde(std::string_view pieza) const noexcept {
    const char* base = formula_.data();
    if (pieza.data() == nullptr || base == nullptr || pieza.data() < base || pieza.data() > base + formula_.size()) {
        return 0;
    }
    return static_cast<std::size_t>(pieza.data() - base);
}

void Recorrido::InformarEn(std::size_t desde, std::size_t largo, Severidad s, std::string_view codigo,
                           std::string mensaje) {
    // With no output vector the walk still runs and its results are returned, but findings are
    // dropped.
    if (!salida_) return;
    Hallazgo h;
    h.desplazamiento = std::min(desde, formula_.size());
    // The length is at least 1 and never runs past the end. Example: size 10, desde 10, largo 3
    // gives length 0, so the branch below moves it to byte 9 with length 1.
    h.longitud = std::min(std::max<std::size_t>(largo, 1), formula_.size() - h.desplazamiento);
    if (h.longitud == 0 && h.desplazamiento > 0 && !formula_.empty()) {
        // A place at the very end points at the last byte.
        h.desplazamiento = formula_.size() - 1;
        h.longitud = 1;
    }
    h.severidad = s;
    h.codigo = codigo;
    h.mensaje = std::move(mensaje);
    // A finding is conditional while any Condicional scope has raised the counter.
    h.condicional = condicional_ > 0;
    salida_->push_back(std::move(h));
}

void Recorrido::Informar(std::string_view donde, Severidad s, std::string_view codigo, std::string mensaje) {
    InformarEn(Desde(donde), donde.size(), s, codigo, std::move(mensaje));
}

// --- Pieces --------------------------------------------------------------------------------

Abstracto Recorrido::Raiz(Uso uso) {
    if (Informa()) {
        const std::size_t salto = formula_.find_first_of("\r\n");
        const std::string_view resto = salto == std::string_view::npos ? std::string_view() : formula_.substr(salto);
        // Only non-blank text after the first line break warns: "a\n" passes, "a\nb" reports 2
        // lines.
        if (resto.find_first_not_of(" \t\r\n") != std::string_view::npos) {
            // Lines are counted by '\n' alone, so breaks made only of '\r' are not counted.
            const auto lineas = std::count(formula_.begin(), formula_.end(), '\n') + 1;
            InformarEn(salto, 1, Severidad::Aviso, "W-LINES",
                       "the formula spreads over " + std::to_string(lineas) +
                           " lines: the engine reads it as one text, and a line break at the end of a piece "
                           "makes that piece unreadable");
        }
    }
    Abstracto a = uso == Uso::Condicion ? Condicion(formula_) : Formula(formula_);
    Plegar(a);
    return a;
}

Abstracto Recorrido::Formula(std::string_view texto) {
    // Outer parentheses are removed first, and the unwrapped view is what findings and folding
    // use.
    const std::string_view t = escaner::QuitarParentesis(texto);
    Abstracto a;
    a.texto = t;
    // An empty piece is the constant empty text and is not counted toward depth.
    if (t.empty()) {
        a.clase = K::Texto;
        a.constante = a.conValor = true;
        a.valor = Valor::Texto("");
        return a;
    }
    // The depth is raised before the check, and the guard lowers it on every return below.
    Profundidad nivel(profundidad_);
    if (profundidad_ > kProfundidadMaxima) {
        // W-DEEP is reported once per walk. Deeper pieces come back as they are, with only their
        // text set.
        if (!profundoAvisado_) {
            profundoAvisado_ = true;
            Informar(t, Severidad::Aviso, "W-DEEP",
                     "nested more than " + std::to_string(kProfundidadMaxima) +
                         " levels deep: not checked further, and the engine may give up at its own limit");
        }
        return a;
    }
    escaner::Corte c;
    escaner::Cortar(t, c);
    using Tipo = escaner::Corte::Tipo;
    switch (c.tipo) {
        // Literals and single operands return directly, skipping the folding at the end.
        case Tipo::Literal: return Literal(t);
        case Tipo::Argumento: return Operando(t);
        case Tipo::Not: {
            const Abstracto negada = Condicion(c.expresion);
            a.clase = K::Logico;
            a.constante = negada.constante;
            a.falla = negada.falla;
            break;
        }
        case Tipo::Or: a = Logica(t, c, true); break;
        case Tipo::And: a = Logica(t, c, false); break;
        case Tipo::Comparacion: a = Comparacion(t, c); break;
        case Tipo::Suma: a = Suma(t, c); break;
        case Tipo::Aritmetica: a = Aritmetica(t, c); break;
        case Tipo::Funcion: a = Llamada(t, c); break;
    }
    // The text is set again, since the sub-walks build their own Abstracto.
    a.texto = t;
    // Folding evaluates a constant piece that has no value yet.
    Plegar(a);
    return a;
}

Abstracto Recorrido::Condicion(std::string_view texto) {
    // An empty condition counts as true, and truth words become logical constants before the
    // formula walk.
    const std::string_view t = escaner::Recortar(texto);
    if (t.empty()) {
        Abstracto a;
        a.texto = t;
        a.clase = K::Logico;
        a.constante = a.conValor = true;
        a.valor = Valor::Logico(true);
        return a;
    }
    if (auto palabra = operaciones::PalabraDeVerdad(t)) {
        Abstracto a;
        a.texto = t;
        a.clase = K::Logico;
        a.constante = a.conValor = true;
        a.valor = Valor::Logico(*palabra);
        return a;
    }
    return Formula(t);
}

Abstracto Recorrido::Literal(std::string_view t) {
    Abstracto a;
    a.texto = t;
    a.constante = a.conValor = true;
    // The literal is resolved by the evaluator's own argument rules against the empty environment,
    // so its value and kind match what the engine reads.
    a.valor = en_.evaluador->ResolverArgumentoFuncion(Valor::Texto(t), en_.vacio);
    a.clase = ClaseDeValor(a.valor);
    // Example: "1,5" reads as a number, and the warning quotes the value the engine actually
    // takes.
    if (a.valor.EsNumero() && t.find(',') != std::string_view::npos) {
        Informar(t, Severidad::Aviso, "W-COMMA",
                 Citado(t) + ": a comma is no decimal mark, the engine reads " + ValorAString(a.valor) +
                     " (write a point)");
    }
    return a;
}

// --- Single operands -------------------------------------------------------------------------

Abstracto Recorrido::Operando(std::string_view t) {
    Abstracto a;
    a.texto = t;
    const char primero = t.front();
    // Quoted at both ends, yet not a complete literal, as in 'a'='b'. A single quote counts as
    // both ends.
    if ((primero == '"' || primero == '\'') && t.back() == primero) {
        // Not a complete literal (the classification said so), yet the
        // engine takes everything between the outer quotes as one text.
        a.constante = a.conValor = true;
        a.valor = en_.evaluador->ResolverArgumentoFuncion(Valor::Texto(t), en_.vacio);
        a.clase = ClaseDeValor(a.valor);
        // A single "=" standing between the quoted pieces.
        bool igual = false;
        char comilla = 0;
        // The same quote-aware scan for a lone '=' as in OperandoInvalido.
        for (std::size_t i = 0; i < t.size(); ++i) {
            const char ch = t[i];
            if (comilla) {
                if (ch == comilla) comilla = 0;
            } else if (ch == '"' || ch == '\'') {
                comilla = ch;
            } else if (ch == '=' && (i == 0 || std::string_view("=<>!").find(t[i - 1]) == std::string_view::npos) &&
                       (i + 1 == t.size() || t[i + 1] != '=')) {
                igual = true;
            }
        }
        if (igual) {
            Informar(t, Severidad::Aviso, "W-EQ",
                     "a single '=' is no comparison: the engine reads " + Citado(t) +
                         " as one text from the first quote to the last; compare with ==");
        } else if (t.size() == 1) {
            Informar(t, Severidad::Aviso, "W-QUOTES", "a lone quote: the engine reads it as ''");
        } else {
            Informar(t, Severidad::Aviso, "W-QUOTES",
                     "a quote inside closes the text early; the engine reads everything from the first quote to "
                     "the last as one text (double a quote inside a text: 'it''s')");
        }
        return a;
    }
    // Truth words are checked before engine constants and names, so they win over both.
    if (auto palabra = operaciones::PalabraDeVerdad(t)) {
        a.clase = K::Logico;
        a.constante = a.conValor = true;
        a.valor = Valor::Logico(*palabra);
        if (nombres_.Conoce(t)) {
            Informar(t, Severidad::Aviso, "W-SHADOW",
                     Citado(t) + " is a truth word for the engine: a name spelt so is never reached");
        }
        return a;
    }
    const Valor nombre = Valor::Texto(t);
    // Engine constants come before names, so a known name with the same spelling is reported as
    // shadowed.
    if (en_.evaluador->EsConstante(nombre)) {
        a.constante = a.conValor = true;
        a.valor = en_.evaluador->ValorConstante(nombre);
        a.clase = ClaseDeValor(a.valor);
        if (nombres_.Conoce(t)) {
            Informar(t, Severidad::Aviso, "W-SHADOW",
                     Citado(t) + " is a constant of the engine: a name spelt so is never reached");
        }
        return a;
    }
    return Nombre(t);
}

Abstracto Recorrido::Nombre(std::string_view t) {
    Abstracto a;
    a.texto = t;
    // The upper-case key is used for the lookups in the user analysis.
    const std::string clave = AMayusculas(t);
    const AnalisisUsuario* usuario = en_.usuario;
    // A reference to a user variable's formula, by VAR.NAME as the engine
    // evaluates it (the prefix exactly in upper case).
    auto referencia = [&](std::string_view variable, std::string_view escrito) {
        const std::string v = AMayusculas(variable);
        // Every reference is recorded with its conditional flag, even when no user analysis
        // exists.
        referencias_.push_back({v, condicional_ > 0});
        if (!usuario) return;
        if (auto k = usuario->clases.find(v); k != usuario->clases.end()) a.clase = k->second;
        if (auto c = usuario->ciclos.find(v); c != usuario->ciclos.end()) {
            std::string camino;
            // Example: a path A, B, A gives "VAR.A -> VAR.B -> VAR.A".
            for (const std::string& n : c->second.camino) camino += (camino.empty() ? "VAR." : " -> VAR.") + n;
            // The cycle's own flag decides whether this finding is conditional.
            Condicional cond(*this, c->second.condicional);
            Informar(escrito, Severidad::Error, "E-CIRC",
                     "VAR." + std::string(variable) + " refers back to itself (" + camino +
                         "): the engine gives [Referencia circular: ...] or the formula's own text instead of a value");
            a.falla = true;
        }
    };
    Clase conocida = Clase::Desconocida;
    if (nombres_.Conoce(t, &conocida)) {
        a.clase = ClaseDeNombre(conocida);
        if (EmpiezaExacto(clave, "VAR.") && usuario && usuario->clases.count(clave.substr(4))) {
            // Only the exact capitals "VAR." evaluate the variable; any other spelling yields the
            // stored formula text.
            if (EmpiezaExacto(t, "VAR.")) {
                referencia(t.substr(4), t);
            } else {
                // The stored formula text itself, known from the definition.
                a.clase = K::Texto;
                // Every definition is checked; when several match, the last one sets the value.
                for (const auto& [nombre, formula] : nombres_.VariablesUsuario()) {
                    if (AMayusculas(nombre) == clave.substr(4)) {
                        a.valor = Valor::Texto(formula);
                        a.conValor = true;
                        a.clase = ClaseDeValor(a.valor);
                    }
                }
                Informar(t, Severidad::Aviso, "W-VARCASE",
                         Citado(t) + ": only 'VAR.' in capitals evaluates the user variable; written so, the "
                         "engine gives the formula's own text");
            }
        } else if (usuario && usuario->clases.count(clave)) {
            a.clase = usuario->clases.at(clave);
        } else if (EmpiezaExacto(clave, "SUM.")) {
            a.clase = K::Numero;
        }
        return a;
    }
    // '@name' is tried in turn as a user variable reference, an accumulator and a known VAR. name.
    // Only then, with the name list complete, is it an error.
    if (t.size() > 1 && t.front() == '@') {
        const std::string_view resto = t.substr(1);
        const std::string var = "VAR." + std::string(resto);
        if (nombres_.Conoce(var) && usuario && usuario->clases.count(AMayusculas(resto))) {
            referencia(resto, t);
            return a;
        }
        if (nombres_.Conoce("SUM." + std::string(resto))) {
            a.clase = K::Numero;
            return a;
        }
        if (nombres_.Conoce(var)) return a;
        // With an incomplete name list, an unmatched name cannot be called unknown, so it stays of
        // unknown kind without a finding.
        if (!nombres_.SonCompletos()) return a;
        Informar(t, Severidad::Error, "E-VAR",
                 "no user variable or accumulator named " + Citado(resto) + ": the engine gives " +
                     errores::OperandoNoValido(Cita(t)));
        a.falla = true;
        return a;
    }
    if (escaner::EsIdentificador(t)) {
        // Any identifier with this prefix that no known name matched is an unsupported colour.
        if (EmpiezaExacto(clave, "QZ.COLOR.")) {
            Informar(t, Severidad::Error, "E-CONST",
                     "the engine has no colour " + Citado(t) + ": it gives " + errores::ColorNoSoportado(Cita(t)));
            a.falla = true;
            return a;
        }
        // A name missing only on some paths gives a conditional finding and does not mark the
        // piece failed.
        if (const Nombres::Ausencia* ausente = nombres_.FueraDeAlcance(t)) {
            Condicional cond(*this, ausente->aVeces);
            Informar(t, Severidad::Error, "E-VAR",
                     Citado(t) + " has no value here: " + ausente->motivo + ": the engine gives " +
                         errores::VariableNoEncontrada(Cita(t)));
            a.falla = !ausente->aVeces;
            return a;
        }
        if (!nombres_.SonCompletos()) return a;
        // A bare name that is a user variable defined later in the order has no value yet.
        if (usuario && usuario->clases.count(clave)) {
            Informar(t, Severidad::Error, "E-VAR",
                     Citado(t) + " has no value yet here: user variables get their values in order and this one "
                     "comes later (VAR." + Cita(t) + " evaluates its formula): the engine gives " +
                         errores::VariableNoEncontrada(Cita(t)));
            a.falla = true;
            return a;
        }
        std::string m = "unknown name " + Citado(t);
        const std::string parecido = nombres_.Parecido(t);
        if (!parecido.empty()) m += " (did you mean '" + parecido + "'?)";
        Informar(t, Severidad::Error, "E-VAR", m + ": the engine gives " + errores::VariableNoEncontrada(Cita(t)));
        a.falla = true;
        return a;
    }
    // Text that is no identifier at all is explained by OperandoInvalido and always fails.
    OperandoInvalido(t);
    a.falla = true;
    return a;
}

bool Recorrido::ConPlan(std::string_view t) {
    // True when the evaluator compiles a plan for the text, meaning the result is not nil.
    return !en_.evaluador->CompileFormulaPlan(Valor::Texto(t)).EsNil();
}

// --- Constant pieces ---------------------------------------------------------------------------

void Recorrido::Plegar(Abstracto& a) {
    // Only constant, valueless, non-failing and non-empty pieces are evaluated.
    if (!a.constante || a.conValor || a.falla || a.texto.empty()) return;
    TEvaluadorFormulas& ev = *en_.evaluador;
    try {
        Valor v = ev.Evaluar(Valor::Texto(a.texto), en_.vacio);
        // The evaluator reports errors through cLastError. It is reset afterwards so that later
        // folds do not see this error.
        if (!ev.cLastError.empty()) {
            Informar(a.texto, Severidad::Error, "E-FAILS",
                     Citado(a.texto) + " always gives the error value " + ev.cLastError);
            a.falla = true;
            ev.ResetLastError();
            return;
        }
        a.valor = std::move(v);
        a.conValor = true;
        a.clase = ClaseDeValor(a.valor);
    } catch (const ErrorOvrin&) {
        Informar(a.texto, Severidad::Error, "E-ORDER",
                 Citado(a.texto) + " orders values that have no order (nil, lists, records): the run stops");
        a.falla = true;
    }
}

}  // namespace ovrin::diagnostico::detalle
