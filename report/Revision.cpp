// Every formula of a definition with the names in force where the runner
// evaluates it: query parameters before their rows exist, the report and
// page bands outside any detail record, locals only in their band's fields,
// user variables seeing the values of the ones before them.
#include "Revision.h"

#include <map>
#include <memory>
#include <optional>

#include "FuenteDatos.h"
#include "internal/Lectura.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ErrorOvrin.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::informe {

namespace {

using diagnostico::Clase;
using diagnostico::Nombres;
using diagnostico::Uso;

using lectura::Paso;

// Declared parameter types map to the classes the diagnostics use; "integer" and "number" share
// Numero, and an unrecognised type gives Desconocida.
Clase ClaseDeTipo(std::string_view tipo) {
    if (tipo == "text") return Clase::Texto;
    if (tipo == "integer" || tipo == "number") return Clase::Numero;
    if (tipo == "date") return Clase::Fecha;
    if (tipo == "timestamp") return Clase::Marca;
    if (tipo == "boolean") return Clase::Logico;
    return Clase::Desconocida;
}

Clase ClaseDeColumna(datos::TipoColumna t) {
    switch (t) {
        case datos::TipoColumna::Auto: return Clase::Desconocida;
        case datos::TipoColumna::Texto: return Clase::Texto;
        case datos::TipoColumna::Entero:
        case datos::TipoColumna::Numero: return Clase::Numero;
        case datos::TipoColumna::Fecha: return Clase::Fecha;
        case datos::TipoColumna::Marca: return Clase::Marca;
        case datos::TipoColumna::Logico: return Clase::Logico;
    }
    return Clase::Desconocida;
}

// Only scalar values have a class; nil, containers, objects and callables give Desconocida, so
// names holding them are checked without a class.
Clase ClaseDeValor(const Valor& v) {
    switch (v.Tipo()) {
        case TipoValor::Numero: return Clase::Numero;
        case TipoValor::Texto: return Clase::Texto;
        case TipoValor::Fecha: return Clase::Fecha;
        case TipoValor::Marca: return Clase::Marca;
        case TipoValor::Logico: return Clase::Logico;
        case TipoValor::Nil:
        case TipoValor::Array:
        case TipoValor::Hash:
        case TipoValor::Objeto:
        case TipoValor::Callable: return Clase::Desconocida;
    }
    return Clase::Desconocida;
}

// The columns of a query, or nullopt with a note.
using Columnas = std::optional<std::vector<std::string>>;

// Builds one set of names for each place a formula runs, starting from a shared base, and checks
// each formula against the set for its place with one Diagnosticador, adding the results to the
// Revision it was given.
class Revisor {
public:
    Revisor(const Definicion& d, Revision& r) : d_(d), r_(r) {}

    void Ejecutar(const Columnas& maestro, const Columnas& detalle) {
        // Names in force everywhere: parameters, accumulators, the data
        // variables of the changes list.
        for (const Parametro& p : d_.parametros) base_.Agregar(p.nombre, ClaseDeTipo(p.tipo));
        for (const Acumulador& a : d_.acumuladores) base_.AgregarAcumulador(a.nombre);
        // Each entry of the changes list that is a hash, with a hash under "hVariables", adds
        // those keys as names, classed by their current values; other entries are skipped.
        if (d_.cambiosDataVar.EsArray()) {
            for (const Valor& cambio : d_.cambiosDataVar.ComoArray().Elementos()) {
                const Valor* vars = cambio.EsHash() ? cambio.ComoHash().Buscar("hVariables") : nullptr;
                if (!vars || !vars->EsHash()) continue;
                for (const auto& [k, v] : vars->ComoHash().Entradas()) base_.Agregar(ValorAString(k), ClaseDeValor(v));
            }
        }
        // Passed as conValor wherever every user variable should be known with its value.
        const std::size_t todas = d_.variables.size();
        // conMaestro adds the master's fields to the base, and completo adds the detail's on top,
        // so places given completo see both.
        Nombres conMaestro = base_;
        if (d_.maestro) Campos(conMaestro, *d_.maestro, maestro);
        Nombres completo = conMaestro;
        if (d_.detalle) Campos(completo, *d_.detalle, detalle);
        // The query fields a formula cannot see where it runs.
        auto sin = [&](Nombres n, const std::optional<ConsultaDef>& q, const Columnas& c, const char* motivo,
                       bool aVeces) {
            if (q) Ausentes(n, *q, c, motivo, aVeces);
            return n;
        };
        // Master query parameters run before any row is read, so the fields of both queries are
        // marked out of scope with a reason rather than left unknown.
        Nombres parametros = sin(sin(base_, d_.maestro, maestro, "the master query's fields exist once its rows are read",
                                     false),
                                 d_.detalle, detalle, "the detail query's fields exist inside a detail record", false);
        parametros = Usuario(parametros, todas);
        // Detail query parameters see the master's fields but not the detail's own.
        conMaestro = Usuario(
            sin(conMaestro, d_.detalle, detalle, "the detail query's fields exist once its rows are read", false), todas);
        const Nombres sinDetalle = Usuario(
            sin(Nombres(conMaestro), d_.detalle, detalle,
                "the report header and footer print outside any detail record", false),
            todas);
        // aVeces marks the detail fields as absent only sometimes, as the reason given names the
        // first page's header and the last page's footer.
        const Nombres pagina = Usuario(
            sin(Nombres(conMaestro), d_.detalle, detalle,
                "the first page's header and the last page's footer print outside any detail record", true),
            todas);

        if (d_.maestro) Parametros(*d_.maestro, parametros);
        if (d_.detalle) Parametros(*d_.detalle, conMaestro);
        for (std::size_t i = 0; i < d_.variables.size(); ++i) {
            // Variable i sees the values of the variables before it; for example, the third is
            // checked with the first two valued and the rest without values.
            const Nombres n = Usuario(completo, i);
            Revisar("/variables" + Paso(d_.variables[i].first), d_.variables[i].second, Uso::Valor, n);
        }
        // Accumulators, group keys and the group and detail bands see every field and every
        // variable with its value.
        const Nombres todo = Usuario(completo, d_.variables.size());
        for (const Acumulador& a : d_.acumuladores) {
            const std::string ruta = "/accumulators" + Paso(a.nombre);
            Revisar(a.soloFormula ? ruta : ruta + "/formula", a.importe, Uso::Valor, todo);
            if (!a.condicion.empty()) Revisar(ruta + "/condition", a.condicion, Uso::Condicion, todo);
        }
        for (std::size_t g = 0; g < d_.grupos.size(); ++g) {
            const Grupo& grupo = d_.grupos[g];
            Revisar("/groups/" + std::to_string(g) + "/key", grupo.clave, Uso::Valor, todo);
            Banda(grupo.cabecera, todo);
            Banda(grupo.pie, todo);
        }
        // The report header and footer get no detail fields; the page header and footer get them
        // flagged as sometimes absent.
        Banda(d_.cabeceraInforme, sinDetalle);
        Banda(d_.cabeceraPagina, pagina);
        Banda(d_.detalleBanda, todo);
        Banda(d_.piePagina, pagina);
        Banda(d_.pieInforme, sinDetalle);
    }

private:
    const Definicion& d_;
    Revision& r_;
    Nombres base_;
    diagnostico::Diagnosticador diagnosticador_;

    // The names plus the user variables, the first `conValor` of them with
    // their values.
    Nombres Usuario(Nombres n, std::size_t conValor) const {
        // n is a copy, so the caller's names are unchanged; every variable is added, with the
        // value flag set for indices below conValor.
        for (std::size_t i = 0; i < d_.variables.size(); ++i)
            n.AgregarVariableUsuario(d_.variables[i].first, d_.variables[i].second, i < conValor);
        return n;
    }

    void Campos(Nombres& n, const ConsultaDef& q, const Columnas& columnas) const {
        // Without known columns, only the alias prefix is added, so any alias.name is accepted
        // unchecked.
        if (!columnas) {
            n.AgregarPrefijo(q.alias + ".");
            return;
        }
        const datos::ConfigFuente* fuente = nullptr;
        // The query's source config is found by name; if several match, the last one is used.
        for (const auto& [nombre, config] : d_.fuentes)
            if (nombre == q.fuente) fuente = &config;
        for (const std::string& c : *columnas) {
            Clase clase = Clase::Desconocida;
            if (fuente) {
                // A column takes its class from the source's declared column type; a column that
                // is not declared stays Desconocida.
                for (const auto& [nombre, tipo] : fuente->columnas)
                    if (nombre == c) clase = ClaseDeColumna(tipo);
            }
            n.Agregar(q.alias + "." + c, clase);
        }
    }

    void Ausentes(Nombres& n, const ConsultaDef& q, const Columnas& columnas, const char* motivo, bool aVeces) const {
        // Without known columns, the whole alias prefix is marked out of scope.
        if (!columnas) {
            n.AgregarFueraDeAlcance(q.alias + ".", motivo, aVeces);
            return;
        }
        for (const std::string& c : *columnas) n.AgregarFueraDeAlcance(q.alias + "." + c, motivo, aVeces);
    }

    void Parametros(const ConsultaDef& q, const Nombres& n) {
        // Each parameter is reported under the query's path with its index, as "/params/0",
        // "/params/1".
        for (std::size_t i = 0; i < q.parametros.size(); ++i)
            Revisar(q.ruta + "/params/" + std::to_string(i), q.parametros[i], Uso::Valor, n);
    }

    void Banda(const informe::Banda& b, const Nombres& n) {
        // Absent bands are neither checked nor counted in revisadas.
        if (!b.presente) return;
        if (!b.condicion.empty()) Revisar(b.ruta + "/visible", b.condicion, Uso::Condicion, n);
        // A band's formulas run only when its condition holds.
        const bool condicional = !EsTextoEnBlanco(b.condicion);
        for (const auto& [nombre, formula] : b.locales)
            Revisar(b.ruta + "/locals" + Paso(nombre), formula, Uso::Valor, n, condicional);
        // The band's locals are in force while its fields are evaluated.
        Nombres conLocales = n;
        // Locals are added without a class and only for the fields; the locals themselves are
        // checked against n, so one local does not see another.
        for (const auto& [nombre, formula] : b.locales) conLocales.Agregar(nombre);
        for (const Campo& c : b.campos) {
            if (c.formula.empty()) continue;
            // Barcode fields keep their text under "/content" rather than "/formula".
            Revisar(c.ruta + (c.barcode.empty() ? "/formula" : "/content"), c.formula, Uso::Valor, conLocales,
                    condicional);
        }
    }

    void Revisar(std::string ruta, const std::string& formula, Uso uso, const Nombres& n, bool condicional = false) {
        // Every checked formula counts, with or without findings; only those with findings are
        // kept in formulas.
        ++r_.revisadas;
        FormulaRevisada f{std::move(ruta), formula, uso, diagnosticador_.Revisar(formula, n, uso)};
        if (f.hallazgos.empty()) return;
        // A finding inside a conditional band is marked conditional, and any flag the
        // diagnostician already set is kept.
        for (auto& h : f.hallazgos) h.condicional = h.condicional || condicional;
        for (const auto& h : f.hallazgos) {
            // Each finding that is not an error counts as a warning.
            if (h.severidad == diagnostico::Severidad::Error) ++r_.errores;
            else ++r_.avisos;
        }
        r_.formulas.push_back(std::move(f));
    }
};

}  // namespace

Revision RevisarDefinicion(const Definicion& d,
                           const std::vector<std::pair<std::string, std::vector<std::string>>>& columnas) {
    Revision r;
    auto de = [&](const std::optional<ConsultaDef>& q) -> Columnas {
        // A query missing from the definition or from columnas gets nullopt, so its alias prefix
        // is accepted unchecked; the first pair for an alias wins.
        if (!q) return std::nullopt;
        for (const auto& [alias, cols] : columnas)
            if (alias == q->alias) return cols;
        return std::nullopt;
    };
    Revisor(d, r).Ejecutar(de(d.maestro), de(d.detalle));
    return r;
}

Revision RevisarDefinicion(const Definicion& d) {
    std::vector<std::pair<std::string, std::vector<std::string>>> columnas;
    std::vector<std::string> notas;
    // Keyed by source name, so master and detail queries on the same source open it once.
    std::map<std::string, std::unique_ptr<datos::FuenteDatos>> abiertas;
    for (const auto* q : {&d.maestro, &d.detalle}) {
        if (!*q) continue;
        const ConsultaDef& c = **q;
        try {
            // operator[] leaves a null entry for a name first seen here, which the search below
            // fills.
            auto& fuente = abiertas[c.fuente];
            if (!fuente) {
                for (const auto& [nombre, config] : d.fuentes)
                    if (nombre == c.fuente) fuente = datos::AbrirFuente(config);
            }
            // With no config of that name, the query is skipped without a note, and its alias
            // later accepts any name.
            if (!fuente) continue;
            datos::Consulta consulta;
            consulta.nombre = c.ruta.substr(1);
            consulta.sql = c.sql;
            consulta.filtro = c.filtro;
            columnas.emplace_back(c.alias, fuente->Columnas(consulta));
        } catch (const ErrorOvrin& e) {
            notas.push_back("the columns of " + c.ruta + " cannot be read (" + e.Descripcion() + "): names " + c.alias +
                            ".* are not checked");
        } catch (const std::exception& e) {
            notas.push_back("the columns of " + c.ruta + " cannot be read (" + e.what() + "): names " + c.alias +
                            ".* are not checked");
        }
    }
    Revision r = RevisarDefinicion(d, columnas);
    r.notas = std::move(notas);
    return r;
}

}  // namespace ovrin::informe
