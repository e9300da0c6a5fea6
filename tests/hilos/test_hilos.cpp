// Runs side by side: evaluators, contexts, barcode encoders and whole report
// runs on several threads at once, each answer compared with the one a single
// thread gives. Under the thread sanitizer build (OVRIN_TSAN) these are the
// cases that must run with no report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Definicion.h"
#include "Ejecutor.h"
#include "Salida.h"
#include "barcode/TBarcodeUtil.h"
#include "context/TContextoEjecucion.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ErrorOvrin.h"

namespace ovrin {
namespace {

constexpr int kHilos = 4;

// Runs `tarea(i)` on kHilos threads at once and gives back their answers.
template <class R>
std::vector<R> EnHilos(const std::function<R(int)>& tarea) {
    std::vector<R> respuestas(kHilos);
    std::vector<std::thread> hilos;
    for (int i = 0; i < kHilos; ++i) hilos.emplace_back([&, i] { respuestas[static_cast<std::size_t>(i)] = tarea(i); });
    for (auto& h : hilos) h.join();
    return respuestas;
}

// A connector that hands every context the same record.
class ConectorCompartido final : public IConectorDatos {
public:
    explicit ConectorCompartido(Valor v) : v_(std::move(v)) {}
    Valor GetVariables() override { return v_; }
    Valor GetData() override { return Valor(); }
    std::string_view NombreClase() const noexcept override { return "ConectorCompartido"; }

private:
    Valor v_;
};

// Keys in mixed case, more than a scan covers, so that upper-case names in
// the formulas go through the case-insensitive index, built by whichever
// thread asks first.
Valor RegistroCompartido() {
    auto h = Crear<ValorHash>();
    for (int i = 0; i < 40; ++i) h->Asignar("Cab.Campo" + std::to_string(i), Valor::Entero(i * 3));
    h->Asignar("Cab.Cliente", Valor::Texto("Zoë Müller"));
    h->Asignar("Total", TextoANumero("120.50"));
    return Valor::Hash(h);
}

const std::vector<std::string> kFormulas = {
    "TOTAL * 2",
    "CAB.CAMPO7 + CAB.CAMPO39",
    "Upper(CAB.CLIENTE) + ' ' + Str(TOTAL, 8, 2)",
    "IIF(CAB.CAMPO3 > 5, 'mucho', 'poco')",
    "Transform(TOTAL, '@E 9,999.99')",
    "Date()",
};

// Every formula a few hundred times through its own evaluator and context;
// the answers of the last round as texts.
std::vector<std::string> Evaluar(const Valor& compartido) {
    auto biblioteca = Crear<TFuncFormulas>();
    biblioteca->Create();
    biblioteca->SetReloj([] { return MomentoLocal{FechaDesdePartes(2024, 2, 29), 13 * 3'600'000}; });
    auto evaluador = Crear<TEvaluadorFormulas>();
    evaluador->SetFuncFormulas(biblioteca);
    evaluador->Create();
    auto contexto = Crear<TContextoEjecucion>(Crear<ConectorCompartido>(compartido), evaluador, Valor::NuevoHash());
    contexto->Create();
    std::vector<std::string> r;
    for (int vuelta = 0; vuelta < 200; ++vuelta) {
        r.clear();
        for (const auto& f : kFormulas) {
            r.push_back(ValorAString(contexto->EvaluarFormula(Valor::Texto(f))));
            // The evaluator on its own, reading the shared record directly.
            r.push_back(ValorAString(evaluador->Evaluar(Valor::Texto(f), compartido)));
        }
    }
    contexto->End();
    evaluador->End();
    return r;
}

TEST(Hilos, ContextosQueLeenUnRegistroCompartido) {
    const auto esperado = Evaluar(RegistroCompartido());
    ASSERT_EQ(esperado[0], "241");
    ASSERT_EQ(esperado[10], "29/02/24");  // the library's own clock, not the process's
    // A fresh record, so that the threads race to build its index.
    const Valor compartido = RegistroCompartido();
    for (const auto& r : EnHilos<std::vector<std::string>>([&](int) { return Evaluar(compartido); }))
        EXPECT_EQ(r, esperado);
}

TEST(Hilos, RelojDelProcesoCambiadoMientrasSeLee) {
    // Readers see one clock or the other, never a half-assigned one.
    const std::int32_t a = FechaDesdePartes(2024, 1, 1), b = FechaDesdePartes(2025, 6, 30);
    FijarReloj([a] { return MomentoLocal{a, 0}; });
    // int, not bool: the answers go into a vector, whose bools share words.
    const auto vistos = EnHilos<int>([&](int i) {
        int bien = 1;
        for (int k = 0; k < 2000; ++k) {
            if (i == 0) {
                const std::int32_t dia = k % 2 ? a : b;
                FijarReloj([dia] { return MomentoLocal{dia, 0}; });
            } else {
                const std::int32_t hoy = FechaHoy();
                bien = bien && (hoy == a || hoy == b) ? 1 : 0;
            }
        }
        return bien;
    });
    FijarReloj({});
    for (int v : vistos) EXPECT_EQ(v, 1);
}

std::vector<std::string> Codificar() {
    // One of each symbology, a few sizes; the encoders' size tables are
    // filled by the first caller.
    static const std::vector<std::pair<std::string, std::string>> kCasos = {
        {"EAN13", "400638133393"},
        {"EAN8", "9638507"},
        {"CODE128", "Factura A-000003"},
        {"GS1-128", "(01)09501101530003(17)261231"},
        {"QR", "https://example.org/factura/2024-0001"},
        {"QR", std::string(300, '7')},
        {"DATAMATRIX", "LOTE 2024/77"},
        {"DATAMATRIX", std::string(500, 'x')},
    };
    TBarcodeUtil util;
    std::vector<std::string> r;
    for (const auto& [tipo, contenido] : kCasos) {
        const Valor registro = util.Crear(Valor::Texto(contenido), Valor::Texto(tipo));
        std::string texto;
        informe::EscribirValorJson(registro, texto);
        r.push_back(std::move(texto));
    }
    return r;
}

TEST(Hilos, CodigosDeBarras) {
    // On the threads first, so that they are the ones filling the tables.
    const auto respuestas = EnHilos<std::vector<std::string>>([](int) { return Codificar(); });
    const auto esperado = Codificar();
    for (const auto& r : respuestas) EXPECT_EQ(r, esperado);
}

// The example invoice over a database of 50 generated invoices, made once.
std::string Ejemplo(const std::string& definicion) {
    namespace fs = std::filesystem;
    const fs::path carpeta = fs::absolute("hilos_factura");
    // CTest runs the tests of this program as parallel processes: each writes
    // under a name of its own and renames, so none sees a half-written file.
    const std::string propio = "." + std::to_string(getpid());
    if (!fs::exists(carpeta / "factura.db")) {
        fs::create_directories(carpeta);
        const fs::path temporal = carpeta / ("factura.db" + propio);
        const std::string orden =
            std::string(OVRIN_PYTHON) + " " + OVRIN_EJEMPLO + "/generar.py --invoices 50 " + temporal.string();
        if (std::system(orden.c_str()) != 0) return "";
        fs::rename(temporal, carpeta / "factura.db");
    }
    const fs::path copia = carpeta / (definicion + propio);
    fs::copy_file(fs::path(OVRIN_EJEMPLO) / definicion, copia, fs::copy_options::overwrite_existing);
    fs::rename(copia, carpeta / definicion);
    return (carpeta / definicion).string();
}

// An output of a caller's own, without copies for the workers: the run
// records each worker's calls and replays them here. It writes every call
// with its arguments and every field's printed text.
class Apunte final : public informe::Salida {
public:
    explicit Apunte(std::ostream& o) : o_(o) {}
    void InicioDocumento(std::int64_t d) override { o_ << "document " << d << "\n"; }
    void InicioPagina(std::int64_t d, std::int64_t p, std::int64_t t) override {
        o_ << "page " << d << " " << p << "/" << t << "\n";
    }
    void Banda(const informe::BandaImpresa& b) override {
        o_ << b.banda->nombre << " " << b.pagina << " " << b.registro << " " << b.linea << ":";
        for (const informe::CampoImpreso& c : b.campos) o_ << " " << c.campo->nombre << "=" << c.texto << (c.error ? "!" : "");
        o_ << "\n";
    }
    void FinPagina(int lineas) override { o_ << "end of page " << lineas << "\n"; }
    void FinDocumento() override { o_ << "end of document\n"; }

private:
    std::ostream& o_;
};

// Text and JSON Lines make their bytes on the workers; "apunte" is recorded.
std::unique_ptr<informe::Salida> CrearSalida(const std::string& formato, std::ostream& o) {
    if (formato == "jsonl") return informe::CrearSalidaJsonl(o);
    if (formato == "apunte") return std::make_unique<Apunte>(o);
    return informe::CrearSalidaTexto(o);
}

std::string Ejecutar(const informe::Definicion& d, const std::string& formato, int trabajadores = 1,
                     informe::ResumenEjecucion* resumen = nullptr) {
    std::ostringstream o;
    auto salida = CrearSalida(formato, o);
    informe::OpcionesEjecucion opciones;
    opciones.trabajadores = trabajadores;
    auto r = informe::EjecutarInforme(d, opciones, *salida);
    if (resumen) *resumen = r;
    return o.str();
}

TEST(Hilos, InformesEnCuatroHilosSobreUnaBase) {
    const std::string fichero = Ejemplo("factura.json");
    ASSERT_FALSE(fichero.empty()) << "the example database could not be generated";
    const auto d = informe::LeerDefinicion(fichero);
    for (const std::string formato : {"text", "jsonl"}) {
        const std::string esperado = Ejecutar(d, formato);
        ASSERT_NE(esperado.find("A-000050"), std::string::npos);
        for (const auto& r : EnHilos<std::string>([&](int) { return Ejecutar(d, formato); }))
            EXPECT_TRUE(r == esperado) << formato << ": a run on a thread printed something else";
    }
}

TEST(Hilos, TrabajadoresEscribenLoMismoQueUno) {
    const std::string fichero = Ejemplo("factura.json");
    ASSERT_FALSE(fichero.empty());
    const auto d = informe::LeerDefinicion(fichero);
    for (const std::string formato : {"text", "jsonl", "apunte"}) {
        informe::ResumenEjecucion uno, varios;
        const std::string esperado = Ejecutar(d, formato, 1, &uno);
        for (int n : {2, 4, 7}) {
            EXPECT_TRUE(Ejecutar(d, formato, n, &varios) == esperado) << formato << " with " << n << " workers";
            EXPECT_EQ(varios.nota, "");
            EXPECT_EQ(varios.documentos, uno.documentos);
            EXPECT_EQ(varios.paginas, uno.paginas);
            EXPECT_EQ(varios.registros, uno.registros);
            EXPECT_EQ(varios.bandas, uno.bandas);
        }
    }
}

// The example with one text replaced, saved next to it under another name.
std::string Variante(const std::string& nombre, const std::string& buscado, const std::string& puesto) {
    const std::string base = Ejemplo("factura.json");
    std::ifstream e(base);
    std::string texto((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>());
    const auto pos = texto.find(buscado);
    if (base.empty() || pos == std::string::npos) return "";
    texto.replace(pos, buscado.size(), puesto);
    const std::string fichero = (std::filesystem::path(base).parent_path() / nombre).string();
    std::ofstream(fichero) << texto;
    return fichero;
}

TEST(Hilos, TrabajadoresConFallosYErrorDeComposicion) {
    // Failing fields, a failing barcode and, on a long invoice, a group
    // footer too tall for the page: the summary and the output up to the
    // failure are those of one worker.
    struct Caso {
        std::string nombre, buscado, puesto;
    };
    const std::vector<Caso> casos = {
        {"fallos.json", "\"formula\": \"'Factura ' + OMEMQUERY.NUMERO\"",
         "\"formula\": \"IIF(OMEMQUERY.ID % 3 == 0, NoExiste(1), 'Factura ' + OMEMQUERY.NUMERO)\""},
        {"alto.json", "\"page\": {\"lines\": 40}", "\"page\": {\"lines\": 12}"},
    };
    // Text and JSON Lines are made into bytes by the workers' own copies; an
    // output without copies is recorded and replayed.
    for (const std::string formato : {"text", "jsonl", "apunte"})
    for (const Caso& c : casos) {
        const std::string fichero = Variante(c.nombre, c.buscado, c.puesto);
        ASSERT_FALSE(fichero.empty()) << c.nombre;
        const auto d = informe::LeerDefinicion(fichero);
        informe::ResumenEjecucion uno, cuatro;
        const std::string esperado = Ejecutar(d, formato, 1, &uno);
        EXPECT_TRUE(Ejecutar(d, formato, 4, &cuatro) == esperado) << c.nombre << ", " << formato;
        EXPECT_EQ(cuatro.documentos, uno.documentos) << c.nombre;
        EXPECT_EQ(cuatro.errorCritico, uno.errorCritico) << c.nombre;
        EXPECT_EQ(cuatro.avisos, uno.avisos) << c.nombre;
        ASSERT_EQ(cuatro.fallos.size(), uno.fallos.size()) << c.nombre;
        for (std::size_t i = 0; i < uno.fallos.size(); ++i) {
            EXPECT_EQ(cuatro.fallos[i].ruta, uno.fallos[i].ruta);
            EXPECT_EQ(cuatro.fallos[i].mensaje, uno.fallos[i].mensaje);
            EXPECT_EQ(cuatro.fallos[i].veces, uno.fallos[i].veces);
        }
        EXPECT_FALSE(uno.fallos.empty() && uno.errorCritico.empty()) << c.nombre << " failed nowhere";
    }
}

TEST(Hilos, TrabajadoresAnteUnFalloDeDatosAMitadDeCamino) {
    // The detail query's parameter fails on the fifth invoice: the run stops
    // there, with what it printed before, whoever laid the others out.
    const std::string fichero = Variante("datos.json", "\"params\": [\"OMEMQUERY.ID\"]",
                                         "\"params\": [\"IIF(OMEMQUERY.ID == 5, NoExiste(1), OMEMQUERY.ID)\"]");
    ASSERT_FALSE(fichero.empty());
    const auto d = informe::LeerDefinicion(fichero);
    auto intentar = [&](int trabajadores, const std::string& formato) {
        std::ostringstream o;
        auto salida = CrearSalida(formato, o);
        informe::OpcionesEjecucion opciones;
        opciones.trabajadores = trabajadores;
        std::string final = "\n-- no failure";
        try {
            informe::EjecutarInforme(d, opciones, *salida);
        } catch (const ErrorOvrin& e) {
            final = "\n--\n" + e.Descripcion();
        }
        salida.reset();  // what it still holds reaches the stream
        return o.str() + final;
    };
    for (const std::string formato : {"text", "jsonl", "apunte"}) {
        const std::string uno = intentar(1, formato);
        ASSERT_NE(uno.find("A-000004"), std::string::npos) << formato;
        ASSERT_EQ(uno.find("A-000006"), std::string::npos) << formato;
        EXPECT_NE(uno.find("NOEXISTE"), std::string::npos) << uno.substr(uno.size() - 300);
        EXPECT_TRUE(intentar(4, formato) == uno) << formato;
    }
}

// An output whose workers' copies make bytes, and that fails on the fifth
// document's second band, as a fault raised after a document began to print.
class FallaEnElQuinto final : public informe::Salida {
public:
    explicit FallaEnElQuinto(std::string* destino) : destino_(destino) {}
    void InicioDocumento(std::int64_t d) override {
        documento_ = d;
        bandas_ = 0;
        Escribir("document " + std::to_string(d) + "\n");
    }
    void Banda(const informe::BandaImpresa& b) override {
        if (documento_ == 5 && ++bandas_ == 2) throw ErrorOvrin("PRUEBA", 1, "the fifth document fails", "band");
        Escribir(b.banda->nombre + "\n");
    }
    std::unique_ptr<Salida> CopiaEnMemoria() const override { return std::make_unique<FallaEnElQuinto>(nullptr); }
    void TomarBytes(std::string& bytes) override {
        bytes.clear();
        hechos_.swap(bytes);
    }
    void EscribirBytes(std::string_view bytes) override { destino_->append(bytes); }

private:
    std::string* destino_;  // nullptr in a copy
    std::string hechos_;
    std::int64_t documento_ = 0;
    int bandas_ = 0;
    void Escribir(const std::string& s) { (destino_ ? *destino_ : hechos_) += s; }
};

TEST(Hilos, UnDocumentoQueFallaAMitadSeEscribeHastaSuFallo) {
    const std::string fichero = Ejemplo("factura.json");
    ASSERT_FALSE(fichero.empty());
    const auto d = informe::LeerDefinicion(fichero);
    auto intentar = [&](int trabajadores) {
        std::string escrito;
        FallaEnElQuinto salida(&escrito);
        informe::OpcionesEjecucion opciones;
        opciones.trabajadores = trabajadores;
        try {
            informe::EjecutarInforme(d, opciones, salida);
        } catch (const ErrorOvrin& e) {
            return escrito + "--\n" + e.Descripcion();
        }
        return escrito + "-- no failure";
    };
    const std::string uno = intentar(1);
    ASSERT_NE(uno.find("document 5\n"), std::string::npos) << uno;
    ASSERT_EQ(uno.find("document 6\n"), std::string::npos);
    EXPECT_NE(uno.find("the fifth document fails"), std::string::npos);
    for (int n : {2, 4}) EXPECT_EQ(intentar(n), uno) << n << " workers";
}

TEST(Hilos, UnValorQuePasaDeUnDocumentoAOtroVaEnUnSoloTrabajador) {
    const std::string fichero = Variante("nunca.json", "\"condition\": \"LINEAS.IVA == 4\"}",
                                         "\"condition\": \"LINEAS.IVA == 4\", \"reset\": \"never\"}");
    ASSERT_FALSE(fichero.empty());
    const auto d = informe::LeerDefinicion(fichero);
    informe::ResumenEjecucion cuatro;
    const std::string esperado = Ejecutar(d, "text");
    EXPECT_TRUE(Ejecutar(d, "text", 4, &cuatro) == esperado);
    EXPECT_NE(cuatro.nota.find("BASE4 is never reset"), std::string::npos) << cuatro.nota;
}

}  // namespace
}  // namespace ovrin
