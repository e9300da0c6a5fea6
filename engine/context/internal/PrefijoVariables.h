// The first part of an assembled variable set (connector variables, data
// variables, "VAR." formulas and "SUM." names), kept between assemblies.
//
// Between two detail records these sources rarely change, yet assembling them
// is most of the work of building a variable set. The prefix is reused while
// the sources hold the very same entries as when it was built (compared entry
// by entry, so a caller's change made in place is noticed); only the "SUM."
// values are written again each time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "values/Valor.h"
#include "values/ValorHash.h"

namespace ovrin::contexto {

// The entries of a record at one moment, to tell later whether the record
// still holds exactly the same keys and values.
class Instantanea {
public:
    void Tomar(const Valor& registro);
    bool Igual(const Valor& registro) const;
    void Vaciar() noexcept { entradas_.clear(); }

private:
    std::vector<ValorHash::Entrada> entradas_;
};

// Hash of a name as the case-insensitive look-up compares it (leading blanks
// and trailing spaces removed, ASCII letters upper-cased).
std::uint64_t HashNombre(std::string_view nombre) noexcept;

struct PrefijoVariables {
    bool valido = false;
    Instantanea conector;
    Instantanea datos;
    Instantanea userVars;
    // The "formula" entry of each user-variable definition that is a record.
    std::vector<Valor> formulas;
    Instantanea acumVars;

    Ref<ValorHash> base;
    // Position in `base` of each "SUM." entry and its name.
    std::vector<std::pair<std::size_t, Valor>> sumas;
    // HashNombre of every text key of `base`, sorted.
    std::vector<std::uint64_t> nombres;

    void Vaciar() {
        valido = false;
        conector.Vaciar();
        datos.Vaciar();
        userVars.Vaciar();
        formulas.clear();
        acumVars.Vaciar();
        base = nullptr;
        sumas.clear();
        nombres.clear();
    }
};

}  // namespace ovrin::contexto
