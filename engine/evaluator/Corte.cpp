/*
 * Sorts a formula text into one kind of cut and splits it at the top level into a reusable Corte.
 * Cortar first clears every field. It then tries, in a fixed order, a literal or number, a leading
 * negation, .OR. then .AND., a comparison, a '+' sum, '-' or '*' '/' chains and a function call.
 * The first that applies sets the type and its pieces; text matched by none stays Argumento.
 */
#include "evaluator/internal/Corte.h"

#include "values/Ayudantes.h"
#include "values/Nombres.h"

namespace ovrin::escaner {

namespace {

// The prefix test ignores case; a text shorter than the prefix never matches.
bool EmpiezaSinCaja(std::string_view t, std::string_view prefijo) noexcept {
    return t.size() >= prefijo.size() && IgualSinCaja(t.substr(0, prefijo.size()), prefijo);
}

}  // namespace

void Cortar(std::string_view t, Corte& c) {
    c.tipo = Corte::Tipo::Argumento;
    c.expresion = {};
    c.partes.clear();
    c.pares.clear();
    c.comparacion = {};
    c.nombre = {};
    if (EsLiteralCompleto(t) || EsTextoNumerico(t)) {
        c.tipo = Corte::Tipo::Literal;
        return;
    }

    // A leading negation applies only when the text has no top-level .OR. or
    // .AND.; "NOT " and "!" keep the rest untrimmed.
    const Perfil perfil = PerfilNivelSuperior(t);
    // With a top-level .OR. or .AND., "NOT A .AND. B" is no negation and falls through to the And
    // split.
    auto sinLogicos = [&] {
        return !perfil.punto || (!TieneOperadorLogico(t, ".OR.") && !TieneOperadorLogico(t, ".AND."));
    };
    bool negacion = false;
    if (EmpiezaSinCaja(t, "NOT ")) {
        if (sinLogicos()) negacion = true, c.expresion = t.substr(4);
    } else if (EmpiezaSinCaja(t, ".NOT.")) {
        if (sinLogicos()) negacion = true, c.expresion = Recortar(t.substr(5));
    } else if (!t.empty() && t.front() == '!') {
        if (sinLogicos()) negacion = true, c.expresion = t.substr(1);
    }
    if (negacion) {
        c.tipo = Corte::Tipo::Not;
        return;
    }

    // .OR. is tried before .AND.; its size of 4 against 5 tells which matched.
    for (std::string_view op : {std::string_view(".OR."), std::string_view(".AND.")}) {
        if (!perfil.punto || !TieneOperadorLogico(t, op)) continue;
        PartirLogico(t, op, c.partes);
        c.tipo = op.size() == 4 ? Corte::Tipo::Or : Corte::Tipo::And;
        return;
    }

    if (perfil.comparador) {
        if (auto comparacion = PartirComparacion(t)) {
            c.tipo = Corte::Tipo::Comparacion;
            c.comparacion = *comparacion;
            return;
        }
    }

    if (perfil.mas) {
        PartirNivelSuperior(t, "+", c.partes);
        // A '+' split that gives one part is no sum, so its parts are cleared.
        if (c.partes.size() > 1) {
            c.tipo = Corte::Tipo::Suma;
            return;
        }
        c.partes.clear();
    }

    if (perfil.menos) PartirAritmetica(t, "-", true, c.pares);
    // '*' and '/' are tried only when the '-' split left at most one pair.
    if (c.pares.size() <= 1 && perfil.producto) PartirAritmetica(t, "*/", false, c.pares);
    if (c.pares.size() > 1) {
        c.tipo = Corte::Tipo::Aritmetica;
        return;
    }
    c.pares.clear();

    // For "F(a; b)" the name is "F", and the arguments are split at top-level ',' or ';'. An empty
    // inside gives no parts.
    if (EsLlamada(t)) {
        const std::size_t abre = t.find('(');
        c.tipo = Corte::Tipo::Funcion;
        c.nombre = t.substr(0, abre);
        // The arguments run to the byte before the last one (the ")").
        const std::string_view dentro = t.substr(abre + 1, t.size() - abre - 2);
        if (!Recortar(dentro).empty()) PartirNivelSuperior(dentro, ",;", c.partes);
    }
}

}  // namespace ovrin::escaner
