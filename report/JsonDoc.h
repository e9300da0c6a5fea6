// A small JSON document reader for report definitions: every node keeps the
// line and column where it starts, so a definition that breaks the rules can
// name the place, and numbers keep their literal text, so 12.50 reaches the
// engine with its two decimals.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovrin::informe {

struct NodoJson {
    enum class Tipo { Nulo, Logico, Numero, Texto, Lista, Objeto };

    Tipo tipo = Tipo::Nulo;
    bool logico = false;
    // Texts: the decoded UTF-8; numbers: the literal as written.
    std::string texto;
    std::vector<NodoJson> elementos;                     // lists
    std::vector<std::pair<std::string, NodoJson>> miembros;  // objects, in order
    std::size_t linea = 1;
    std::size_t columna = 1;

    // Defined in the source file, where the type is complete: defined here,
    // they would need the pairs of `miembros` complete inside this very
    // class, which clang with libstdc++ refuses.
    NodoJson();
    NodoJson(const NodoJson&);
    NodoJson(NodoJson&&) noexcept;
    NodoJson& operator=(const NodoJson&);
    NodoJson& operator=(NodoJson&&) noexcept;
    ~NodoJson();

    bool EsObjeto() const noexcept { return tipo == Tipo::Objeto; }
    bool EsLista() const noexcept { return tipo == Tipo::Lista; }
    bool EsTexto() const noexcept { return tipo == Tipo::Texto; }
    bool EsNumero() const noexcept { return tipo == Tipo::Numero; }
    bool EsLogico() const noexcept { return tipo == Tipo::Logico; }
    bool EsNulo() const noexcept { return tipo == Tipo::Nulo; }
    // A member of an object, or nullptr.
    const NodoJson* Miembro(std::string_view clave) const noexcept;
};

// Where and why a text is not JSON.
struct ErrorSintaxisJson {
    std::string mensaje;
    std::size_t linea = 1;
    std::size_t columna = 1;
};

// Reads a whole document (blanks around it allowed). Answers false and fills
// `error` for any text that is not JSON; never raises for any input. Nesting
// deeper than 128 levels and duplicate keys in one object are refused.
bool LeerDocumentoJson(std::string_view texto, NodoJson& raiz, ErrorSintaxisJson& error);

// The name of a node kind for messages: "an object", "a text"...
std::string_view NombreTipoJson(NodoJson::Tipo tipo) noexcept;

}  // namespace ovrin::informe
