/*
 * Tests for the check helpers. TextoPantalla gives each value class its display form, and
 * ValuesEqual decides equality with rules that depend on the class. AssertEqual and
 * AssertHashValue print a FAIL block on standard output and return 1 for a failed check, or print
 * nothing and return 0. Capturar runs each check inside gtest's stdout capture, so a test can
 * compare both the printed text and the returned count. Registro builds the hash values the cases
 * need.
 */
#include "runner/Comprobaciones.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/Conversiones.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin {
namespace {

// Keys are assigned in the order given. Each value is moved out of the by-value vector, so the
// caller's list is left as it was.
Valor Registro(std::vector<std::pair<std::string, Valor>> entradas) {
    Valor h = Valor::NuevoHash();
    for (auto& [clave, valor] : entradas) h.ComoHash().Asignar(clave, std::move(valor));
    return h;
}

// Only what the check itself prints falls between CaptureStdout and GetCapturedStdout. The check's
// return value goes out through `resultado`, because the function's own result is the captured
// text.
std::string Capturar(const std::function<int()>& comprobacion, int& resultado) {
    testing::internal::CaptureStdout();
    resultado = comprobacion();
    return testing::internal::GetCapturedStdout();
}

// Integers are padded to a field of ten characters: "1234567890" fills it exactly, and 12345678901
// (eleven digits) moves to a field of twenty. The float 20.5 with one decimal comes out twelve
// characters wide. Text is shown as it stands, with its blanks kept.
TEST(TextoPantalla, CadaClaseDeValor) {
    const std::int32_t dia = FechaDesdePartes(2024, 3, 5);
    struct Caso {
        const char* nombre;
        Valor valor;
        std::string esperado;
    };
    // Hashes and arrays have an empty display form. The date and timestamp cases are checked
    // against FechaATextoPantalla and MarcaATextoPantalla, so they follow whatever those functions
    // produce.
    const Caso casos[] = {
        {"entero en su campo de diez", Valor::Entero(3), "         3"},
        {"negativo", Valor::Entero(-42), "       -42"},
        {"con un decimal", Valor::Flotante(20.5, 1), "        20.5"},
        {"diez cifras caben en diez", Valor::Entero(1234567890), "1234567890"},
        {"desde diez mil millones, campo de veinte", Valor::Entero(12345678901), "         12345678901"},
        {"texto tal cual", Valor::Texto("  abc "), "  abc "},
        {"verdadero", Valor::Logico(true), ".T."},
        {"falso", Valor::Logico(false), ".F."},
        {"nil", Valor(), "NIL"},
        {"fecha", Valor::Fecha(dia), FechaATextoPantalla(dia)},
        {"fecha vacia", Valor::Fecha(kFechaVacia), "  /  /  "},
        {"marca", Valor::Marca(dia, 3723004), MarcaATextoPantalla(dia, 3723004)},
        {"registro", Registro({{"A", Valor::Entero(1)}}), ""},
        {"array", Valor::NuevoArray(), ""},
    };
    // The case name is streamed into the failure message, so a failing row can be identified
    // within the table.
    for (const Caso& c : casos) EXPECT_EQ(TextoPantalla(c.valor), c.esperado) << c.nombre;
    // Pins the date format itself: 5 March 2024 shows the month first and a two-digit year.
    EXPECT_EQ(TextoPantalla(Valor::Fecha(dia)), "03/05/24");
}

TEST(ValuesEqual, ReglasPorClase) {
    const std::int32_t dia = FechaDesdePartes(2024, 3, 5);
    Valor array = Valor::NuevoArray();
    array.ComoArray().Agregar(Valor::Entero(1));
    struct Caso {
        const char* nombre;
        Valor a, b;
        bool iguales;
    };
    // Numbers compare by value across integer and float, whatever the decimals. Text compares
    // exactly, so case and trailing blanks both count. Nil equals only nil, not empty text, and a
    // date never equals a timestamp of the same day. Any two hashes count as equal whatever they
    // hold, and so do any two arrays, but a hash never equals an array.
    const Caso casos[] = {
        {"numero y texto nunca", Valor::Entero(10), Valor::Texto("10"), false},
        {"entero y flotante por valor", Valor::Entero(200), Valor::Flotante(200.0, 2), true},
        {"decimales distintos mismo valor", Valor::Flotante(20.5, 1), Valor::Flotante(20.5, 3), true},
        {"numeros distintos", Valor::Entero(3), Valor::Entero(4), false},
        {"blancos finales cuentan", Valor::Texto("abc "), Valor::Texto("abc"), false},
        {"mayusculas cuentan", Valor::Texto("abc"), Valor::Texto("ABC"), false},
        {"textos iguales", Valor::Texto("Dulces Prunto"), Valor::Texto("Dulces Prunto"), true},
        {"nil y nil", Valor(), Valor(), true},
        {"nil y texto vacio", Valor(), Valor::Texto(""), false},
        {"logicos iguales", Valor::Logico(false), Valor::Logico(false), true},
        {"logicos distintos", Valor::Logico(true), Valor::Logico(false), false},
        {"mismo dia", Valor::Fecha(dia), Valor::Fecha(dia), true},
        {"otro dia", Valor::Fecha(dia), Valor::Fecha(dia + 1), false},
        {"fecha y marca del mismo dia", Valor::Fecha(dia), Valor::Marca(dia, 0), false},
        {"marcas por texto de pantalla", Valor::Marca(dia, 1000), Valor::Marca(dia, 1000), true},
        {"marcas distintas", Valor::Marca(dia, 1000), Valor::Marca(dia, 2000), false},
        {"registros de contenido distinto", Registro({{"A", Valor::Entero(1)}}), Valor::NuevoHash(), true},
        {"arrays de contenido distinto", array, Valor::NuevoArray(), true},
        {"registro y array", Valor::NuevoHash(), Valor::NuevoArray(), false},
    };
    for (const Caso& c : casos) EXPECT_EQ(ValuesEqual(c.a, c.b), c.iguales) << c.nombre;
}

// The first value argument is the actual value and the second is the expected one, yet the report
// prints the expected line first. Here the expected text prints as plain "10", while the actual
// integer is padded to its field of ten. That padding is what shows the class difference in the
// report.
TEST(AssertEqual, EscribeEsperadoAntesQueActual) {
    int resultado = -1;
    const std::string salida = Capturar(
        [] { return AssertEqual("Diez como texto", Valor::Entero(10), Valor::Texto("10")); }, resultado);
    EXPECT_EQ(resultado, 1);
    EXPECT_EQ(salida,
              "FAIL Diez como texto\n"
              "  esperado: 10\n"
              "  actual  :         10\n");
}

// The actual line ends in the blank ("abc ") just before the newline, so the only difference
// between the two lines is that trailing blank.
TEST(AssertEqual, BlancosFinalesFallan) {
    int resultado = -1;
    const std::string salida =
        Capturar([] { return AssertEqual("Blancos", Valor::Texto("abc "), Valor::Texto("abc")); }, resultado);
    EXPECT_EQ(resultado, 1);
    EXPECT_EQ(salida, "FAIL Blancos\n  esperado: abc\n  actual  : abc \n");
}

// Float 200.0 and integer 200 are equal by value, so the check passes, returns 0 and writes
// nothing.
TEST(AssertEqual, NadaQueEscribirCuandoCoincide) {
    int resultado = -1;
    const std::string salida =
        Capturar([] { return AssertEqual("Doble", Valor::Flotante(200.0, 2), Valor::Entero(200)); }, resultado);
    EXPECT_EQ(resultado, 0);
    EXPECT_EQ(salida, "");
}

// The key is looked up by exact spelling. A key that differs only in case, a missing key and a
// value that is not a hash (text or nil) all give the same "falta clave" report and 1. Only when
// the key is present is its value compared, in the AssertEqual format with both integers padded to
// ten.
TEST(AssertHashValue, ClaveExactaYFaltas) {
    const Valor registro = Registro({{"CLIENTE", Valor::Texto("Dulces Prunto")}, {"TOTAL", Valor::Entero(100)}});
    struct Caso {
        const char* nombre;
        Valor registro;
        const char* clave;
        Valor esperado;
        int resultado;
        std::string salida;
    };
    const Caso casos[] = {
        {"clave presente", registro, "CLIENTE", Valor::Texto("Dulces Prunto"), 0, ""},
        {"caja distinta es otra clave", registro, "Cliente", Valor::Texto("Dulces Prunto"), 1,
         "FAIL L\n  falta clave: Cliente\n"},
        {"clave ausente", registro, "IVA", Valor::Entero(10), 1, "FAIL L\n  falta clave: IVA\n"},
        {"no es un registro", Valor::Texto("CLIENTE"), "CLIENTE", Valor::Texto("CLIENTE"), 1,
         "FAIL L\n  falta clave: CLIENTE\n"},
        {"nil no es un registro", Valor(), "CLIENTE", Valor(), 1, "FAIL L\n  falta clave: CLIENTE\n"},
        {"valor distinto", registro, "TOTAL", Valor::Entero(200), 1,
         "FAIL L\n  esperado:        200\n  actual  :        100\n"},
    };
    // The lambda captures the case by reference; `c` stays alive for the whole loop body,
    // including the capture.
    for (const Caso& c : casos) {
        int resultado = -1;
        const std::string salida =
            Capturar([&c] { return AssertHashValue("L", c.registro, c.clave, c.esperado); }, resultado);
        EXPECT_EQ(resultado, c.resultado) << c.nombre;
        EXPECT_EQ(salida, c.salida) << c.nombre;
    }
}

}  // namespace
}  // namespace ovrin
