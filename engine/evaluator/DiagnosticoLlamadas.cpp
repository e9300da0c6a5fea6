// The diagnostics walk: calls (IIF, the evaluator's own functions and the
// library's) and what their arguments must be.
#include <algorithm>

#include "evaluator/FuncionesMotor.h"
#include "evaluator/internal/Diagnostico.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Motor.h"
#include "functions/Firmas.h"
#include "functions/TFuncFormulas.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/Errores.h"

namespace ovrin::diagnostico::detalle {

namespace {

std::string Plural(std::size_t n, std::string_view palabra) {
    // Plural(1, "argument") gives "1 argument" and Plural(2, "argument") gives "2 arguments".
    return std::to_string(n) + " " + std::string(palabra) + (n == 1 ? "" : "s");
}

// A function name close to `clave` among the library's and the
// evaluator's, for "did you mean".
std::string Sugerencia(std::string_view clave) {
    std::string mejor;
    // A key of up to 4 bytes accepts a distance below 2 and a longer key one below 3; each match
    // lowers the bar, so a later name replaces the best one only when strictly closer, and on a
    // tie the library's name wins over the evaluator's.
    std::size_t mejorDistancia = clave.size() <= 4 ? 2 : 3;
    auto probar = [&](std::string_view nombre) {
        // The key is already upper-cased and each candidate is upper-cased here, so case never
        // counts, yet the name is returned as its signature writes it.
        const std::size_t d = Distancia(clave, AMayusculas(nombre), mejorDistancia);
        if (d < mejorDistancia) {
            mejorDistancia = d;
            mejor = nombre;
        }
    };
    for (const FirmaFuncion& f : FirmasFunciones()) probar(f.nombre);
    for (const FirmaMotor& f : FirmasMotor()) probar(f.nombre);
    return mejor;
}

// Whether a constant value meets a requirement, by the library's own
// reading rules.
bool Cumple(TFuncFormulas& b, Requisito r, const Valor& v) {
    // A date counts only when its day is not the empty date.
    auto esFecha = [](const Valor& f) { return f.EsFecha() && f.ComoDia() != kFechaVacia; };
    switch (r) {
        case Requisito::Ninguno: return true;
        case Requisito::Numero: return ovrin::EsNumerico(v);
        case Requisito::NumeroONil: return v.EsNil() || ovrin::EsNumerico(v);
        case Requisito::NumeroOBlanco:
            return v.EsNil() || (v.EsTexto() && EsTextoEnBlanco(v.ComoTexto())) || ovrin::EsNumerico(v);
        case Requisito::Fecha: return esFecha(b.FechaDesdeValor(v));
        case Requisito::FechaVisible:
            // A date or timestamp passes when its day is set; any other value is turned into its
            // text and read as a visible date.
            if (v.EsFecha() || v.EsMarca()) return v.ComoDia() != kFechaVacia;
            return esFecha(b.FechaDesdeTextoVisible(Valor::Texto(ValorAString(v))));
        case Requisito::FechaSerial: return esFecha(b.FechaDesdeTextoSerial(Valor::Texto(ValorAString(v))));
        case Requisito::Hora: {
            // The library's Hour is run on the value, which fails only when it returns the
            // invalid-function error text.
            const Valor h = b.Hour(v);
            return !(h.EsTexto() && errores::EsFuncionNoValida(h.ComoTexto()));
        }
        case Requisito::NoNil: return !v.EsNil();
    }
    return true;
}

// Kinds that can never meet a requirement, and kinds that may not.
bool NuncaCumple(Requisito r, K k) {
    // Used when only a kind is known: an unknown kind and plain text never reach true here, so
    // only kinds that cannot pass are reported as errors.
    switch (r) {
        case Requisito::Ninguno: return false;
        case Requisito::Numero: return NuncaNumero(k);
        case Requisito::NumeroONil:
        // Nil meets both of these requirements, so it is excluded before the number test.
        case Requisito::NumeroOBlanco: return k != K::Nil && NuncaNumero(k);
        case Requisito::Fecha: return k == K::Logico || k == K::Nil || k == K::Registro;
        case Requisito::FechaVisible:
            return k == K::Logico || k == K::Nil || k == K::Registro || k == K::Numero || k == K::TextoNumerico ||
                   k == K::FechaSerial;
        case Requisito::FechaSerial:
            return k == K::Logico || k == K::Nil || k == K::Registro || k == K::FechaTexto || k == K::Fecha ||
                   k == K::Marca;
        case Requisito::Hora:
            return k == K::Numero || k == K::TextoNumerico || k == K::FechaSerial || k == K::FechaTexto ||
                   k == K::Logico || k == K::Registro;
        case Requisito::NoNil: return k == K::Nil;
    }
    return false;
}

bool PuedeNoCumplir(Requisito r, K k) {
    // Kinds that pass for some values and fail for others, mostly plain text; an unknown kind is
    // not counted, so it never sets a may-fail warning.
    if (r == Requisito::Ninguno || k == K::Desconocida) return false;
    switch (r) {
        case Requisito::Numero:
        case Requisito::NumeroONil:
        case Requisito::NumeroOBlanco: return k == K::Texto;
        case Requisito::Fecha: return k == K::Texto || k == K::Numero || k == K::TextoNumerico;
        case Requisito::FechaVisible: return k == K::Texto || k == K::FechaTexto;
        case Requisito::FechaSerial: return k == K::Texto || k == K::Numero || k == K::TextoNumerico;
        case Requisito::Hora: return k == K::Texto;
        case Requisito::Ninguno:
        case Requisito::NoNil: return false;
    }
    return false;
}

std::string_view QueDebeSer(Requisito r) {
    switch (r) {
        case Requisito::Ninguno: return "anything";
        case Requisito::Numero: return "a number";
        // The three number requirements share one phrase.
        case Requisito::NumeroONil: return "a number";
        case Requisito::NumeroOBlanco: return "a number";
        case Requisito::Fecha: return "a date (a date value, dd/mm/yy or yyyymmdd)";
        case Requisito::FechaVisible: return "a d/m/y date text or a date";
        case Requisito::FechaSerial: return "a yyyymmdd date text";
        case Requisito::Hora: return "a time text hh:mm:ss";
        case Requisito::NoNil: return "a value, not nil";
    }
    return "anything";
}

}  // namespace

Abstracto Recorrido::Llamada(std::string_view t, const escaner::Corte& c) {
    const std::string nombre = escaner::NormalizarNombre(c.nombre);
    const std::string clave = AMayusculas(escaner::Recortar(nombre));
    // The branch names are matched after normalizing, trimming and upper-casing, and before the
    // evaluator's own functions, so IIF is always walked as a branch.
    if (clave == "IF" || clave == "COND" || clave == "IIF") return Si(t, c);
    if (en_.evaluador->EsFuncionInternaMotor(Valor::Texto(nombre))) return Motor(c, clave);
    return Biblioteca(c, nombre);
}

Abstracto Recorrido::Si(std::string_view t, const escaner::Corte& c) {
    Abstracto r;
    const std::string_view nombre = escaner::Recortar(c.nombre);
    // Any count but 3 is a certain error, and no argument is walked.
    if (c.partes.size() != 3) {
        Informar(nombre, Severidad::Error, "E-ARGS",
                 std::string(nombre) + " takes 3 arguments (condition, if true, if false), here " +
                     std::to_string(c.partes.size()) + ": the engine gives " + errores::IIfNoValida(Cita(t)));
        r.falla = true;
        return r;
    }
    if (escaner::Recortar(c.partes[0]).empty()) {
        // The finding sits on the empty part when it has a position in the text, else on the
        // function name; the value the engine takes depends on ConPlan of the whole call text.
        Informar(c.partes[0].data() ? c.partes[0] : nombre, Severidad::Aviso, "W-EMPTY",
                 std::string("an empty condition: the engine takes it as ") + (ConPlan(t) ? "false" : "true"));
    }
    // The condition is walked before `cond` exists, so only the two branches are marked as parts
    // the engine may skip.
    const Abstracto condicion = Condicion(c.partes[0]);
    Condicional cond(*this, true);
    const Abstracto si = Formula(c.partes[1]);
    const Abstracto no = Formula(c.partes[2]);
    // The result kind is known only when both branches agree: a number and a text give an unknown
    // kind.
    r.clase = si.clase == no.clase ? si.clase : K::Desconocida;
    r.constante = condicion.constante && si.constante && no.constante;
    // Only a failing condition makes the whole call fail; a failing branch may never be evaluated.
    r.falla = condicion.falla;
    return r;
}

Abstracto Recorrido::Motor(const escaner::Corte& c, std::string_view clave) {
    Abstracto r;
    const std::string_view nombre = escaner::Recortar(c.nombre);
    const FirmaMotor* f = FirmaMotorDe(clave);
    if (!f) {
        // A leading part of an engine function's name reaches the engine,
        // which answers it as not implemented.
        std::string m = "no function " + Citado(nombre);
        // Takes the first full engine name that starts with the key and suggests it only when it
        // has a signature; the scan stops at that first match either way.
        for (std::string_view completo : motor::Nombres()) {
            if (completo.substr(0, clave.size()) == clave) {
                if (const FirmaMotor* g = FirmaMotorDe(completo)) m += " (did you mean '" + std::string(g->nombre) + "'?)";
                break;
            }
        }
        Informar(nombre, Severidad::Error, "E-FUNC",
                 m + ": the engine gives " + errores::FuncionNoImplementada(Cita(clave)));
        r.falla = true;
        return r;
    }
    r.clase = ClaseDeResultado(f->resultado);
    const std::size_t n = c.partes.size();
    // A negative maximum means no upper limit; the warning sits on the first extra argument, or on
    // the name when that part has no position.
    if (f->maximo >= 0 && n > static_cast<std::size_t>(f->maximo)) {
        const std::string_view extra = c.partes[static_cast<std::size_t>(f->maximo)];
        Informar(extra.data() ? extra : nombre, Severidad::Aviso, "W-ARGS",
                 std::string(f->nombre) + " takes " +
                     (f->maximo == 0 ? std::string("no arguments") : Plural(static_cast<std::size_t>(f->maximo), "argument")) +
                     ": the engine ignores the rest");
    }
    // Bit i of `evaluados` tells whether argument i is walked, so at most the first 8 are; blank
    // arguments are skipped.
    for (std::size_t i = 0; i < n && i < 8; ++i) {
        if (((f->evaluados >> i) & 1) == 0) continue;
        if (escaner::Recortar(c.partes[i]).empty()) continue;
        Condicional cond(*this, f->condicional);
        const Abstracto a = Formula(c.partes[i]);
        // A failing argument fails the call only when the function does not mark its arguments as
        // conditional.
        r.falla = r.falla || (a.falla && !f->condicional);
    }
    return r;
}

Abstracto Recorrido::Biblioteca(const escaner::Corte& c, const std::string& nombre) {
    Abstracto r;
    const std::string_view escrito = escaner::Recortar(c.nombre);
    std::vector<Abstracto> argumentos;
    argumentos.reserve(c.partes.size());
    r.constante = true;
    // Every argument is walked first, so the errors inside them are reported even when the
    // function itself is unknown.
    for (const std::string_view p : c.partes) {
        // An empty argument text is "" without evaluation.
        argumentos.push_back(Formula(p));
        r.constante = r.constante && argumentos.back().constante;
        r.falla = r.falla || argumentos.back().falla;
    }
    const int fila = TFuncFormulas::BuscarFuncion(nombre);
    // A name that BuscarFuncion does not find gives no signature.
    const FirmaFuncion* f = FirmaDeFila(fila);
    if (!f) {
        std::string m = "unknown function " + Citado(escrito);
        const std::string clave = AMayusculas(nombre);
        // NOT, AND and OR written as calls get a hint on their operator form instead of a near
        // name.
        if (clave == "NOT") {
            m += " (a negation is written NOT x, .NOT. x or !x)";
        } else if (clave == "AND" || clave == "OR") {
            m += " (write a .AND. b, a .OR. b)";
        } else if (const std::string parecido = Sugerencia(clave); !parecido.empty()) {
            m += " (did you mean '" + parecido + "'?)";
        }
        Informar(escrito, Severidad::Error, "E-FUNC",
                 m + ": the engine gives " + errores::FuncionNoImplementada(Cita(nombre)));
        r.falla = true;
        // An unknown function is never constant, whatever its arguments.
        r.constante = false;
        return r;
    }
    r.clase = ClaseDeResultado(f->resultado);
    // Files are read when the run evaluates, never by the check.
    if (f->nombre == "LoadFile" || f->nombre == "qx_MemoRead") r.constante = false;
    const std::size_t n = argumentos.size();
    // Too few arguments is a certain error, and no type check follows.
    if (n < static_cast<std::size_t>(f->minimo)) {
        Informar(escrito, Severidad::Error, "E-ARGS",
                 std::string(f->nombre) + " needs " + Plural(static_cast<std::size_t>(f->minimo), "argument") + " (" +
                     std::string(f->argumentos) + "), here " + std::to_string(n) + ": it always gives " +
                     std::string(f->error));
        r.falla = true;
        return r;
    }
    if (f->maximo >= 0 && n > static_cast<std::size_t>(f->maximo)) {
        const std::string_view extra = c.partes[static_cast<std::size_t>(f->maximo)];
        Informar(extra.data() ? extra : escrito, Severidad::Aviso, "W-ARGS",
                 std::string(f->nombre) + " takes " +
                     (f->maximo == 0 ? std::string("no arguments")
                                     : Plural(static_cast<std::size_t>(f->maximo), "argument") + " (" +
                                           std::string(f->argumentos) + ")") +
                     ": the engine evaluates the rest and ignores them");
    }
    // Once an argument fails, types are not checked and no further warning is given for this call.
    if (r.falla) return r;
    TFuncFormulas& biblioteca = *en_.evaluador->oFuncFormulas;
    bool puede = false;
    // Str reads its value only for a width above 0 (an absent width is 10).
    const bool anchoIncierto = f->nombre == "Str" && n >= 2 &&
                               !(argumentos[1].conValor && ovrin::EsNumerico(argumentos[1].valor) &&
                                 TextoANumero(ValorAString(argumentos[1].valor)).ComoDoble() >= 1);
    for (std::size_t i = 0; i < n && i < f->requisitos.size(); ++i) {
        const Requisito req = f->requisitos[i];
        Abstracto& a = argumentos[i];
        if (req == Requisito::Ninguno || a.falla || (i == 0 && anchoIncierto)) continue;
        // A constant argument is tried against its requirement with the library itself; any other
        // is judged by its kind alone.
        const bool nunca = a.conValor ? !Cumple(biblioteca, req, a.valor) : NuncaCumple(req, a.clase);
        if (nunca) {
            // The finding sits on the argument's text, or on its position when that part is empty,
            // or on the function name when the part has no position.
            const std::string_view donde = !c.partes[i].empty() ? a.texto : c.partes[i].data() ? c.partes[i] : escrito;
            Informar(donde, Severidad::Error, "E-TYPE",
                     "argument " + std::to_string(i + 1) + " of " + std::string(f->nombre) + " must be " +
                         std::string(QueDebeSer(req)) + ", and " + (a.texto.empty() ? std::string("''") : Citado(a.texto)) +
                         (a.conValor ? std::string(" is not") : " is " + std::string(NombreClase(a.clase))) +
                         ": the call always gives " + std::string(f->error));
            r.falla = true;
            return r;
        }
        // Only non-constant arguments can make the call possibly fail; a constant one either
        // passed or was reported above.
        puede = puede || (!a.conValor && PuedeNoCumplir(req, a.clase));
    }
    // The error text is handed up so that a library call taking this one's result can warn with
    // W-ERRFLOW.
    if (puede && !f->error.empty()) r.puedeFallar = std::string(f->error);
    // Each blank argument gets its own warning, including blank ones inside an otherwise valid
    // call.
    for (std::size_t i = 0; i < n; ++i) {
        if (!escaner::Recortar(c.partes[i]).empty()) continue;
        Informar(c.partes[i].data() ? c.partes[i] : escrito, Severidad::Aviso, "W-EMPTY",
                 "an empty argument is the text '', not the function's default (Str(5,,2) gives '')");
    }
    for (const Abstracto& a : argumentos) {
        // An argument that may give an error value is warned about only when it has not already
        // failed for certain.
        if (a.puedeFallar.empty() || a.falla) continue;
        Informar(a.texto, Severidad::Aviso, "W-ERRFLOW",
                 Citado(a.texto) + " may give the error value " + a.puedeFallar + ", which " +
                     std::string(f->nombre) + " would take as a text");
    }
    if (f->resultado == ResultadoFuncion::Cualquiera && !argumentos.empty()) {
        // Max: the kind its arguments share, if they share one.
        K comun = argumentos.front().clase;
        for (const Abstracto& a : argumentos) {
            if (a.clase != comun) comun = K::Desconocida;
        }
        r.clase = comun;
    }
    return r;
}

}  // namespace ovrin::diagnostico::detalle
