// The kept prefix of the assembled variable set.
#include "context/internal/PrefijoVariables.h"

#include <algorithm>

#include "context/TContextoEjecucion.h"
#include "context/internal/Comun.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ValorArray.h"

namespace ovrin {

namespace contexto {

// The shared test of the same value, and for numbers also the same form: an
// amount that changes its decimals or its width prints otherwise, so the
// prefix built from the old one no longer holds.
bool MismaEntrada(const Valor& a, const Valor& b) noexcept {
    // Rows of one query share their column names' texts; a short name is
    // the same when its bytes are.
    if (a.MismoTextoSabido(b)) return true;
    if (!MismoValor(a, b)) return false;
    return !a.EsNumero() ||
           (a.EsEntero() == b.EsEntero() && a.Decimales() == b.Decimales() && a.AnchoTexto() == b.AnchoTexto());
}

void Instantanea::Tomar(const Valor& registro) {
    entradas_.clear();
    conSello_ = registro.EsHash();
    if (conSello_) {
        entradas_ = registro.ComoHash().Entradas();
        sello_ = registro.ComoHash().SelloActual();
    }
}

bool Instantanea::Igual(const Valor& registro) const {
    if (!registro.EsHash()) return entradas_.empty();
    if (conSello_ && registro.ComoHash().SelloActual() == sello_) return true;
    const auto& actuales = registro.ComoHash().Entradas();
    if (actuales.size() != entradas_.size()) return false;
    for (std::size_t i = 0; i < actuales.size(); ++i) {
        if (!MismaEntrada(actuales[i].first, entradas_[i].first) ||
            !MismaEntrada(actuales[i].second, entradas_[i].second)) {
            return false;
        }
    }
    // The same entries in a record touched or replaced since: its stamp now
    // stands for them.
    sello_ = registro.ComoHash().SelloActual();
    conSello_ = true;
    return true;
}

}  // namespace contexto

namespace {

const Valor kSinRegistro;

const Valor& O(const Valor* v) { return v ? *v : kSinRegistro; }

// Whether each user-variable definition still holds the formula it held.
bool MismasFormulas(const Valor& userVars, const std::vector<Valor>& formulas,
                    std::vector<ValorHash::Sello>& sellos) {
    std::size_t i = 0;
    if (userVars.EsHash()) {
        for (const auto& [nombre, definicion] : userVars.ComoHash().Entradas()) {
            if (!definicion.EsHash()) continue;
            if (i >= formulas.size()) return false;
            const ValorHash& d = definicion.ComoHash();
            if (d.SelloActual() != sellos[i]) {
                if (!contexto::MismaEntrada(O(d.Buscar(std::string_view("formula"))), formulas[i])) return false;
                sellos[i] = d.SelloActual();
            }
            ++i;
        }
    }
    return i == formulas.size();
}

// How many entries of a user-variable or accumulator record are definitions.
std::size_t Definiciones(const Valor& registro) {
    if (!registro.EsHash()) return 0;
    std::size_t n = 0;
    for (const auto& [nombre, definicion] : registro.ComoHash().Entradas()) n += definicion.EsHash();
    return n;
}

// Whether `datos` holds, in order, exactly the `cuantos` keys `base` holds
// from `desde` on.
bool MismasClaves(const ValorHash& base, std::size_t desde, std::size_t cuantos, const Valor& datos) {
    if (!datos.EsHash()) return false;
    const auto& nuevas = datos.ComoHash().Entradas();
    const auto& puestas = base.Entradas();
    if (nuevas.size() != cuantos || desde + cuantos > puestas.size()) return false;
    for (std::size_t i = 0; i < nuevas.size(); ++i)
        if (!contexto::MismaEntrada(nuevas[i].first, puestas[desde + i].first)) return false;
    return true;
}

// Whether the run of `base` still holds what the source gives, writing the
// source's values over it when only they changed.
bool AlDia(contexto::Tramo& t, ValorHash& base, const Valor& fuente) {
    if (t.fuente.Igual(fuente)) return true;
    if (!t.enSitio || !MismasClaves(base, t.desde, t.cuantos, fuente)) return false;
    const auto& nuevas = fuente.ComoHash().Entradas();
    for (std::size_t i = 0; i < nuevas.size(); ++i) base.ValorEn(t.desde + i) = nuevas[i].second;
    t.fuente.Tomar(fuente);
    ++t.version;
    return true;
}

// The values written over a run since the reused set last had them.
void Copiar(const contexto::Tramo& t, const ValorHash& base, ValorHash& reusado) {
    if (t.versionReciclable == t.version) return;
    for (std::size_t i = t.desde; i < t.desde + t.cuantos; ++i) reusado.ValorEn(i) = base.Entradas()[i].second;
}

// Whether the frames, laid in order, give exactly the keys the set holds
// from `desde` to `fin`; if so their values are written over those entries
// (a detail record after another has the same fields), so that the frames
// need not be cut off and laid again.
bool MarcosEnSitio(ValorHash& conjunto, std::size_t desde, std::size_t fin, const ValorArray& marcos) {
    const auto& puestas = conjunto.Entradas();
    if (fin > puestas.size()) return false;
    std::size_t pos = desde;
    for (const Valor& marco : marcos.Elementos()) {
        if (!marco.EsHash()) continue;
        for (const auto& [clave, valor] : marco.ComoHash().Entradas()) {
            if (pos >= fin || !contexto::MismaEntrada(clave, puestas[pos].first)) return false;
            ++pos;
        }
    }
    if (pos != fin) return false;
    pos = desde;
    for (const Valor& marco : marcos.Elementos()) {
        if (!marco.EsHash()) continue;
        for (const auto& [clave, valor] : marco.ComoHash().Entradas()) conjunto.ValorEn(pos++) = valor;
    }
    return true;
}

// Whether `buscado` appears in `texto`, in any case, with no letter or '_'
// right before it, nor right after it unless it is a prefix. Fewer characters count as part of a name here
// than the formula reader takes, so this can only find too much.
bool NombraSinCaja(std::string_view texto, std::string_view buscado, bool comoPrefijo = false) {
    auto deNombre = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (buscado.size() > texto.size()) return false;
    for (std::size_t i = 0; i + buscado.size() <= texto.size(); ++i) {
        if (!IgualSinCaja(texto.substr(i, buscado.size()), buscado)) continue;
        const std::size_t fin = i + buscado.size();
        if ((i == 0 || !deNombre(texto[i - 1])) && (comoPrefijo || fin == texto.size() || !deNombre(texto[fin])))
            return true;
    }
    return false;
}

// Whether every user-variable formula leaves alone the user variables from
// its own on (see PrefijoVariables::usuariosSustituibles). A name counts as
// named wherever it stands in the text, in any case, even inside quotes:
// crude, but it can only say no too often.
bool UsuariosSustituibles(const Valor& userVars) {
    if (!userVars.EsHash()) return true;
    struct Usuario {
        Valor nombre, formula;
    };
    std::vector<Usuario> usuarios;
    for (const auto& [nombre, definicion] : userVars.ComoHash().Entradas()) {
        if (definicion.EsHash())
            usuarios.push_back({contexto::ComoValorTexto(nombre), contexto::FormulaDe(definicion.ComoHash())});
    }
    for (std::size_t i = 0; i < usuarios.size(); ++i) {
        const std::string_view texto = usuarios[i].formula.ComoTexto();
        if (NombraSinCaja(texto, "VAR.", true)) return false;
        for (std::size_t j = i; j < usuarios.size(); ++j) {
            const std::string_view nombre = RecortarNombre(usuarios[j].nombre.ComoTexto());
            if (nombre.empty() || NombraSinCaja(texto, nombre)) return false;
        }
    }
    return true;
}

// Whether `conjunto` ends, right after the frames, with exactly the user
// variables the last assembly put there, under the same names.
bool UsuariosEnSitio(const ValorHash& conjunto, const contexto::PrefijoVariables& p, const Valor& userVars) {
    if (!userVars.EsHash()) return false;
    std::size_t puestos = 0, k = 0;
    for (const auto& [nombre, definicion] : userVars.ComoHash().Entradas()) {
        if (!definicion.EsHash()) continue;
        if (k >= p.posicionesUsuarios.size()) return false;
        const std::size_t pos = p.posicionesUsuarios[k++];
        if (pos == contexto::PrefijoVariables::kNoPuesto) continue;
        if (pos != p.finMarcos + puestos++ || pos >= conjunto.Tamano() ||
            !contexto::MismaEntrada(conjunto.Entradas()[pos].first, contexto::ComoValorTexto(nombre))) {
            return false;
        }
    }
    return k == p.posicionesUsuarios.size() && conjunto.Tamano() == p.finMarcos + puestos;
}

}  // namespace

Ref<ValorHash> TContextoEjecucion::ArmarPrefijo(const Valor& conector, const Valor& datos, const Valor* userVars,
                                                const Valor* acumVars) {
    contexto::PrefijoVariables& p = *prefijo_;
    const bool vigente = p.valido && p.userVars.Igual(O(userVars)) &&
                         MismasFormulas(O(userVars), p.formulas, p.sellosFormulas) && p.acumVars.Igual(O(acumVars)) &&
                         AlDia(p.conector, *p.base, conector) && AlDia(p.datos, *p.base, datos);
    if (!vigente) {
        p.Vaciar();
        auto base = Crear<ValorHash>();
        base->Reservar(contexto::TamanoDe(&conector) + contexto::TamanoDe(&datos) + contexto::TamanoDe(userVars) +
                       contexto::TamanoDe(acumVars));
        const ValorHash* const antes = base.get();
        const std::size_t desde = conector.EsHash() ? conector.ComoHash().Tamano() : 0;
        contexto::AnadirFuentes(base, conector, datos, userVars);
        // Appended one after the other unless a name met the connector's,
        // which takes the general merge and another order.
        p.conector.cuantos = desde;
        p.datos.cuantos = datos.EsHash() ? datos.ComoHash().Tamano() : 0;
        p.datos.desde = desde;
        const bool enOrden = base.get() == antes && MismasClaves(*base, desde, p.datos.cuantos, datos);
        if (acumVars && acumVars->EsHash()) {
            for (const auto& [nombre, definicion] : acumVars->ComoHash().Entradas()) {
                if (!definicion.EsHash()) continue;
                Valor clave = contexto::NombreConPrefijo("SUM.", nombre);
                base->Asignar(clave, Valor::Entero(0));
                p.sumas.emplace_back(static_cast<std::size_t>(base->Posicion(clave)), std::move(clave));
            }
        }
        // A "VAR." or "SUM." name that met a data variable's took its place:
        // then no value may be written over it later.
        const bool sinCruces =
            base->Tamano() == desde + p.datos.cuantos + Definiciones(O(userVars)) + Definiciones(O(acumVars));
        p.datos.enSitio = enOrden && sinCruces;
        p.conector.enSitio = sinCruces && conector.EsHash();
        for (const auto& [clave, valor] : base->Entradas()) {
            if (clave.EsTexto()) p.nombres.push_back(HashNombre(clave.ComoTexto()));
        }
        std::sort(p.nombres.begin(), p.nombres.end());
        p.conector.fuente.Tomar(conector);
        p.datos.fuente.Tomar(datos);
        p.userVars.Tomar(O(userVars));
        if (userVars && userVars->EsHash()) {
            for (const auto& [nombre, definicion] : userVars->ComoHash().Entradas()) {
                if (!definicion.EsHash()) continue;
                const ValorHash& d = definicion.ComoHash();
                p.formulas.push_back(O(d.Buscar(std::string_view("formula"))));
                p.sellosFormulas.push_back(d.SelloActual());
                Valor texto = contexto::FormulaDe(d);
                p.textosFormulas.push_back(RecortarAmbos(texto.ComoTexto()).empty() ? Valor() : std::move(texto));
            }
        }
        p.acumVars.Tomar(O(acumVars));
        p.usuariosSustituibles = UsuariosSustituibles(O(userVars));
        p.base = std::move(base);
        p.valido = true;
    }

    // Sets handed out earlier keep their values: the last set is reused only
    // when the context is its one holder.
    Ref<ValorHash> resultado;
    p.marcosPuestos = false;
    p.usuariosPuestos = false;
    if (p.reciclable && p.reciclable->Referencias() == 1) {
        resultado = std::move(p.reciclable);
        // Between the evaluations of one detail record only the sums move,
        // and from one record to the next the frames keep their names: the
        // frames stay and just the user variables are made again.
        p.marcosPuestos = MarcosEnSitio(*resultado, p.base->Tamano(), p.finMarcos, *aVariablesLocales);
        p.usuariosPuestos = p.marcosPuestos && p.usuariosSustituibles && UsuariosEnSitio(*resultado, p, O(userVars));
        resultado->Truncar(p.usuariosPuestos ? resultado->Tamano() : p.marcosPuestos ? p.finMarcos : p.base->Tamano());
        Copiar(p.conector, *p.base, *resultado);
        Copiar(p.datos, *p.base, *resultado);
    } else {
        p.reciclable = nullptr;
        resultado = p.base->Copiar();
    }
    p.conector.versionReciclable = p.conector.version;
    p.datos.versionReciclable = p.datos.version;
    const ValorHash& acumuladores = *hAcumuladores;
    if (acumuladores.SelloClaves() != p.selloAcumuladores) {
        p.sumasEnAcumuladores.clear();
        for (const auto& suma : p.sumas) p.sumasEnAcumuladores.push_back(acumuladores.Posicion(suma.second));
        p.selloAcumuladores = acumuladores.SelloClaves();
    }
    for (std::size_t k = 0; k < p.sumas.size(); ++k) {
        const std::ptrdiff_t i = p.sumasEnAcumuladores[k];
        resultado->ValorEn(p.sumas[k].first) =
            i >= 0 ? acumuladores.Entradas()[static_cast<std::size_t>(i)].second : Valor::Entero(0);
    }
    return resultado;
}

}  // namespace ovrin
