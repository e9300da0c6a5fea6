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

#include "values/Nombres.h"
#include "values/Valor.h"
#include "values/ValorHash.h"

namespace ovrin::contexto {

// The entries of a record at one moment, to tell later whether the record
// still holds exactly the same keys and values.
class Instantanea {
public:
    void Tomar(const Valor& registro);
    bool Igual(const Valor& registro) const;
    void Vaciar() noexcept {
        entradas_.clear();
        conSello_ = false;
    }

private:
    std::vector<ValorHash::Entrada> entradas_;
    // The record's stamp when taken: while it holds, the entries need no
    // comparing, so a large unchanged record costs nothing per assembly.
    mutable ValorHash::Sello sello_{};
    mutable bool conSello_ = false;
};

// The same value, and for numbers also the same form (decimals, width).
bool MismaEntrada(const Valor& a, const Valor& b) noexcept;

// A run of a prefix's entries laid by one source in its own order, with no
// name shared with another source. A new record of that source with the
// same keys (a master row after another; a group break) is written over the
// run in place; `version` counts those writes, and the reused set holds the
// values of `versionReciclable`.
struct Tramo {
    Instantanea fuente;
    bool enSitio = false;
    std::size_t desde = 0, cuantos = 0;
    std::uint64_t version = 0;
    std::uint64_t versionReciclable = 0;

    void Vaciar() {
        fuente.Vaciar();
        enSitio = false;
        desde = cuantos = 0;
        version = versionReciclable = 0;
    }
};

struct PrefijoVariables {
    bool valido = false;
    // The connector's variables lie first; the data variables follow them.
    Tramo conector;
    Tramo datos;
    Instantanea userVars;
    // The "formula" entry of each user-variable definition that is a record.
    std::vector<Valor> formulas;
    // Each definition's stamp when its formula was last seen the same: while
    // it holds, the formula needs no look-up.
    std::vector<ValorHash::Sello> sellosFormulas;
    // The same formulas as the texts that are evaluated, nil for a blank one
    // (which gives ""): kept with the prefix, which is made anew when one of
    // them changes.
    std::vector<Valor> textosFormulas;
    Instantanea acumVars;

    Ref<ValorHash> base;
    // Position in `base` of each "SUM." entry and its name.
    std::vector<std::pair<std::size_t, Valor>> sumas;
    // Where each of them stood in the accumulator record, for as long as that
    // record keeps the key layout it had then (-1: absent).
    std::vector<std::ptrdiff_t> sumasEnAcumuladores;
    ValorHash::Sello selloAcumuladores{};
    // HashNombre of every text key of `base`, sorted.
    std::vector<std::uint64_t> nombres;
    // The last set assembled on `base` that kept base's entries where base
    // has them (frames and user variables only appended). Once nobody else
    // holds it, the next assembly cuts it back to the prefix instead of
    // copying the prefix again.
    Ref<ValorHash> reciclable;
    // Where the local frames end in `reciclable`.
    std::size_t finMarcos = 0;
    // Set by an assembly that found the frames of the reused set unchanged
    // and kept them, so that they are not laid over it again.
    bool marcosPuestos = false;
    // User variables are evaluated in order, each seeing the ones before it.
    // When no formula names a user variable at or after its own place, nor
    // goes through "VAR." (which could reach one), no formula can tell the
    // old values of later ones from their absence: the user variables of the
    // reused set are then rewritten where they stand instead of cut off and
    // added again.
    bool usuariosSustituibles = false;
    // Where the last assembly put each user variable that is a definition,
    // in order (kNoPuesto: its name was already in the set).
    static constexpr std::size_t kNoPuesto = static_cast<std::size_t>(-1);
    std::vector<std::size_t> posicionesUsuarios;
    // Set by an assembly that kept the user variables of the reused set.
    bool usuariosPuestos = false;

    void Vaciar() {
        valido = false;
        conector.Vaciar();
        datos.Vaciar();
        userVars.Vaciar();
        formulas.clear();
        sellosFormulas.clear();
        textosFormulas.clear();
        acumVars.Vaciar();
        base = nullptr;
        sumas.clear();
        sumasEnAcumuladores.clear();
        selloAcumuladores = {};
        nombres.clear();
        reciclable = nullptr;
        finMarcos = 0;
        marcosPuestos = false;
        usuariosSustituibles = false;
        posicionesUsuarios.clear();
        usuariosPuestos = false;
    }
};

}  // namespace ovrin::contexto
