// The formula language reference (docs/formula-language.md) against the
// engine: every example is evaluated and checked, so the document cannot
// drift from what the engine does.
//
// Examples sit in ```examples blocks, one per line:
//   with NAME = VALUE           a variable for the lines after it (VALUE: a
//                               number, 'text', a date YYYY-MM-DD, true,
//                               false or nil; VAR.NAME = 'formula' is a user
//                               variable, SUM.NAME = number an accumulator)
//   FORMULA → RESULT [CODES]     (⏎ in FORMULA stands for a line break)
// RESULT is "text" (with \" \\ \n \r \t), a number's text form, true, false,
// nil, or, for a condition, holds / does not hold / invalid; "error " before
// it means the evaluation also records an error. [CODES] lists what
// `ovrin check` reports (nothing when absent).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "evaluator/Diagnostico.h"
#include "evaluator/FuncionesMotor.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "functions/Firmas.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ErrorOvrin.h"
#include "values/ValorHash.h"

namespace ovrin {
namespace {

const std::string kDocumento = std::string(OVRIN_FUENTE) + "/docs/formula-language.md";

std::string Leer(const std::string& fichero) {
    std::ifstream f(fichero, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string Recortado(std::string_view s) {
    const auto a = s.find_first_not_of(' ');
    const auto b = s.find_last_not_of(' ');
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

// A "quoted" text of the document, escapes decoded; nullopt when not quoted.
std::optional<std::string> Cadena(std::string_view s) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::nullopt;
    std::string r;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && i + 2 < s.size()) {
            c = s[++i];
            c = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        }
        r += c;
    }
    return r;
}

Valor ValorDeDocumento(std::string_view s) {
    if (s == "true" || s == "false") return Valor::Logico(s == "true");
    if (s == "nil") return Valor();
    if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') return Valor::Texto(s.substr(1, s.size() - 2));
    if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
        return Valor::Fecha(FechaDesdePartes(std::stoi(std::string(s.substr(0, 4))), std::stoi(std::string(s.substr(5, 2))),
                                             std::stoi(std::string(s.substr(8, 2)))));
    }
    return TextoANumero(s);
}

struct Ejemplo {
    int linea;
    std::string formula, resultado, codigos;
    Valor variables;
    diagnostico::Nombres nombres;
};

std::vector<Ejemplo> Ejemplos(const std::string& texto) {
    std::vector<Ejemplo> r;
    std::istringstream in(texto);
    std::string linea;
    int numero = 0;
    bool dentro = false;
    Valor variables;
    diagnostico::Nombres nombres;
    const std::string flecha = " \xE2\x86\x92 ";  // " → "
    while (std::getline(in, linea)) {
        ++numero;
        if (!dentro) {
            if (linea == "```examples") {
                dentro = true;
                variables = Valor::NuevoHash();
                nombres = diagnostico::Nombres();
            }
            continue;
        }
        if (linea == "```") {
            dentro = false;
            continue;
        }
        if (linea.rfind("with ", 0) == 0) {
            const auto igual = linea.find(" = ");
            const std::string nombre = linea.substr(5, igual - 5);
            const Valor v = ValorDeDocumento(Recortado(linea.substr(igual + 3)));
            variables.ComoHash().Asignar(nombre, v);
            if (nombre.rfind("VAR.", 0) == 0) nombres.AgregarVariableUsuario(nombre.substr(4), v.ComoTexto());
            else if (nombre.rfind("SUM.", 0) == 0) nombres.AgregarAcumulador(nombre.substr(4));
            else nombres.Agregar(nombre, v.EsNumero() ? diagnostico::Clase::Numero
                                         : v.EsTexto() ? diagnostico::Clase::Texto
                                         : v.EsFecha() ? diagnostico::Clase::Fecha
                                         : v.EsLogico() ? diagnostico::Clase::Logico
                                                        : diagnostico::Clase::Desconocida);
            continue;
        }
        const auto corte = linea.find(flecha);
        if (corte == std::string::npos) {
            r.push_back({numero, linea, "<no arrow>", "", variables, nombres});
            continue;
        }
        Ejemplo e{numero, Recortado(linea.substr(0, corte)), Recortado(linea.substr(corte + flecha.size())), "", variables,
                  nombres};
        for (std::size_t p; (p = e.formula.find("\xE2\x8F\x8E")) != std::string::npos;) e.formula.replace(p, 3, "\n");
        // A trailing [E-... W-...] group lists the findings of the check.
        if (!e.resultado.empty() && e.resultado.back() == ']') {
            const auto abre = e.resultado.rfind(" [");
            if (abre != std::string::npos && (e.resultado[abre + 2] == 'E' || e.resultado[abre + 2] == 'W') &&
                e.resultado[abre + 3] == '-') {
                e.codigos = e.resultado.substr(abre + 2, e.resultado.size() - abre - 3);
                e.resultado = Recortado(e.resultado.substr(0, abre));
            }
        }
        r.push_back(std::move(e));
    }
    return r;
}

class Referencia : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock stands still, so Date() and Now() examples hold.
        FijarReloj([] { return MomentoLocal{FechaDesdePartes(2024, 2, 29), ((13 * 60 + 5) * 60 + 7) * 1000}; });
        texto_ = Leer(kDocumento);
        ASSERT_FALSE(texto_.empty()) << kDocumento;
    }
    void TearDown() override { FijarReloj({}); }
    std::string texto_;
};

TEST_F(Referencia, CadaEjemploDaLoQueDice) {
    const std::vector<Ejemplo> ejemplos = Ejemplos(texto_);
    EXPECT_GT(ejemplos.size(), 100u);
    diagnostico::Diagnosticador diagnosticador;
    for (const Ejemplo& e : ejemplos) {
        SCOPED_TRACE("formula-language.md:" + std::to_string(e.linea) + ": " + e.formula);
        auto ev = Crear<TEvaluadorFormulas>();
        ev->Create();
        std::string esperado = e.resultado;
        const bool error = esperado.rfind("error ", 0) == 0;
        if (error) esperado = esperado.substr(6);
        const bool condicion = esperado == "holds" || esperado == "does not hold" || esperado == "invalid";
        std::string obtenido;
        try {
            if (condicion) {
                ev->ResetLastError();
                const Valor c = ev->EvaluarCondicion(Valor::Texto(e.formula), e.variables);
                const std::string motivo(c.ComoHash().Buscar("cMotivo")->ComoTexto());
                obtenido = motivo.empty() ? "holds" : motivo == "condicion falsa" ? "does not hold" : "invalid";
            } else {
                const Valor v = ev->Evaluar(Valor::Texto(e.formula), e.variables);
                if (auto texto = Cadena(esperado)) {
                    esperado = *texto;
                    obtenido = v.EsTexto() ? std::string(v.ComoTexto()) : "<not a text: " + ValorAString(v) + ">";
                } else if (v.EsLogico()) {
                    obtenido = v.ComoLogico() ? "true" : "false";
                } else if (v.EsNil()) {
                    obtenido = "nil";
                } else {
                    obtenido = v.EsNumero() ? ValorAString(v) : "<not a number: " + ValorAString(v) + ">";
                }
            }
        } catch (const ErrorOvrin& x) {
            obtenido = "<raised: " + x.Descripcion() + ">";
        }
        EXPECT_EQ(obtenido, esperado);
        EXPECT_EQ(!ev->cLastError.empty(), error) << ev->cLastError;
        std::set<std::string> codigos;
        for (const auto& h : diagnosticador.Revisar(e.formula, e.nombres,
                                                    condicion ? diagnostico::Uso::Condicion : diagnostico::Uso::Valor)) {
            codigos.insert(h.codigo);
        }
        std::string lista;
        for (const std::string& c : codigos) lista += (lista.empty() ? "" : " ") + c;
        EXPECT_EQ(lista, e.codigos);
        ev->End();
    }
}

// Every function, and every code the check reports, is in the reference.
TEST_F(Referencia, NombraCadaFuncionYCadaCodigo) {
    for (const FirmaFuncion& f : FirmasFunciones()) {
        EXPECT_NE(texto_.find("`" + std::string(f.nombre)), std::string::npos) << f.nombre;
    }
    for (const FirmaMotor& f : FirmasMotor()) {
        EXPECT_NE(texto_.find("`" + std::string(f.nombre)), std::string::npos) << f.nombre;
    }
    for (const auto& c : diagnostico::Codigos()) {
        EXPECT_NE(texto_.find("`" + std::string(c.codigo) + "`"), std::string::npos) << c.codigo;
    }
}

}  // namespace
}  // namespace ovrin
