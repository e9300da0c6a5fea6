// The diagnostics walk: .OR./.AND., comparisons, "+", "-", "*" and "/", and
// why a piece cannot be read.
#include "evaluator/internal/Diagnostico.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Operaciones.h"
#include "functions/TFuncFormulas.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/Errores.h"

namespace ovrin::diagnostico::detalle {

namespace {

bool EsOperador(char c) noexcept { return std::string_view("+-*/<>=!").find(c) != std::string_view::npos; }

bool EsBlanco(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether the value, read by the library's date rules, is a date.
bool LeeComoFecha(TFuncFormulas* biblioteca, const Valor& v) {
    if (!biblioteca) return false;
    const Valor f = biblioteca->FechaDesdeValor(v);
    return f.EsFecha() && f.ComoDia() != kFechaVacia;
}

}  // namespace

// --- .OR. and .AND. --------------------------------------------------------------------------

Abstracto Recorrido::Logica(std::string_view t, const escaner::Corte& c, bool esOr) {
    Abstracto r;
    r.clase = K::Logico;
    r.constante = true;
    for (std::size_t i = 0; i < c.partes.size(); ++i) {
        // Parts after the first run only while the answer is still open.
        Condicional cond(*this, i > 0);
        const std::string_view parte = c.partes[i];
        // The message's word comes from ConPlan on the whole piece: "false" when the evaluator
        // compiles a plan for t, "true" when it does not.
        if (parte.empty()) {
            Informar(parte, Severidad::Aviso, "W-EMPTY",
                     std::string("an empty part of ") + (esOr ? ".OR." : ".AND.") + ": the engine takes it as " +
                         (ConPlan(t) ? "false" : "true"));
        }
        // Condicion trims the part, so an empty part becomes the constant true, and a truth word
        // becomes a logical constant.
        const Abstracto p = Condicion(parte);
        r.constante = r.constante && p.constante;
        r.falla = r.falla || p.falla;
    }
    return r;
}

// --- Comparisons --------------------------------------------------------------------------------

Abstracto Recorrido::Comparacion(std::string_view t, const escaner::Corte& c) {
    const escaner::Comparacion& k = c.comparacion;
    // Both sides are walked before any check here, so each side's own findings are reported first.
    Abstracto izquierda = Formula(k.izquierda);
    Abstracto derecha = Formula(k.derecha);
    Abstracto r;
    r.clase = K::Logico;
    r.constante = izquierda.constante && derecha.constante;
    r.falla = izquierda.falla || derecha.falla;
    for (const std::string_view lado : {k.izquierda, k.derecha}) {
        if (lado.empty()) {
            // The view of an empty side points where the side would stand.
            Informar(lado.data() ? lado : k.operador, Severidad::Aviso, "W-EMPTY",
                     "an empty side of '" + std::string(k.operador) + "': the engine compares with " +
                         (ConPlan(t) ? "false" : "''"));
        }
    }
    // The right side cut again at a comparison: a < b < c.
    const std::string_view derechaSola = escaner::QuitarParentesis(k.derecha);
    // Equal sizes mean the right side had no outer parentheses, so '(b < c)' is left alone as
    // deliberate grouping; the top-level profile must also show a comparator before the side is
    // cut again.
    if (derechaSola.size() == k.derecha.size() && !derechaSola.empty() &&
        escaner::PartirComparacion(derechaSola).has_value() && escaner::PerfilNivelSuperior(derechaSola).comparador) {
        escaner::Corte otro;
        escaner::Cortar(derechaSola, otro);
        if (otro.tipo == escaner::Corte::Tipo::Comparacion) {
            Informar(k.operador, Severidad::Aviso, "W-CHAIN",
                     "comparisons do not chain: the engine compares " + Citado(k.izquierda) + " with the logical " +
                         Citado(k.derecha) + "; join two comparisons with .AND.");
        }
    }
    // Once a side has failed, no kind warnings follow, so one bad operand does not also draw
    // W-ERRFLOW or W-KINDS.
    if (r.falla) return r;
    for (Abstracto* lado : {&izquierda, &derecha}) {
        // puedeFallar is filled by Aritmetica when an operand is a text of unknown value, and
        // names the error that step could give.
        if (!lado->puedeFallar.empty()) {
            Informar(lado->texto, Severidad::Aviso, "W-ERRFLOW",
                     Citado(lado->texto) + " may give the error value " + lado->puedeFallar +
                         ", which this comparison would take as a text");
        }
    }
    const K a = izquierda.clase;
    const K b = derecha.clase;
    auto fechaValor = [](K x) { return x == K::Fecha || x == K::Marca; };
    auto texto = [](K x) { return x == K::Texto || x == K::TextoNumerico || x == K::FechaTexto || x == K::FechaSerial; };
    // A date or timestamp against any text kind (plain, numeric, date-like or serial) draws
    // W-DATECMP.
    if ((fechaValor(a) && texto(b)) || (fechaValor(b) && texto(a))) {
        const Abstracto& fecha = fechaValor(a) ? izquierda : derecha;
        Informar(k.operador, Severidad::Aviso, "W-DATECMP",
                 "a date and a text are never equal: " + Citado(fecha.texto) +
                     " is a date value; compare DToS(" + Cita(fecha.texto) + ") with a yyyymmdd text");
        // Returning here matters: Fecha against TextoNumerico would also reach W-KINDS below, as
        // their groups are 3 and 1.
        return r;
    }
    // Kinds that never meet: numbers (and numeric texts) only meet numbers
    // and texts that read as numbers; other kinds only themselves.
    auto grupo = [](K x) -> int {
        switch (x) {
            case K::Numero:
            case K::TextoNumerico:
            case K::FechaSerial: return 1;
            case K::FechaTexto: return 2;
            case K::Fecha: return 3;
            case K::Marca: return 4;
            case K::Logico: return 5;
            case K::Nil: return 6;
            case K::Registro: return 7;
            case K::Desconocida:
            case K::Texto: return 0;
        }
        // Reached only for a value outside the listed kinds, which is then treated like group 0.
        return 0;
    };
    // Example: Numero (group 1) against Logico (group 5) warns; Texto (group 0) against Logico
    // does not.
    if (grupo(a) != 0 && grupo(b) != 0 && grupo(a) != grupo(b)) {
        Informar(k.operador, Severidad::Aviso, "W-KINDS",
                 "values of different kinds (" + std::string(NombreClase(a)) + " and " + std::string(NombreClase(b)) +
                     ") are only ever unequal: '" + std::string(k.operador) + "' always gives " +
                     ((k.operador == "!=" || k.operador == "<>") ? "true" : "false"));
    }
    return r;
}

// --- "+" ---------------------------------------------------------------------------------------

Abstracto Recorrido::Suma(std::string_view t, const escaner::Corte& c) {
    // Starts as a constant and is cleared by the first part that is not; falla is set by any
    // failing part.
    Abstracto r;
    r.constante = true;
    std::vector<Abstracto> partes;
    partes.reserve(c.partes.size());
    for (const std::string_view p : c.partes) {
        if (p.empty()) {
            // A part with no position falls back to the whole sum's place.
            Informar(p.data() ? p : t, Severidad::Aviso, "W-EMPTY",
                     std::string("an empty part of '+' adds ") + (ConPlan(t) ? "false" : "''") +
                         ": the engine joins the parts as texts");
        }
        partes.push_back(Formula(p));
        r.constante = r.constante && partes.back().constante;
        r.falla = r.falla || partes.back().falla;
    }
    bool todosNumeros = true;
    bool algunoNoNumero = false;
    const Abstracto* fecha = nullptr;
    const Abstracto* numero = nullptr;
    for (const Abstracto& p : partes) {
        todosNumeros = todosNumeros && p.clase == K::Numero;
        // Desconocida parts do not count as non-numbers, so Numero plus Desconocida stays
        // Desconocida, not Texto.
        algunoNoNumero = algunoNoNumero || (p.clase != K::Numero && p.clase != K::Desconocida);
        // The first date and the first number are kept as pointers into partes, which no longer
        // grows after the first loop, so they stay valid.
        if (!fecha && EsFecha(p.clase)) fecha = &p;
        if (!numero && p.clase == K::Numero) numero = &p;
    }
    r.clase = todosNumeros ? K::Numero : algunoNoNumero ? K::Texto : K::Desconocida;
    // Example: a date plus 5 warns on the "5" and suggests AddDays; when a part has failed,
    // nothing is reported.
    if (fecha && numero && !r.falla) {
        Informar(numero->texto, Severidad::Aviso, "W-JOIN",
                 "'+' adds only numbers: " + Citado(fecha->texto) + " is " + std::string(NombreClase(fecha->clase)) +
                     ", so the engine writes " + Citado(numero->texto) + " after its text; add days with AddDays(" +
                     Cita(fecha->texto) + ", " + Cita(numero->texto) + ")");
    }
    return r;
}

// --- "-", "*" and "/" ----------------------------------------------------------------------------

Abstracto Recorrido::Aritmetica(std::string_view t, const escaner::Corte& c) {
    // The result class is always Numero, whatever the operands.
    Abstracto r;
    r.clase = K::Numero;
    r.constante = true;
    // The library may be null; LeeComoFecha then treats no value as a date.
    TFuncFormulas* biblioteca = en_.evaluador->oFuncFormulas.get();
    // Operator bytes standing between two kept operands (or before the
    // first, or after the last) beyond the one the engine applies.
    auto hueco = [&](std::size_t desde, std::size_t hasta, bool extremo) {
        // Only '-', '*' and '/' are counted in t[desde, hasta); the first and last positions bound
        // the highlighted span.
        std::size_t operadores = 0, primero = hasta, ultimo = hasta;
        for (std::size_t i = desde; i < hasta; ++i) {
            if (t[i] == '-' || t[i] == '*' || t[i] == '/') {
                if (operadores++ == 0) primero = i;
                ultimo = i;
            }
        }
        const std::size_t base = Desde(t);
        // At either end, any operator counts as a missing operand. Between two operands one
        // operator is expected, so only a second one warns, and the warning covers the whole run.
        if (extremo && operadores > 0) {
            InformarEn(base + primero, 1, Severidad::Aviso, "W-EMPTY",
                       "an operand is missing beside '" + std::string(1, t[primero]) +
                           "': the engine skips the operator");
        } else if (!extremo && operadores > 1) {
            InformarEn(base + primero, ultimo - primero + 1, Severidad::Aviso, "W-OPS",
                       "two operators in a row: the engine skips the empty operand between them and applies the "
                       "last one ('2 ** 10' is 20)");
        }
    };
    std::vector<Abstracto> operandos;
    std::size_t fin = 0;
    for (std::size_t i = 0; i < c.pares.size(); ++i) {
        const escaner::ParOperando& par = c.pares[i];
        // Each operand's offset comes from pointer subtraction, so every operand view must lie
        // inside t.
        const std::size_t inicio = static_cast<std::size_t>(par.operando.data() - t.data());
        // Example "2 ** 10": after "2", fin is 1; "10" starts at 5; the gap " ** " holds two
        // operators, so W-OPS marks the "**".
        hueco(fin, inicio, i == 0);
        fin = inicio + par.operando.size();
        operandos.push_back(Formula(par.operando));
        r.constante = r.constante && operandos.back().constante;
        r.falla = r.falla || operandos.back().falla;
    }
    // The text after the last operand is checked as an end.
    hueco(fin, t.size(), true);
    // A failed operand stops the type checks, so only the first cause is reported.
    if (r.falla) return r;

    // Each step: numbers (or numeric texts) for every operator, or for "-"
    // two values that read as dates (a difference in days). After the first
    // step the running result is a number.
    auto nuncaFecha = [&](const Abstracto& x) {
        // When the value is known, the library decides whether it is a date. Otherwise only
        // logical, nil and record kinds are ruled out.
        if (x.conValor) return !LeeComoFecha(biblioteca, x.valor);
        return x.clase == K::Logico || x.clase == K::Nil || x.clase == K::Registro;
    };
    // A known value is tested directly; an unknown one by its kind through NuncaNumero.
    auto noNumero = [](const Abstracto& x) { return x.conValor ? !ovrin::EsNumerico(x.valor) : NuncaNumero(x.clase); };
    // A text with no known value may or may not read as a number at run time.
    auto incierto = [](const Abstracto& x) { return !x.conValor && x.clase == K::Texto; };
    for (std::size_t i = 1; i < operandos.size(); ++i) {
        const Abstracto& o = operandos[i];
        const char op = c.pares[i].operador;
        const bool primero = i == 1;
        // previo is always the first operand. It is consulted only on the first step, since later
        // steps start from a number.
        const Abstracto& previo = operandos[0];
        // The side that breaks the step: this operand, or (first step only)
        // the one before it.
        const Abstracto* culpable = nullptr;
        if (op == '-') {
            // With '-', a non-number is blamed only if it also cannot be a date. The current
            // operand is tested before the first one.
            const bool sinNumeros = noNumero(o) || (primero && noNumero(previo));
            if (sinNumeros && nuncaFecha(o)) culpable = &o;
            else if (sinNumeros && primero && nuncaFecha(previo)) culpable = &previo;
        } else if (noNumero(o)) {
            culpable = &o;
        } else if (primero && noNumero(previo)) {
            culpable = &previo;
        }
        if (culpable) {
            // The other side is used only for the AddDays hint, given when it is a date.
            const Abstracto& otro = culpable == &o ? previo : o;
            std::string m = std::string("'") + op + "' needs numbers";
            if (op == '-') m += ", or two dates for a difference in days";
            m += ": " + Citado(culpable->texto) + " is " + std::string(NombreClase(culpable->clase));
            if (op == '-' && EsFecha(otro.clase)) m += "; to go back in days use AddDays(date, -n)";
            Informar(culpable->texto, Severidad::Error, "E-TYPE",
                     m + "; the engine gives " + errores::OperandoNoValido(Cita(o.texto)));
            r.falla = true;
            // The first failing step marks the piece failed and ends the walk, so a chain reports
            // at most one E-TYPE.
            return r;
        }
        // This is recorded, not reported. Comparacion turns it into W-ERRFLOW.
        if (incierto(o) || (primero && incierto(previo))) r.puedeFallar = errores::OperandoNoValido(Cita(o.texto));
        // Only a divisor with a known numeric value is checked; it is read as a number from its
        // text form and compared with 0.
        if (op == '/' && o.conValor && ovrin::EsNumerico(o.valor) &&
            TextoANumero(ValorAString(o.valor)).ComoDoble() == 0) {
            Informar(o.texto, Severidad::Aviso, "W-DIV0", "dividing by 0: the engine gives 0");
        }
    }
    return r;
}

// --- Unreadable pieces ----------------------------------------------------------------------------

void Recorrido::OperandoInvalido(std::string_view t) {
    // Every message below ends with the error value the engine gives for the whole piece.
    const std::string cola = ": the engine gives " + errores::OperandoNoValido(Cita(t));
    const std::size_t base = Desde(t);
    char comilla = 0;
    // abre holds the last opening quote, sobrante the first ')' with nothing open, and pila the
    // positions of '(' not yet closed.
    std::size_t abre = 0, sobrante = std::string_view::npos;
    std::vector<std::size_t> pila;
    bool igual = false, dosOperandos = false;
    // A single scan skips quoted text and gathers every clue. The chain below then reports only
    // the first cause that matches.
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char ch = t[i];
        if (comilla) {
            if (ch == comilla) comilla = 0;
            continue;
        }
        if (ch == '"' || ch == '\'') {
            comilla = ch;
            abre = i;
        } else if (ch == '(') {
            pila.push_back(i);
        } else if (ch == ')') {
            // Only the first stray ')' is kept.
            if (pila.empty() && sobrante == std::string_view::npos) sobrante = i;
            if (!pila.empty()) pila.pop_back();
        } else if (pila.empty() && ch == '=' && (i == 0 || std::string_view("=<>!").find(t[i - 1]) == std::string_view::npos) &&
                   (i + 1 == t.size() || t[i + 1] != '=')) {
            igual = true;
        } else if (pila.empty() && EsBlanco(ch) && i > 0 && !EsBlanco(t[i - 1]) && !EsOperador(t[i - 1])) {
            std::size_t j = i;
            while (j < t.size() && EsBlanco(t[j])) ++j;
            if (j < t.size() && !EsOperador(t[j])) dosOperandos = true;
        }
    }
    auto palabra = [&](std::string_view w) {
        // Appended, not chained with "+" (see Citado).
        std::string m(1, ' '), buscada(1, ' ');
        m += AMayusculas(t);
        m += ' ';
        buscada += w;
        buscada += ' ';
        return m.find(buscada) != std::string::npos;
    };
    // The checks run in a fixed order: quotes, parentheses, blanks, operators, then words. The
    // first match is the only finding.
    if (comilla) {
        InformarEn(base + abre, 1, Severidad::Error, "E-QUOTE", "this quote is never closed" + cola);
    } else if (sobrante != std::string_view::npos) {
        InformarEn(base + sobrante, 1, Severidad::Error, "E-PAREN", "this ')' closes nothing" + cola);
    } else if (!pila.empty()) {
        InformarEn(base + pila.back(), 1, Severidad::Error, "E-PAREN", "this '(' is never closed" + cola);
    } else if (EsBlanco(t.back())) {
        Informar(t, Severidad::Error, "E-OPERAND",
                 Citado(t) + " ends in a line break or a tab, which the engine does not trim at the end of a "
                 "piece" + cola);
    } else if (t.back() == '=' && base + t.size() < formula_.size() &&
               (formula_[base + t.size()] == '>' || formula_[base + t.size()] == '<')) {
        InformarEn(base + t.size() - 1, 2, Severidad::Error, "E-OPERAND",
                   std::string("'=") + formula_[base + t.size()] + "' is no operator: write '" +
                       formula_[base + t.size()] + "='" + cola);
    } else if (EsOperador(t.back())) {
        // A '-' right after '*' or '/' is cut as an operator, not a sign.
        std::size_t j = base + t.size();
        while (j < formula_.size() && EsBlanco(formula_[j])) ++j;
        // The formula is read past the piece to see whether a '-' follows '*' or '/', as in "3 *
        // -2".
        const bool signo = (t.back() == '*' || t.back() == '/') && j < formula_.size() && formula_[j] == '-';
        InformarEn(base + t.size() - 1, 1, Severidad::Error, "E-EMPTY",
                   std::string("an operand is missing after '") + t.back() + "'" +
                       (signo ? " (a '-' after another operator is no sign: put the negative number in parentheses)"
                              : "") +
                       cola);
    } else if (EsOperador(t.front()) && t.front() != '-') {
        InformarEn(base, 1, Severidad::Error, "E-EMPTY",
                   std::string("an operand is missing before '") + t.front() + "'" + cola);
    } else if (t.front() == '-' && t.size() > 1 && EsBlanco(t[1])) {
        Informar(t, Severidad::Error, "E-OPERAND", "a sign must touch its number ('-5', not '- 5')" + cola);
    } else if (t.find("&&") != std::string_view::npos || t.find("||") != std::string_view::npos || palabra("AND") ||
               palabra("OR")) {
        Informar(t, Severidad::Error, "E-OPERAND", "'and' and 'or' are written .AND. and .OR." + cola);
    } else if (igual) {
        Informar(t, Severidad::Error, "E-OPERAND", "a single '=' is no comparison: write ==" + cola);
    } else if (dosOperandos) {
        Informar(t, Severidad::Error, "E-OPERAND", "two operands with no operator between them" + cola);
    } else {
        Informar(t, Severidad::Error, "E-OPERAND", "the engine cannot read " + Citado(t) + " as a value" + cola);
    }
}

}  // namespace ovrin::diagnostico::detalle
