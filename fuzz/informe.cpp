// Fuzz harness: report definitions run end to end as `ovrin run` runs them.
//
// Input: a definition's JSON text. Its sources are pointed at the fixed
// data of DatosInforme.h; formulas may read no file. It runs twice, to the
// text output and to the JSON Lines output, each kept in memory.
//
// Allowed: the reader's ErrorDefinicion, the runner's ErrorParametro (a
// required parameter: no --param is given) and a data fault's ErrorOvrin
// from a source or the query parameters, each with a message. Anything else
// escaping is a finding. Besides crashes, a band printed past its page's
// lines, a page or document out of order, or a JSON Lines line that is not
// one JSON object of valid UTF-8 aborts.
//
// With OVRIN_FUZZ_MOSTRAR set, each run's output or error goes to standard
// error, to read what a reproducer does.
//
// Runs are bounded: the harness stops a run (by an exception of its own,
// the way a data fault stops it) past a few thousand bands or records; the
// SQLite budget of DatosInforme.h bounds each query.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "DatosInforme.h"
#include "Ejecutor.h"
#include "Entrada.h"
#include "values/ErrorOvrin.h"

namespace {

using namespace ovrin;
using namespace ovrin::informe;

constexpr std::int64_t kMaximoBandas = 3000;
constexpr std::int64_t kMaximoRegistros = 5000;
constexpr std::int64_t kMaximoDocumentos = 40;

// Thrown to end a run that went past its budget.
struct Agotado {};

void Mostrar(const std::string& que) {
    static const bool mostrar = std::getenv("OVRIN_FUZZ_MOSTRAR") != nullptr;
    if (mostrar) std::fprintf(stderr, "%s\n", que.c_str());
}

[[noreturn]] void Falla(const std::string& que) {
    std::fprintf(stderr, "informe: %s\n", que.c_str());
    std::abort();
}

// Passes everything on, counting, and checks the order of what arrives.
class SalidaVigilada final : public Salida {
public:
    SalidaVigilada(Salida& destino, const Definicion& d) : destino_(destino), def_(d) {}

    void InicioDocumento(std::int64_t documento) override {
        if (documento != ++documentos_) Falla("documents out of order");
        if (documentos_ > kMaximoDocumentos) throw Agotado{};
        pagina_ = 0;
        destino_.InicioDocumento(documento);
    }
    void InicioPagina(std::int64_t documento, std::int64_t pagina, std::int64_t total) override {
        if (documento != documentos_ || pagina != ++pagina_) Falla("pages out of order");
        destino_.InicioPagina(documento, pagina, total);
    }
    void Banda(const BandaImpresa& b) override {
        if (++bandas_ > kMaximoBandas) throw Agotado{};
        if (!b.banda || b.documento != documentos_ || b.pagina != pagina_) Falla("a band outside its page");
        if (b.linea < 0 || b.linea + b.banda->alto > def_.lineasPagina)
            Falla("band " + b.banda->nombre + " at line " + std::to_string(b.linea) + " of height " +
                  std::to_string(b.banda->alto) + " on a page of " + std::to_string(def_.lineasPagina) + " lines");
        destino_.Banda(b);
    }
    bool NecesitaTexto() const override { return destino_.NecesitaTexto(); }
    void FinPagina(int lineas) override { destino_.FinPagina(lineas); }
    void FinDocumento() override { destino_.FinDocumento(); }
    void Fin() override { destino_.Fin(); }

private:
    Salida& destino_;
    const Definicion& def_;
    std::int64_t documentos_ = 0, pagina_ = 0, bandas_ = 0;
};

void ComprobarJsonl(const std::string& salida) {
    std::string_view resto = salida;
    while (!resto.empty()) {
        const std::string_view linea = fuzz::Campo(resto, '\n');
        const auto j = nlohmann::json::parse(linea, nullptr, false);
        if (j.is_discarded() || !j.is_object()) Falla("a JSON Lines line that is not a JSON object: " + std::string(linea));
    }
}

void Ejecutar(const Definicion& d, bool jsonl) {
    std::ostringstream texto;
    auto destino = jsonl ? CrearSalidaJsonl(texto) : CrearSalidaTexto(texto);
    SalidaVigilada salida(*destino, d);
    OpcionesEjecucion o;
    o.ficheros = PoliticaFicheros{PoliticaFicheros::Modo::Ninguno, {}};
    // Small, so that a long document takes the path that reads its rows again.
    o.registrosEnMemoria = 64;
    o.progreso = [](const Progreso& p) {
        if (p.registros > kMaximoRegistros) throw Agotado{};
    };
    fuzz::PasosSqlite() = 0;
    ResumenEjecucion r;
    try {
        r = EjecutarInforme(d, o, salida);
        for (const FalloFormula& f : r.fallos)
            if (f.mensaje.empty() || f.veces < 1) Falla("a formula failure without message or count at " + f.ruta);
    } catch (const ErrorParametro& e) {
        if (std::string_view(e.what()).empty()) Falla("a parameter error without message");
        Mostrar(std::string("parameter: ") + e.what());
        return;
    } catch (const ErrorOvrin& e) {
        static constexpr std::string_view kDatos[] = {"SQLITE", "CSV", "JSONL", "REPORT"};
        bool deDatos = false;
        for (std::string_view s : kDatos) deDatos = deDatos || e.Subsistema() == s;
        if (!deDatos || e.Descripcion().empty()) Falla("an error that is not a data fault: " + e.Subsistema() + " " + e.Descripcion());
        Mostrar("data fault: " + e.Descripcion());
        return;
    } catch (const Agotado&) {
        Mostrar("over budget");
        return;
    }
    Mostrar(texto.str() + "-- " + std::to_string(r.fallos.size()) + " failed formulas" +
            (r.errorCritico.empty() ? "" : "; stopped: " + r.errorCritico));
    if (jsonl) ComprobarJsonl(texto.str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    fuzz::FijarRelojDePrueba();
    const fuzz::Carpeta& carpeta = fuzz::Carpeta::Comun();
    Definicion d;
    try {
        d = LeerDefinicionTexto(std::string_view(reinterpret_cast<const char*>(datos), n),
                                carpeta.Ruta() + "/informe.json", carpeta.Ruta());
    } catch (const ErrorDefinicion& e) {
        if (e.mensaje.empty()) Falla("a definition error without message");
        Mostrar(std::string("definition: ") + e.what());
        return 0;
    }
    fuzz::AtarFuentes(d);
    Ejecutar(d, false);
    Ejecutar(d, true);
    return 0;
}
