// Splitting, predicates and classification of formula texts.
#include <string>
#include <vector>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Corte.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Nativo.h"
#include "evaluator/internal/Registros.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"

namespace ovrin {

namespace {

using escaner::ParOperando;

// Text form of an argument as a view (into the value, or into `almacen`).
std::string_view Vista(const Valor& v, std::string& almacen) { return ValorAStringVista(v, almacen); }

// Operator or separator bytes given as an array of one-byte texts or as
// one text holding them all.
std::string BytesDeLista(const Valor& lista) {
    // The text forms of array elements are concatenated, so ["+", "-"] gives "+-". Any other value
    // contributes its whole text form.
    std::string r;
    if (lista.EsArray()) {
        // One buffer serves every element. append copies each view before the next conversion can
        // overwrite the buffer.
        std::string almacen;
        for (const Valor& e : lista.ComoArray().Elementos()) r.append(Vista(e, almacen));
    } else {
        std::string almacen;
        r.assign(Vista(lista, almacen));
    }
    return r;
}

// The default text maker for ArrayDeTextos makes a fresh text from each view.
Valor TextoPropio(std::string_view t) { return Valor::Texto(t); }

// Clasificacion passes a sharing maker here, so its parts reuse long texts that are already cache
// keys.
template <class Texto = decltype(&TextoPropio)>
Valor ArrayDeTextos(const std::vector<std::string_view>& partes, Texto texto = &TextoPropio) {
    auto a = Crear<ValorArray>();
    a->Elementos().reserve(partes.size());
    for (std::string_view p : partes) a->Agregar(texto(p));
    return Valor::Array(std::move(a));
}

// Each entry is [operand text, operator]. An operator byte of 0 becomes nil, and any other byte
// becomes a one-byte text.
Valor ArrayDePares(const std::vector<ParOperando>& pares) {
    auto a = Crear<ValorArray>();
    a->Elementos().reserve(pares.size());
    for (const ParOperando& p : pares) {
        auto par = Crear<ValorArray>();
        par->Agregar(Valor::Texto(p.operando));
        par->Agregar(p.operador == 0 ? Valor() : Valor::Texto(std::string_view(&p.operador, 1)));
        a->Agregar(Valor::Array(std::move(par)));
    }
    return Valor::Array(std::move(a));
}

// A classification record that has only its "tipo" set.
Valor RegistroConTipo(registros::Clase clase) {
    Valor r = Valor::NuevoHash();
    r.ComoHash().Asignar("tipo", Valor::Texto(registros::TipoDeClase(clase)));
    return r;
}

}  // namespace

// --- Splitters ---------------------------------------------------------------

Valor TEvaluadorFormulas::SepararTopLevel(const Valor& texto, const Valor& separadores) {
    std::string almacen;
    std::vector<std::string_view> partes;
    // The separators reach the scanner as one string of bytes, however the caller gave them.
    escaner::PartirNivelSuperior(Vista(texto, almacen), BytesDeLista(separadores), partes);
    return ArrayDeTextos(partes);
}

Valor TEvaluadorFormulas::SepararPorSuma(const Valor& texto) {
    std::string almacen;
    std::vector<std::string_view> partes;
    escaner::PartirNivelSuperior(Vista(texto, almacen), "+", partes);
    return ArrayDeTextos(partes);
}

Valor TEvaluadorFormulas::SepararArgumentos(const Valor& texto) {
    std::string almacen;
    std::string_view t = Vista(texto, almacen);
    std::vector<std::string_view> partes;
    // A blank text is not split at all, so it gives an empty array rather than one empty argument.
    if (!escaner::Recortar(t).empty()) escaner::PartirNivelSuperior(t, ",;", partes);
    return ArrayDeTextos(partes);
}

Valor TEvaluadorFormulas::SepararPorOperadorLogico(const Valor& texto, const Valor& operador) {
    std::string almacen;
    std::string almacenOp;
    std::vector<std::string_view> partes;
    escaner::PartirLogico(Vista(texto, almacen), Vista(operador, almacenOp), partes);
    return ArrayDeTextos(partes);
}

Valor TEvaluadorFormulas::SepararComparacion(const Valor& texto) {
    std::string almacen;
    auto c = escaner::PartirComparacion(Vista(texto, almacen));
    // A text with no comparison gives nil instead of a record.
    if (!c) return Valor();
    Valor r = Valor::NuevoHash();
    ValorHash& h = r.ComoHash();
    h.Asignar("left", Valor::Texto(c->izquierda));
    h.Asignar("operator", Valor::Texto(c->operador));
    h.Asignar("right", Valor::Texto(c->derecha));
    return r;
}

Valor TEvaluadorFormulas::SepararPorOperadoresAritmeticos(const Valor& texto, const Valor& operadores,
                                                          bool permitirSigno) {
    std::string almacen;
    std::vector<ParOperando> pares;
    // permitirSigno is passed to the scanner unchanged; SepararPorResta always passes true.
    escaner::PartirAritmetica(Vista(texto, almacen), BytesDeLista(operadores), permitirSigno, pares);
    return ArrayDePares(pares);
}

Valor TEvaluadorFormulas::SepararPorResta(const Valor& texto) {
    std::string almacen;
    std::vector<ParOperando> pares;
    escaner::PartirAritmetica(Vista(texto, almacen), "-", true, pares);
    return ArrayDePares(pares);
}

// --- Parentheses and literals ---------------------------------------------------

Valor TEvaluadorFormulas::QuitarParentesisExternos(const Valor& texto) {
    std::string almacen;
    const std::string_view t = Vista(texto, almacen);
    // A text that does not start with "(" and end with ")" has no layer to
    // remove and comes back as it is, blanks included.
    if (t.size() < 2 || t.front() != '(' || t.back() != ')') return Valor::Texto(t);
    return Valor::Texto(escaner::QuitarParentesis(t));
}

bool TEvaluadorFormulas::ContieneLiteralTextoEnPartes(const Valor& partes) {
    if (!partes.EsArray()) return false;
    std::string almacen;
    for (const Valor& p : partes.ComoArray().Elementos()) {
        std::string_view t = escaner::Recortar(Vista(p, almacen));
        // A part counts as a text literal when, after trimming, it starts with a quote and ends
        // with the same quote.
        if (t.size() >= 1 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) return true;
    }
    return false;
}

Valor ZELTOUNESCAPEFORMULALITERAL(const Valor& contenido, const Valor& comilla) {
    std::string almacen;
    std::string almacenComilla;
    std::string_view q = ValorAStringVista(comilla, almacenComilla);
    // An empty quote value passes '\0' to Desescapar.
    return Valor::Texto(escaner::Desescapar(ValorAStringVista(contenido, almacen), q.empty() ? '\0' : q.front()));
}

// --- Classification -------------------------------------------------------------

Valor TEvaluadorFormulas::Clasificar(std::string_view texto, const Valor* propio) {
    // A cache hit returns the stored record as it is.
    if (const Valor* r = hFormulaPlanCache->Buscar(texto)) return *r;
    Valor r = Clasificacion(texto);
    // propio can serve as the key only when it views exactly the same bytes, same pointer and
    // size. The cache then shares its buffer instead of holding another copy.
    const bool suyo = propio && propio->EsTexto() && propio->ComoTexto().data() == texto.data() &&
                      propio->ComoTexto().size() == texto.size();
    hFormulaPlanCache->Asignar(suyo ? *propio : TextoCompartido(texto), r);
    return r;
}

Valor TEvaluadorFormulas::TextoCompartido(std::string_view texto) const {
    // Short texts live inside the value: nothing to share.
    if (texto.size() > Valor::kTextoCorto) {
        if (nativo_) {
            // The native store is checked first, then the two caches. The first key found is
            // returned, so the new value shares that key's buffer.
            if (const nativo::Compilado* c = nativo_->porTexto.Buscar(texto)) return c->texto;
        }
        for (const ValorHash* cache : {hFormulaPlanCache.get(), hExecutablePlanCache.get()}) {
            const std::ptrdiff_t p = cache->Posicion(texto);
            if (p >= 0) return cache->Entradas()[static_cast<std::size_t>(p)].first;
        }
    }
    return Valor::Texto(texto);
}

Valor TEvaluadorFormulas::Clasificacion(std::string_view t) {
    escaner::Corte c;
    // Cortar fills c with the kind of cut and the part views that the cases below copy into the
    // record.
    escaner::Cortar(t, c);
    using Tipo = escaner::Corte::Tipo;
    // A part already met as a formula of its own (the same branch in many
    // layout formulas) shares that text instead of holding a copy.
    auto compartido = [this](std::string_view p) { return TextoCompartido(p); };
    switch (c.tipo) {
        case Tipo::Literal:
        case Tipo::Argumento: return RegistroConTipo(c.tipo);
        case Tipo::Not: {
            Valor r = RegistroConTipo(c.tipo);
            r.ComoHash().Asignar("expresion", compartido(c.expresion));
            return r;
        }
        case Tipo::Or:
        case Tipo::And:
        case Tipo::Suma: {
            Valor r = RegistroConTipo(c.tipo);
            r.ComoHash().Asignar("partes", ArrayDeTextos(c.partes, compartido));
            return r;
        }
        case Tipo::Comparacion: {
            Valor r = RegistroConTipo(c.tipo);
            ValorHash& h = r.ComoHash();
            h.Asignar("left", compartido(c.comparacion.izquierda));
            h.Asignar("operator", Valor::Texto(c.comparacion.operador));
            h.Asignar("right", compartido(c.comparacion.derecha));
            return r;
        }
        case Tipo::Aritmetica: {
            Valor r = RegistroConTipo(c.tipo);
            r.ComoHash().Asignar("partes", ArrayDePares(c.pares));
            return r;
        }
        case Tipo::Funcion: {
            // "funcion" keeps the normalised name. "clave" is its trimmed upper-case form, which
            // ConstruirPlan tests for conditionals.
            std::string nombre = escaner::NormalizarNombre(c.nombre);
            Valor r = RegistroConTipo(c.tipo);
            ValorHash& h = r.ComoHash();
            h.Asignar("funcion", Valor::Texto(nombre));
            h.Asignar("argumentos", ArrayDeTextos(c.partes, compartido));
            h.Asignar("clave", Valor::Texto(AMayusculas(escaner::Recortar(nombre))));
            return r;
        }
    }
    // Reached only for a kind the switch does not list, which is then treated as an argument.
    return RegistroConTipo(Tipo::Argumento);
}

}  // namespace ovrin
