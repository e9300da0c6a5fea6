// The signature tables against the library and the evaluator they
// describe: every row's example runs and gives the stated kind, fewer
// arguments than the minimum fail, extra ones are ignored, and a value that
// breaks a requirement fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evaluator/FuncionesMotor.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Corte.h"
#include "evaluator/internal/Motor.h"
#include "functions/Firmas.h"
#include "functions/TFuncFormulas.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/Errores.h"

namespace ovrin {
namespace {

class Firmas : public ::testing::Test {
protected:
    // The constructor calls Create and the destructor calls End, so every test here evaluates with
    // the evaluator set up between the two.
    Firmas() { ev_->Create(); }
    ~Firmas() override { ev_->End(); }

    // Evaluates and tells whether the evaluation recorded a failure.
    bool Falla(const std::string& formula, Valor* resultado = nullptr) {
        Valor r = ev_->Evaluar(Valor::Texto(formula), Valor::NuevoHash());
        if (resultado) *resultado = r;
        // A failure is read from a non-empty cLastError, not from the result, because a failing
        // evaluation can still hand back a value. The result goes out through resultado when one
        // is asked for.
        return !ev_->cLastError.empty();
    }

    Ref<TEvaluadorFormulas> ev_ = Crear<TEvaluadorFormulas>();
};

// Cuts an example call with escaner::Cortar into its function name, returned through nombre, and
// its argument texts.
std::vector<std::string> Argumentos(std::string_view ejemplo, std::string& nombre) {
    escaner::Corte c;
    escaner::Cortar(ejemplo, c);
    nombre = std::string(c.nombre);
    return {c.partes.begin(), c.partes.end()};
}

// Builds "name(a, b)" from the argument texts, or "name()" when there are none.
std::string Llamada(const std::string& nombre, const std::vector<std::string>& args) {
    std::string r = nombre + "(";
    for (std::size_t i = 0; i < args.size(); ++i) r += (i ? ", " : "") + args[i];
    return r + ")";
}

// Checks a result against a kind. Date kinds are checked by shape on text: a "9" in the pattern
// stands for any digit and every other character must match, so "01/02/24" fits "99/99/99". A
// non-text value is compared as an empty string and fits no shape.
bool DeLaClase(ResultadoFuncion k, const Valor& v) {
    const std::string t = v.EsTexto() ? std::string(v.ComoTexto()) : "";
    auto forma = [&](std::string_view patron) {
        if (t.size() != patron.size()) return false;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (patron[i] == '9' ? (t[i] < '0' || t[i] > '9') : t[i] != patron[i]) return false;
        }
        return true;
    };
    switch (k) {
        case ResultadoFuncion::Cualquiera: return true;
        case ResultadoFuncion::Numero: return v.EsNumero();
        case ResultadoFuncion::Texto: return v.EsTexto();
        case ResultadoFuncion::TextoNumerico: return v.EsTexto() && EsTextoNumerico(t);
        case ResultadoFuncion::FechaVisible: return forma("99/99/99");
        case ResultadoFuncion::FechaLarga: return forma("99/99/9999");
        case ResultadoFuncion::FechaSerial: return forma("99999999");
        case ResultadoFuncion::Logico: return v.EsLogico();
        case ResultadoFuncion::Nil: return v.EsNil();
        case ResultadoFuncion::Registro: return v.EsHash();
    }
    return false;
}

// Each of the 42 rows must sit at its own index in BuscarFuncion, and its example must run and
// give the stated kind. Calls with fewer than the minimum number of arguments, taken from the
// front of the example, must fail. Rows with a non-negative maximum, except Date and Now, are
// padded with NULL up to that maximum. One argument more must then neither fail nor change the
// shown result.
TEST_F(Firmas, CadaFilaDescribeSuFuncion) {
    ASSERT_EQ(FirmasFunciones().size(), 42u);
    for (std::size_t fila = 0; fila < FirmasFunciones().size(); ++fila) {
        const FirmaFuncion& f = FirmasFunciones()[fila];
        SCOPED_TRACE(std::string(f.nombre));
        EXPECT_EQ(TFuncFormulas::BuscarFuncion(f.nombre), static_cast<int>(fila));
        Valor r;
        ASSERT_FALSE(Falla(std::string(f.ejemplo), &r)) << ev_->cLastError;
        EXPECT_TRUE(DeLaClase(f.resultado, r)) << ValorAString(r);

        std::string nombre;
        const std::vector<std::string> args = Argumentos(f.ejemplo, nombre);
        EXPECT_GE(static_cast<int>(args.size()), f.minimo);
        for (int k = 0; k < f.minimo; ++k) {
            const std::vector<std::string> menos(args.begin(), args.begin() + k);
            EXPECT_TRUE(Falla(Llamada(nombre, menos))) << k << " arguments";
        }
        if (f.maximo >= 0 && f.nombre != "Date" && f.nombre != "Now") {
            std::vector<std::string> mas = args;
            while (static_cast<int>(mas.size()) < f.maximo) mas.push_back("NULL");
            Valor conMas, sinMas;
            // The padded call without the extra argument is run only for its result; the test does
            // not check whether it fails.
            Falla(Llamada(nombre, mas), &sinMas);
            mas.push_back("'extra'");
            EXPECT_FALSE(Falla(Llamada(nombre, mas), &conMas));
            EXPECT_EQ(ValorAString(conMas), ValorAString(sinMas));
        }
        // A row has no error text exactly when it needs no arguments and its first two
        // requirements are Ninguno, with Chr, Str and Hour as the exceptions.
        EXPECT_EQ(f.error.empty(), f.minimo == 0 && f.requisitos[0] == Requisito::Ninguno &&
                                       f.requisitos[1] == Requisito::Ninguno && f.nombre != "Chr" &&
                                       f.nombre != "Str" && f.nombre != "Hour");
        // The catalogue shows the library's own error value for the function.
        if (!f.error.empty()) {
            EXPECT_EQ(f.error, errores::FuncionNoValida(f.nombre));
        }
    }
}

// A value that breaks a requirement fails at that position, whatever the
// other arguments are; values that meet it pass.
TEST_F(Firmas, LosRequisitosSonLosDeLaBiblioteca) {
    // For one requirement, holds the values that must make the call fail and the values that must
    // let it pass.
    struct Muestra {
        Requisito r;
        std::vector<const char*> rompen;
        std::vector<const char*> cumplen;
    };
    const Muestra kMuestras[] = {
        // Numbers have ranges of their own (a day of the month), so only
        // the breaking samples of the number requirements are general.
        {Requisito::Numero, {"'x'", ".T.", "NULL", "CToD('01/02/24')", "''"}, {}},
        {Requisito::NumeroONil, {"'x'", ".T.", "CToD('01/02/24')", "''"}, {"NULL"}},
        {Requisito::NumeroOBlanco, {"'x'", ".T.", "CToD('01/02/24')"}, {"NULL", "''", "'  '", "'3'"}},
        {Requisito::Fecha, {"'x'", ".T.", ".F.", "NULL", "5"}, {"'01/02/24'", "'20240201'", "20240201", "CToD('1/2/24')"}},
        {Requisito::FechaVisible, {"'20240201'", "20240201", ".T.", "NULL"}, {"'1/2/24'", "'01/02/2024'"}},
        {Requisito::FechaSerial, {"'01/02/24'", ".T.", "NULL", "'2024'"}, {"'20240201'", "20240201"}},
        {Requisito::Hora, {"5", "'01/02/24'", ".T.", ".F.", "'x'"}, {"'10:30'", "NULL", "''"}},
        {Requisito::NoNil, {"NULL"}, {"0", "''"}},
    };
    for (const FirmaFuncion& f : FirmasFunciones()) {
        std::string nombre;
        const std::vector<std::string> args = Argumentos(f.ejemplo, nombre);
        // Each sample replaces one argument of the example and keeps the others. Only positions
        // covered by both the example and the requirement list are tried.
        for (std::size_t i = 0; i < args.size() && i < f.requisitos.size(); ++i) {
            for (const Muestra& m : kMuestras) {
                if (m.r != f.requisitos[i]) continue;
                for (const char* v : m.rompen) {
                    std::vector<std::string> otro = args;
                    otro[i] = v;
                    EXPECT_TRUE(Falla(Llamada(nombre, otro))) << Llamada(nombre, otro);
                }
                for (const char* v : m.cumplen) {
                    std::vector<std::string> otro = args;
                    otro[i] = v;
                    EXPECT_FALSE(Falla(Llamada(nombre, otro))) << Llamada(nombre, otro);
                }
            }
        }
    }
}

// Each engine row's name, uppercased, is its key, and FirmaMotorDe finds that very row. Every row
// except the three conditionals must be known as an internal engine function and must run with no
// arguments; the conditionals are left out of both checks.
TEST_F(Firmas, LasFuncionesDelMotorSonLasDelEvaluador) {
    std::vector<std::string_view> claves;
    for (const FirmaMotor& f : FirmasMotor()) {
        SCOPED_TRACE(std::string(f.nombre));
        claves.push_back(f.clave);
        EXPECT_EQ(AMayusculas(f.nombre), f.clave);
        EXPECT_EQ(FirmaMotorDe(f.clave), &f);
        if (f.clave == "IIF" || f.clave == "IF" || f.clave == "COND") continue;
        EXPECT_TRUE(ev_->EsFuncionInternaMotor(Valor::Texto(f.nombre)));
        EXPECT_FALSE(Falla(std::string(f.nombre) + "()")) << ev_->cLastError;
    }
    // Every name in motor::Nombres has a row, and the table holds exactly three rows more,
    // matching the three conditionals left out above.
    for (std::string_view n : motor::Nombres()) EXPECT_NE(FirmaMotorDe(n), nullptr) << n;
    EXPECT_EQ(claves.size(), motor::Nombres().size() + 3);
}

}  // namespace
}  // namespace ovrin
