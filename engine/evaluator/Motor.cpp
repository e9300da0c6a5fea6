// Engine functions and the execution state.
#include <algorithm>
#include <cstdint>
#include <string>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Motor.h"
#include "evaluator/internal/Operaciones.h"
#include "evaluator/internal/Reglas.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ErrorOvrin.h"
#include "values/Errores.h"

namespace ovrin {

namespace {

// The names answered from the run's state, in the order they are searched.
constexpr std::string_view kFuncionesMotor[] = {
    "PAGE",     "PAGES", "TOTALPAGES", "LASTPAGE", "PAGEBY",       "TOTALPAGESBY",  "LASTPAGEBY",   "ASKSTRING",
    "PROJECTPATH", "SUM", "PREVIOUS",  "NEXT",     "RECNO",        "RECCOUNT",      "GROUPCHANGED", "ISFIRSTRECORD",
    "ISLASTRECORD",
};

}  // namespace

namespace motor {
// The span covers the table above, in its search order.
std::span<const std::string_view> Nombres() noexcept { return kFuncionesMotor; }
}  // namespace motor

// The nine keys are inserted in a fixed order. SetEstadoEjecucion compares keys by position
// against this order. An index of -1 and a total of 0 mean that no detail record is current.
Valor TEvaluadorFormulas::EstadoEjecucionPorDefecto() {
    Valor r = Valor::NuevoHash();
    ValorHash& h = r.ComoHash();
    h.Asignar("nPaginaActual", Valor::Entero(1));
    h.Asignar("nTotalPaginas", Valor::Entero(1));
    h.Asignar("lTotalPaginasConocido", Valor::Logico(true));
    h.Asignar("lLastPageDisponible", Valor::Logico(true));
    h.Asignar("nIndiceRegistro", Valor::Entero(-1));
    h.Asignar("nTotalRegistros", Valor::Entero(0));
    h.Asignar("hRegistroAnterior", Valor::NuevoHash());
    h.Asignar("hRegistroSiguiente", Valor::NuevoHash());
    h.Asignar("hPaginacionPorClave", Valor::NuevoHash());
    return r;
}

TEvaluadorFormulas& TEvaluadorFormulas::SetEstadoEjecucion(const Valor& estado) {
    // The context calls this before evaluations, so the defaults are built
    // once and copied (the merge of the defaults with the state, in place).
    if (!estadoPorDefecto_) estadoPorDefecto_ = EstadoEjecucionPorDefecto().RefHash();
    // The state record nobody else holds, still laid out as the defaults, is
    // refilled where it stands: one state is written per detail record. The
    // given values go in first, so that only the defaults they leave are put
    // back (the context gives the neighbour records at every record).
    const auto& defectos = estadoPorDefecto_->Entradas();
    // n is the number of defaults. Slot i of a refilled record holds default key i.
    const std::size_t n = defectos.size();
    Ref<ValorHash> r;
    // rellenar is set when the existing record is reused in place instead of starting from a copy
    // of the defaults.
    bool rellenar = false;
    // The defaults are the nine above: which ones the state gave fits a word.
    if (hEstadoEjecucion && hEstadoEjecucion->Referencias() == 1 && hEstadoEjecucion->Tamano() == n && n <= 64) {
        // Refilled in place, the record keeps its keys: once they are found
        // to be the defaults', its key layout says so from then on.
        bool mismas = hEstadoEjecucion->SelloClaves() == selloEstadoPropio_;
        // A different key seal forces a check of the keys slot by slot against the defaults. Once
        // they match, the seal is remembered, so the next call skips the check.
        if (!mismas) {
            const auto& actuales = hEstadoEjecucion->Entradas();
            mismas = true;
            for (std::size_t i = 0; i < n && mismas; ++i) {
                mismas = actuales[i].first.EsTexto() && actuales[i].first.ComoTexto() == defectos[i].first.ComoTexto();
            }
            if (mismas) selloEstadoPropio_ = hEstadoEjecucion->SelloClaves();
        }
        if (mismas) {
            r = hEstadoEjecucion;
            rellenar = true;
        }
    }
    // Otherwise the record starts as a copy of the defaults.
    if (!r) r = estadoPorDefecto_->Copiar();
    std::uint64_t dadas = 0;  // the defaults the state gave, when refilling
    if (estado.EsHash()) {
        // A given key that is a default key replaces the default in its
        // place; other keys append.
        const ValorHash& dado = estado.ComoHash();
        const std::vector<std::size_t>& destinos = DestinosEstado(dado);
        const auto& entradas = dado.Entradas();
        for (std::size_t j = 0; j < entradas.size(); ++j) {
            const auto& [clave, valor] = entradas[j];
            const std::size_t encontrada = destinos[j];
            // destinos[j] below n is the slot of the matching default key. A value of n means the
            // key is not a default key. For example, with n = 9, a given "nPaginaActual" goes to
            // slot 0 and a given "cExtra" is appended.
            if (encontrada < n) {
                r->ValorEn(encontrada) = valor;
                // Bit i records that slot i came from the given state, so the loop below leaves it
                // alone. The n <= 64 check above keeps every slot inside the word.
                if (rellenar) dadas |= std::uint64_t{1} << encontrada;
            } else {
                r->Asignar(clave, valor);
            }
        }
    }
    // A record reused in place still holds the previous call's values, so every default slot the
    // state did not give is reset here.
    for (std::size_t i = 0; rellenar && i < n; ++i) {
        if ((dadas >> i) & 1U) continue;
        Valor& actual = r->ValorEn(i);
        const Valor& defecto = defectos[i].second;
        // An empty record only this state holds is as good as a new one.
        if (defecto.EsHash()) {
            // An empty hash held only by this record is kept as it is, which saves an allocation.
            // Any other value is replaced by a new empty hash.
            if (!(actual.EsHash() && actual.ComoHash().Vacio() && actual.ComoHash().Referencias() == 1))
                actual = Valor::NuevoHash();
        } else {
            actual = defecto;
        }
    }
    // A default record the state did not replace is made anew, so that no
    // two states share one (callers may fill it in place).
    for (std::size_t i = 0; i < estadoPorDefecto_->Tamano(); ++i) {
        const Valor& defecto = estadoPorDefecto_->Entradas()[i].second;
        // The check is by identity, not by content. A slot that holds the default's very hash
        // instance gets a new empty one.
        if (defecto.EsHash() && r->Entradas()[i].second.MismaInstancia(defecto)) r->ValorEn(i) = Valor::NuevoHash();
    }
    hEstadoEjecucion = std::move(r);
    ClearResolvedVariableCache();
    return *this;
}

// Maps each entry of the given hash, in order, to the slot of the default key with the same text,
// or to n when there is none. The result is cached in destinosEstado_ and keyed on the given
// hash's key seal and size.
const std::vector<std::size_t>& TEvaluadorFormulas::DestinosEstado(const ValorHash& dado) {
    // Where a key goes depends on its text alone, and the context refills
    // one record at every detail record: the answer holds while that
    // record's keys do.
    if (dado.SelloClaves() == selloEstadoDado_ && destinosEstado_.size() == dado.Tamano()) return destinosEstado_;
    const auto& defectos = estadoPorDefecto_->Entradas();
    const std::size_t n = defectos.size();
    destinosEstado_.clear();
    // The context gives them nearly in the defaults' order, so the search
    // starts after the last one found.
    std::size_t cursor = 0;
    for (const auto& [clave, valor] : dado.Entradas()) {
        std::size_t encontrada = n;
        for (std::size_t k = 0; clave.EsTexto() && k < n; ++k) {
            // The search wraps around. With n = 9 and cursor 8, the slots are tried in the order
            // 8, 0, 1, and so on. A key that is not text is never matched and gets n.
            const std::size_t i = (cursor + k) % n;
            if (defectos[i].first.ComoTexto() == clave.ComoTexto()) {
                encontrada = i;
                break;
            }
        }
        destinosEstado_.push_back(encontrada);
        if (encontrada < n) cursor = encontrada + 1;
    }
    selloEstadoDado_ = dado.SelloClaves();
    return destinosEstado_;
}

// The name is normalised first, then tested against each engine name with StartsWith. The first
// hit answers true.
bool TEvaluadorFormulas::EsMotor(std::string_view nombre) const {
    char buffer[32];
    std::string largo;
    std::string_view clave = escaner::Normalizar(nombre, buffer, sizeof buffer, largo);
    for (std::string_view f : kFuncionesMotor) {
        if (ovrin::StartsWith(f, clave)) return true;
    }
    return false;
}

namespace {

// An exact lookup is tried first. BuscarSinCaja is used only when the exact key is absent.
const Valor* LeerSinCaja(const ValorHash& h, std::string_view clave) {
    if (const Valor* v = h.Buscar(clave)) return v;
    return h.BuscarSinCaja(clave);
}

[[noreturn]] void ErrorDeEstado(std::string_view clave) {
    throw ErrorOvrin("BASE", kErrorArgumento, "Argument error: execution state entry of the wrong kind",
                     std::string(clave));
}

// Returns an empty view when there is no argument array, when the index is past its end, or when
// the argument is not text. The text returned is the argument's formula text, not its value.
std::string_view TextoDeArgumento(const ValorArray* argumentos, std::size_t i) {
    if (!argumentos || argumentos->Tamano() <= i) return {};
    const Valor& a = argumentos->Elementos()[i];
    return a.EsTexto() ? a.ComoTexto() : std::string_view();
}

// The platform's directory separator.
#ifdef _WIN32
constexpr char kSeparador = '\\';
#else
constexpr char kSeparador = '/';
#endif

}  // namespace

// An absent entry gives the default. A present entry that is not a number throws. A number is
// truncated to its integer part, so 2.9 reads as 2.
std::int64_t TEvaluadorFormulas::NumeroDeEstado(std::string_view clave, std::int64_t defecto) const {
    const Valor* v = LeerSinCaja(*hEstadoEjecucion, clave);
    if (!v) return defecto;
    if (!v->EsNumero()) ErrorDeEstado(clave);
    return ParteEntera(*v).ComoEntero();
}

// nil reads as false. Any other value that is not logical throws.
bool TEvaluadorFormulas::LogicoDeEstado(std::string_view clave) const {
    const Valor* v = LeerSinCaja(*hEstadoEjecucion, clave);
    if (!v) return true;  // both logical entries default to true
    if (v->EsNil()) return false;
    if (!v->EsLogico()) ErrorDeEstado(clave);
    return v->ComoLogico();
}

const Valor* TEvaluadorFormulas::EntradaDeEstado(std::string_view clave) const {
    return LeerSinCaja(*hEstadoEjecucion, clave);
}

const Valor* TEvaluadorFormulas::Opcion(std::string_view clave) const { return LeerSinCaja(*hOpciones, clave); }

// Dispatches on the normalised name. Most answers come from the execution state, and out-of-range
// state is clamped. primero is the first argument's unevaluated text, which the key, sum and
// neighbour functions evaluate themselves.
Valor TEvaluadorFormulas::MotorVista(std::string_view nombre, const ValorArray* argumentos, const Valor& variables) {
    char buffer[32];
    std::string largo;
    const std::string_view clave = escaner::Normalizar(nombre, buffer, sizeof buffer, largo);
    const std::string_view primero = TextoDeArgumento(argumentos, 0);
    auto pagina = [&] { return std::max<std::int64_t>(1, NumeroDeEstado("nPaginaActual", 1)); };
    auto paginas = [&] { return std::max<std::int64_t>(1, NumeroDeEstado("nTotalPaginas", 1)); };
    auto indice = [&] { return NumeroDeEstado("nIndiceRegistro", -1); };
    auto total = [&] { return NumeroDeEstado("nTotalRegistros", 0); };
    auto ultimoRegistro = [&] {
        const std::int64_t i = indice();
        const std::int64_t t = total();
        // The record is the last one when the zero-based index is the final one. With index 4 and
        // total 5 this is true. With no current record (-1) or an empty total it is false.
        return i >= 0 && t > 0 && i == t - 1;
    };
    if (clave == "PAGE") return Valor::Entero(pagina());
    if (clave == "PAGES" || clave == "TOTALPAGES") return Valor::Entero(paginas());
    // When the total page count is unknown, the last record decides. Otherwise the current page is
    // compared with the total, so page 3 of 3 is the last page.
    if (clave == "LASTPAGE") {
        if (!LogicoDeEstado("lLastPageDisponible")) return Valor::Logico(false);
        if (!LogicoDeEstado("lTotalPaginasConocido")) return Valor::Logico(ultimoRegistro());
        return Valor::Logico(pagina() >= paginas());
    }
    if (clave == "PAGEBY") return Valor::Entero(PaginaPorClave(primero, variables));
    if (clave == "TOTALPAGESBY") return Valor::Entero(TotalPaginasPorClave(primero, variables));
    if (clave == "LASTPAGEBY") {
        const std::int64_t p = PaginaPorClave(primero, variables);
        return Valor::Logico(p >= TotalPaginasPorClave(primero, variables));
    }
    if (clave == "ASKSTRING") return PreguntaVista(argumentos, variables);
    if (clave == "PROJECTPATH") return RutaProyectoVista(argumentos, variables);
    if (clave == "SUM") return SumaVista(primero, variables);
    if (clave == "RECNO") {
        const std::int64_t i = indice();
        // The zero-based index becomes a one-based record number. No current record (-1) gives 0.
        return Valor::Entero(i >= 0 ? i + 1 : 0);
    }
    // A negative total is reported as 0.
    if (clave == "RECCOUNT") return Valor::Entero(std::max<std::int64_t>(0, total()));
    if (clave == "ISFIRSTRECORD") return Valor::Logico(indice() == 0);
    if (clave == "ISLASTRECORD") return Valor::Logico(ultimoRegistro());
    if (clave == "PREVIOUS") return RegistroRelativoVista(primero, variables, EntradaDeEstado("hRegistroAnterior"));
    if (clave == "NEXT") return RegistroRelativoVista(primero, variables, EntradaDeEstado("hRegistroSiguiente"));
    if (clave == "GROUPCHANGED") return Valor::Logico(GrupoCambiado(primero, variables, indice()));
    // An unrecognised name answers an error text and does not throw.
    return ErrorTexto(errores::FuncionNoImplementada(nombre));
}

// --- Pagination by key -------------------------------------------------------------

std::string TEvaluadorFormulas::ClaveVista(std::string_view formula, const Valor& variables) {
    // A blank key formula gives an empty key.
    std::string_view t = escaner::Recortar(formula);
    if (t.empty()) return {};
    Valor r = EvaluarVista(t, variables);
    // The evaluator reports an unknown variable as an error text. The name is taken from that
    // text, and VAR.name is used only when the variables hold it.
    if (r.EsTexto() && errores::EsVariableNoEncontrada(r.ComoTexto())) {
        // An unknown bare name falls back to the user variable of that name.
        std::string nombre("VAR.");
        nombre.append(errores::Sujeto(errores::Tipo::VariableNoEncontrada, r.ComoTexto()));
        if (HashBuscar(variables, nombre)) r = VariableVista(nombre, variables);
    }
    // Logical keys become "true" or "false", so they match the keys of the pagination map.
    if (r.EsLogico()) return r.ComoLogico() ? "true" : "false";
    return ovrin::ValorAString(r);
}

// Looks up the key in hPaginacionPorClave. The entry may be a list, or a hash whose aPaginas holds
// the list. Only positive integer parts are kept, each once, in ascending order. For example, [3,
// 1.7, 3, -2, "x"] gives [1, 3].
Valor TEvaluadorFormulas::PaginasVista(std::string_view clave) {
    Valor r = Valor::NuevoArray();
    const Valor* mapa = EntradaDeEstado("hPaginacionPorClave");
    if (!mapa || !mapa->EsHash()) return r;
    const Valor* entrada = HashBuscar(*mapa, clave);
    if (!entrada) return r;
    if (entrada->EsHash()) {
        if (const Valor* lista = HashBuscar(*entrada, "aPaginas")) entrada = lista;
    }
    if (!entrada->EsArray()) return r;
    ValorArray& paginas = r.ComoArray();
    for (const Valor& e : entrada->ComoArray().Elementos()) {
        if (!e.EsNumero()) continue;
        const std::int64_t p = ParteEntera(e).ComoEntero();
        // BuscarNumero answers 0 when the number is absent, which is what keeps duplicates out.
        if (p > 0 && paginas.BuscarNumero(static_cast<double>(p)) == 0) paginas.Agregar(Valor::Entero(p));
    }
    paginas.OrdenarNumeros();
    return r;
}

// The answer is the one-based position of the current page among the key's pages. With pages [2,
// 5, 7] and current page 5, it is 2. A current page that is not in the list, or an empty list,
// gives 1.
std::int64_t TEvaluadorFormulas::PaginaPorClave(std::string_view formula, const Valor& variables) {
    Valor lista = PaginasVista(ClaveVista(formula, variables));
    const ValorArray& paginas = lista.ComoArray();
    if (paginas.Vacio()) return 1;
    const std::int64_t actual = std::max<std::int64_t>(1, NumeroDeEstado("nPaginaActual", 1));
    const std::size_t posicion = paginas.BuscarNumero(static_cast<double>(actual));
    return posicion == 0 ? 1 : static_cast<std::int64_t>(posicion);
}

std::int64_t TEvaluadorFormulas::TotalPaginasPorClave(std::string_view formula, const Valor& variables) {
    Valor lista = PaginasVista(ClaveVista(formula, variables));
    // At least 1, even when the key has no pages.
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(lista.ComoArray().Tamano()));
}

// --- Sum over the detail records ------------------------------------------------------

Valor TEvaluadorFormulas::SumaVista(std::string_view formula, const Valor& variables) {
    std::string_view t = escaner::Recortar(formula);
    // A blank formula sums to 0.
    if (t.empty()) return Valor::Entero(0);
    const Valor* registros = Opcion("aRegistrosDetalleRuntime");
    // Without detail records the formula is evaluated once, and a non-numeric answer counts as 0.
    if (!registros || !registros->EsArray() || registros->ComoArray().Vacio()) {
        Valor v = EvaluarVista(t, variables);
        return ovrin::EsNumerico(v) ? operaciones::Releer(v) : Valor::Entero(0);
    }
    // Held so that the records outlive any change of the options meanwhile.
    const Valor lista = *registros;
    const auto& elementos = lista.ComoArray().Elementos();
    const std::int64_t i = NumeroDeEstado("nIndiceRegistro", -1);
    // Records up to and including the current one are summed, capped at the list's size. With
    // index 2 and 10 records, the first 3 are summed. With no current record (-1), all records are
    // summed.
    const std::size_t ultimo =
        i >= 0 ? std::min<std::size_t>(static_cast<std::size_t>(i) + 1, elementos.size()) : elementos.size();
    Valor total = Valor::Entero(0);
    for (std::size_t k = 0; k < ultimo; ++k) {
        const Valor& registro = elementos[k];
        if (!registro.EsHash()) continue;
        // Each record is evaluated against its own copy of the variables, overlaid with the
        // record's fields, so no record's fields leak into the next evaluation.
        Valor copia = Valor::Hash(variables.ComoHash().Copiar());
        for (const auto& [clave, valor] : registro.ComoHash().Entradas()) copia.ComoHash().Asignar(clave, valor);
        Valor v = EvaluarVista(t, copia);
        // Records that are not hashes, and answers that are not numeric, add nothing.
        if (ovrin::EsNumerico(v)) total = operaciones::Operar(total, '+', operaciones::Releer(v));
    }
    return operaciones::Integral(total);
}

// --- Project path and prompts ------------------------------------------------------------

Valor TEvaluadorFormulas::RutaProyectoVista(const ValorArray* argumentos, const Valor& variables) {
    // Every option is read as trimmed text, and an absent option is empty.
    std::string almacen;
    auto opcion = [&](std::string_view clave) {
        const Valor* v = Opcion(clave);
        return std::string(escaner::Recortar(v ? ValorAStringVista(*v, almacen) : std::string_view()));
    };
    const std::string fichero = opcion("cProjectFilePath");
    std::string directorio = opcion("cProjectPath");
    const std::string nombre = opcion("cProjectFileName");
    bool quiereFichero = false;
    const std::string_view primero = TextoDeArgumento(argumentos, 0);
    // A blank or absent first argument asks for the directory. Otherwise its value chooses: a
    // logical is used directly, and any other value counts as true only when it reads as a true
    // truth word.
    if (!EsTextoEnBlanco(primero)) {
        Valor r = EvaluarVista(primero, variables);
        if (r.EsLogico()) {
            quiereFichero = r.ComoLogico();
        } else {
            quiereFichero = operaciones::PalabraDeVerdad(ValorAStringVista(r, almacen)).value_or(false);
        }
    }
    if (directorio.empty() && !fichero.empty()) {
        // The directory is taken from the file path up to its last separator or colon. For
        // example, "C:\a\b.prj" gives "C:\a\". A path with none of these gives no directory.
        const std::size_t corte = fichero.find_last_of("\\/:");
        directorio = corte == std::string::npos ? std::string() : fichero.substr(0, corte + 1);
    }
    while (!directorio.empty() && (directorio.back() == '\\' || directorio.back() == '/')) directorio.pop_back();
    // Trailing separators of either kind are stripped, and then exactly one platform separator is
    // added.
    if (!directorio.empty()) directorio.push_back(kSeparador);
    if (!quiereFichero) return Valor::Texto(directorio);
    if (!fichero.empty()) return Valor::Texto(fichero);
    // Without a file path, the file is the directory joined to the file name.
    return Valor::Texto(directorio + nombre);
}

Valor TEvaluadorFormulas::PreguntaVista(const ValorArray* argumentos, const Valor& variables) {
    // Argument 0 is the prompt, argument 2 is the default answer and argument 3 is the length
    // limit. Argument 1 is not read. Missing arguments are evaluated as an empty text or 0.
    const std::size_t cuantos = argumentos ? argumentos->Tamano() : 0;
    auto argumento = [&](std::size_t i, std::string_view ausente) {
        return EvaluarVista(i < cuantos ? TextoDeArgumento(argumentos, i) : ausente, variables);
    };
    const std::string pregunta = ovrin::ValorAString(argumento(0, "\"\""));
    std::string respuesta = ovrin::ValorAString(argumento(2, "\"\""));
    const Valor limiteV = argumento(3, "0");
    std::int64_t limite = 0;
    if (ovrin::EsNumerico(limiteV)) {
        std::string almacen;
        // The limit is the integer part of the numeric value, and a negative limit becomes 0,
        // which means no limit.
        limite = std::max<std::int64_t>(0, ParteEntera(TextoANumero(ValorAStringVista(limiteV, almacen))).ComoEntero());
    }
    // An answer stored under the prompt's text replaces the default answer.
    const Valor* respuestas = Opcion("hAskStringValues");
    if (respuestas && respuestas->EsHash()) {
        if (const Valor* r = HashBuscar(*respuestas, pregunta)) respuesta = ovrin::ValorAString(*r);
    }
    // A positive limit truncates the answer, so a limit of 3 turns "abcdef" into "abc".
    if (limite > 0 && static_cast<std::size_t>(limite) < respuesta.size()) respuesta.resize(static_cast<std::size_t>(limite));
    return Valor::Texto(respuesta);
}

// --- Neighbour records and group changes ------------------------------------------------

Valor TEvaluadorFormulas::RegistroRelativoVista(std::string_view formula, const Valor& variables,
                                                const Valor* registro) {
    std::string_view t = escaner::Recortar(formula);
    // nil when the formula is blank or the neighbour record is absent, not a hash or empty.
    if (t.empty() || !registro || !registro->EsHash() || registro->ComoHash().Vacio()) return Valor();
    const Valor fusion = ovrin::HashMergeVariables(variables, *registro);
    return EvaluarVista(t, fusion);
}

bool TEvaluadorFormulas::GrupoCambiado(std::string_view formula, const Valor& variables, std::int64_t indice) {
    if (EsTextoEnBlanco(formula)) return false;
    // The first record, or no current record, always starts a group.
    if (indice <= 0) return true;
    const Valor* anterior = EntradaDeEstado("hRegistroAnterior");
    if (!anterior || !anterior->EsHash() || anterior->ComoHash().Vacio()) return true;
    // previo holds its own reference to the previous record while the formula is evaluated.
    const Valor previo = *anterior;
    const Valor ahora = EvaluarVista(formula, variables);
    const Valor antes = EvaluarVista(formula, ovrin::HashMergeVariables(variables, previo));
    // Past a budget one key may be the budget's error text and the other a
    // number: the formula answers the budget error, so there is nothing to
    // compare (nor an argument error to raise).
    if (Pasado()) return false;
    // When exactly one of the answers is nil, the group changed. When both are nil, it did not.
    if (ahora.EsNil() || antes.EsNil()) return ahora.EsNil() != antes.EsNil();
    // Values of two kinds, and containers, objects and callables, have no
    // difference the group test can answer.
    switch (ahora.Tipo()) {
        case TipoValor::Texto:
        case TipoValor::Numero:
        case TipoValor::Fecha:
        case TipoValor::Marca:
        case TipoValor::Logico:
            // Only scalars of the same kind are compared. Every other pairing falls through to the
            // argument error.
            if (ahora.Tipo() == antes.Tipo()) return !MismoValor(ahora, antes);
            break;
        case TipoValor::Nil:
        case TipoValor::Array:
        case TipoValor::Hash:
        case TipoValor::Objeto:
        case TipoValor::Callable: break;
    }
    throw ErrorOvrin("BASE", kErrorArgumento, "Argument error: values that cannot be compared", "!=");
}

// --- IF, IIF, COND ---------------------------------------------------------------------

Valor TEvaluadorFormulas::IIfVista(std::string_view formula, const ValorArray* argumentos, const Valor& variables) {
    std::string almacen;
    auto texto = [&](std::size_t i) { return ValorAStringVista(argumentos->Elementos()[i], almacen); };
    // ReglaIIf receives whether exactly three arguments were given. Branch 0 evaluates argument 1
    // and branch 1 evaluates argument 2, and the arguments' texts are evaluated only when ReglaIIf
    // asks for them.
    return ReglaIIf(
        formula, argumentos && argumentos->Tamano() == 3, [&] { return CondicionVista(texto(0), variables); },
        [&](int rama) { return EvaluarVista(texto(1 + static_cast<std::size_t>(rama)), variables); });
}

}  // namespace ovrin
