// The helpers every class carries, and where the context's copies differ.
#include <gtest/gtest.h>

#include "comun/Construir.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ErrorOvrin.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

using namespace ovrin;

namespace {
using prueba::T;
// Keys may be values of any class, not just text; pairs are assigned in the order given.
Valor H(std::initializer_list<std::pair<Valor, Valor>> entradas) {
    Valor h = Valor::NuevoHash();
    for (const auto& [k, v] : entradas) h.ComoHash().Asignar(k, v);
    return h;
}
// Lists the keys in stored order, each followed by ';'. For example "a;b;" shows both the order
// and the exact spelling.
std::string Claves(const Valor& h) {
    std::string r;
    for (const auto& [k, v] : h.ComoHash().Entradas()) r += ValorAString(k) + ";";
    return r;
}
}  // namespace

// Nil, false, arrays and hashes give empty text, and true gives "1". A float keeps its decimals
// unless it is whole: 2.0 with two decimals gives "2", but 2.5 gives "2.50", and 10/3 rounds to
// "3.33". A number too wide for its field becomes twenty asterisks, and the empty date gives "/
// /".
TEST(ValorAString, TextForms) {
    struct Caso {
        Valor v;
        std::string esperado;
    } casos[] = {
        {Valor(), ""},
        {Valor::Logico(true), "1"},
        {Valor::Logico(false), ""},
        {T(" a "), " a "},
        {Valor::Entero(200), "200"},
        {Valor::Entero(-5), "-5"},
        {Valor::Flotante(2.0, 2), "2"},
        {Valor::Flotante(2.5, 2), "2.50"},
        {Valor::Flotante(20.5, 1, 2), "20.5"},
        {Valor::Flotante(10.0 / 3, 2), "3.33"},
        {Valor::Flotante(1e20, 0), std::string(20, '*')},
        {Valor::Fecha(FechaDesdePartes(2024, 1, 5)), "01/05/24"},
        {Valor::Fecha(kFechaVacia), "/  /"},
        {Valor::NuevoArray(), ""},
        {Valor::NuevoHash(), ""},
    };
    for (const auto& c : casos) EXPECT_EQ(ValorAString(c.v), c.esperado) << c.v.Codigo();
}

// The two copies disagree on a few inputs. The evaluator's EsNumerico accepts "0" but rejects
// "12abc", "1e5", "1 2" and "5-"; the context's copy does the opposite on exactly these. Both
// accept "1.2.3", "1,5", " 7 " and an integer value. Both reject empty or blank text, a lone sign
// or point, "--1", dates and nil.
TEST(EsNumerico, EvaluatorAndContextCopiesDiffer) {
    struct Caso {
        Valor v;
        bool evaluador;
        bool contexto;
    } casos[] = {
        {T("12"), true, true},         {T("-3"), true, true},      {T("+.5"), true, true},
        {T("1.2.3"), true, true},      {T("1,5"), true, true},     {T(" 7 "), true, true},
        {T("0"), true, false},         {T("12abc"), false, true},  {T("abc"), false, false},
        {T(""), false, false},         {T("   "), false, false},  {T("-"), false, false},
        {T("."), false, false},        {T("1e5"), false, true},    {T("1 2"), false, true},
        {T("5-"), false, true},        {T("--1"), false, false},   {Valor::Entero(0), true, true},
        {Valor::Fecha(2451545), false, false}, {Valor(), false, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(EsNumerico(c.v), c.evaluador) << ValorAString(c.v);
        EXPECT_EQ(EsNumericoContexto(c.v), c.contexto) << ValorAString(c.v);
    }
}

// HashGet and HashHasKey match keys ignoring case and surrounding blanks; the Exacto versions need
// the exact spelling. A value that is not a hash yields the default and has no keys, and an array
// used as a key raises ErrorOvrin.
TEST(HashGet, CaseInsensitiveForTheEvaluatorExactForTheContext) {
    Valor h = H({{T("OMEMQUERY.IVA"), Valor::Entero(10)}, {T("NADA"), Valor()}});
    EXPECT_EQ(HashGet(h, T("omemquery.iva"), T("def")).ComoEntero(), 10);
    EXPECT_TRUE(HashHasKey(h, T(" omemquery.iva ")));
    EXPECT_EQ(HashGetExacto(h, T("omemquery.iva"), T("def")).ComoTexto(), "def");
    EXPECT_FALSE(HashHasKeyExacto(h, T("omemquery.iva")));
    EXPECT_TRUE(HashGet(h, T("nada"), T("def")).EsNil());  // a stored nil is not the default
    EXPECT_EQ(HashGet(T("no hash"), T("x"), T("def")).ComoTexto(), "def");
    EXPECT_FALSE(HashHasKey(Valor(), T("x")));
    EXPECT_THROW(HashGet(h, Valor::NuevoArray()), ErrorOvrin);

    // With both "a" and "A" stored, an exact spelling wins. Otherwise the first key in stored
    // order that matches loosely is used.
    Valor dos = H({{T("a"), Valor::Entero(1)}, {T("A"), Valor::Entero(2)}});
    EXPECT_EQ(HashGet(dos, T("A")).ComoEntero(), 2);    // exact match first
    EXPECT_EQ(HashGet(dos, T(" a ")).ComoEntero(), 1);  // then the first in order
}

// An overlay key already in the base with the same exact spelling replaces the value in place. Any
// other key, including "B" next to the base's "b", is appended in overlay order, which gives
// "a;b;c;B;". A text base with a nil overlay gives an empty hash.
TEST(HashMerge, OverlayReplacesInPlaceAndAppends) {
    Valor base = H({{T("a"), Valor::Entero(1)}, {T("b"), Valor::Entero(2)}});
    Valor over = H({{T("c"), Valor::Entero(3)}, {T("a"), Valor::Entero(9)}, {T("B"), Valor::Entero(4)}});
    Valor r = HashMerge(base, over);
    EXPECT_EQ(Claves(r), "a;b;c;B;");
    EXPECT_EQ(r.ComoHash().Obtener("a").ComoEntero(), 9);
    EXPECT_EQ(base.ComoHash().Obtener("a").ComoEntero(), 1);  // arguments unchanged
    EXPECT_EQ(Claves(HashMerge(T("x"), Valor())), "");
}

// A base key that matches an overlay key ignoring case is dropped, and the overlay's key and
// spelling are appended. So "CLIENTE" gives way to "cliente", which now comes after "TOTAL". A
// non-text key such as 5 is kept where it was.
TEST(HashMergeVariables, OverlaySpellingWins) {
    Valor base = H({{T("CLIENTE"), T("x")}, {T("TOTAL"), Valor::Entero(1)}});
    Valor over = H({{T("cliente"), T("y")}});
    Valor r = HashMergeVariables(base, over);
    EXPECT_EQ(Claves(r), "TOTAL;cliente;");
    EXPECT_EQ(r.ComoHash().Obtener("cliente").ComoTexto(), "y");

    Valor conNumero = H({{T("X"), Valor::Entero(1)}, {Valor::Entero(5), Valor()}});
    Valor r2 = HashMergeVariables(conNumero, H({{T("x"), Valor::Entero(2)}}));
    EXPECT_EQ(Claves(r2), "5;x;");
}

TEST(TextHelpers, StartsEndsWithAndArgAt) {
    EXPECT_TRUE(StartsWith("abc", ""));
    EXPECT_FALSE(StartsWith("ab", "abc"));
    EXPECT_TRUE(StartsWith("abc", "ab"));
    EXPECT_FALSE(EndsWith("abc", "C"));
    EXPECT_TRUE(EndsWith("abc", "bc"));

    Valor lista = Valor::NuevoArray();
    lista.ComoArray().Agregar(T("uno"));
    EXPECT_EQ(ArgAt(lista, 1, T("d")).ComoTexto(), "uno");
    EXPECT_EQ(ArgAt(lista, 0, T("d")).ComoTexto(), "d");
    EXPECT_EQ(ArgAt(lista, 2, T("d")).ComoTexto(), "d");
    EXPECT_EQ(ArgAt(T("no"), 1, T("d")).ComoTexto(), "d");
}
