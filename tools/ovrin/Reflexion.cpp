/*
 * Looks up the engine's classes and free functions by name for the script protocol, and builds the
 * messages for the requests it rejects. Clases() holds the class tables in a fixed order.
 * BuscarClase, BuscarFuncion and the two TablaClase finders scan their lists linearly and answer
 * the first exact match, or nullptr. DescribirTipo names a value's kind in English.
 * ArgumentoInvalido and AridadInvalida put such text into an ErrorPeticion they throw, so neither
 * returns. NombreCpp turns a std::type_info into a short readable name.
 */
#include "Reflexion.h"

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "Enlace.h"

namespace ovrin::herramienta {

std::string DescribirTipo(const Valor& v) {
    switch (v.Tipo()) {
        case TipoValor::Nil: return "nil";
        case TipoValor::Logico: return "a logical";
        // Numbers share one kind, so integers and floating values are told apart here by EsEntero.
        case TipoValor::Numero: return v.EsEntero() ? "an integer" : "a floating number";
        case TipoValor::Texto: return "a text";
        case TipoValor::Fecha: return "a date";
        case TipoValor::Marca: return "a timestamp";
        case TipoValor::Array: return "an array";
        case TipoValor::Hash: return "a hash";
        // An object is named by its class, e.g. "a TBarcodeUtil object".
        case TipoValor::Objeto: return "a " + std::string(v.ComoObjeto().NombreClase()) + " object";
        case TipoValor::Callable: return "a callable";
    }
    // Reached only for a kind that none of the cases above names.
    return "a value";
}

void ArgumentoInvalido(std::size_t posicion, std::string_view esperado, const Valor& v) {
    // For example, position 2, "an array" and a text give "argument 2 must be an array, not a
    // text".
    throw ErrorPeticion("argument " + std::to_string(posicion) + " must be " + std::string(esperado) + ", not " +
                        DescribirTipo(v));
}

std::string NombreCpp(const std::type_info& tipo) {
    int estado = 0;
    // __cxa_demangle allocates its result with malloc, so std::free is the unique_ptr's deleter.
    std::unique_ptr<char, void (*)(void*)> nombre(abi::__cxa_demangle(tipo.name(), nullptr, nullptr, &estado),
                                                  std::free);
    // If demangling fails, the raw implementation name from type_info is used instead.
    std::string r = estado == 0 && nombre ? nombre.get() : tipo.name();
    auto dos = r.rfind("::");
    // Only the text after the last "::" is kept, so "ovrin::TEvaluadorFormulas" becomes
    // "TEvaluadorFormulas".
    return dos == std::string::npos ? r : r.substr(dos + 2);
}

void AridadInvalida(unsigned aridades, std::size_t dadas) {
    std::vector<std::size_t> validas;
    // Bit k of aridades set means k arguments are accepted, for k from 0 to kMaxArgumentos. The
    // mask 0b1110 gives {1, 2, 3}.
    for (std::size_t k = 0; k <= kMaxArgumentos; ++k)
        if ((aridades >> k) & 1u) validas.push_back(k);
    std::string m = "takes ";
    // A range is written only for more than two consecutive counts: {1,2,3} becomes "1 to 3",
    // {1,2} becomes "1 or 2", and {0,2,3} becomes "0, 2 or 3".
    bool seguidas = validas.size() > 2 && validas.back() - validas.front() + 1 == validas.size();
    if (seguidas) {
        m += std::to_string(validas.front()) + " to " + std::to_string(validas.back());
    } else {
        for (std::size_t i = 0; i < validas.size(); ++i) {
            if (i > 0) m += i + 1 == validas.size() ? " or " : ", ";
            m += std::to_string(validas[i]);
        }
    }
    // The singular is used only when the single accepted count is 1, as in "takes 1 argument, 0
    // given". The && keeps validas[0] from being read when there are more or fewer counts.
    m += validas.size() == 1 && validas[0] == 1 ? " argument" : " arguments";
    m += ", " + std::to_string(dadas) + " given";
    throw ErrorPeticion(m);
}

const Operacion* TablaClase::BuscarOperacion(std::string_view n) const {
    for (const Operacion& op : operaciones)
        if (op.nombre == n) return &op;
    return nullptr;
}

const Miembro* TablaClase::BuscarMiembro(std::string_view n) const {
    for (const Miembro& m : miembros)
        if (m.nombre == n) return &m;
    return nullptr;
}

std::span<const TablaClase* const> Clases() {
    // A function-local static, so it is built once, on the first call. The order here is the fixed
    // order the header promises.
    static const std::array<const TablaClase*, 5> clases = {&TablaEvaluador(), &TablaFuncFormulas(),
                                                            &TablaContexto(), &TablaBarcode(), &TablaConector()};
    return clases;
}

const TablaClase* BuscarClase(std::string_view nombre) {
    for (const TablaClase* c : Clases())
        if (c->nombre == nombre) return c;
    return nullptr;
}

std::span<const Funcion> Funciones() { return TablaFunciones(); }

const Funcion* BuscarFuncion(std::string_view nombre) {
    for (const Funcion& f : Funciones())
        if (f.nombre == nombre) return &f;
    return nullptr;
}

}  // namespace ovrin::herramienta
