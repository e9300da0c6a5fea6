/*
 * Tests the life cycle and name dispatch of TFuncFormulas. Crear fills a 42-entry catalogue whose
 * keys are the upper-cased display names. Create and Init answer the object itself, and End
 * answers nullptr after emptying the catalogue and the Transform plan cache. Ejecutar matches a
 * name trimmed and without regard to ASCII case, and takes its arguments as a span or as an array.
 * BuscarFuncion turns a name into a catalogue row once, and EjecutarFila runs that row as a call
 * by name would.
 */
#include <gtest/gtest.h>

#include "functions/TFuncFormulas.h"
#include "functions/Ayuda.h"

namespace ovrin {
namespace {

using namespace prueba;

TEST(TFuncFormulasCiclo, NewFillsTheCatalogueInTableOrder) {
    auto f = Crear<TFuncFormulas>();
    EXPECT_FALSE(f->lCreated);
    // The catalogue has 42 rows, 0 to 41, so row 42 is the first one out of range, as used further
    // down.
    ASSERT_EQ(f->hFunciones->Tamano(), 42u);
    const auto& e = f->hFunciones->Entradas();
    EXPECT_EQ(e.front().first.ComoTexto(), "ABS");
    EXPECT_EQ(e.front().second.ComoTexto(), "Abs");
    EXPECT_EQ(e[15].first.ComoTexto(), "QX_MEMOREAD");
    EXPECT_EQ(e[15].second.ComoTexto(), "qx_MemoRead");
    EXPECT_EQ(e[29].first.ComoTexto(), "STRPOS");
    EXPECT_EQ(e.back().first.ComoTexto(), "YEAR");
    EXPECT_TRUE(f->hTransformPlanCache->Vacio());
}

TEST(TFuncFormulasCiclo, EveryCatalogueKeyIsItsDisplayNameUpperCasedAndIsDispatched) {
    auto f = Crear<TFuncFormulas>();
    for (const auto& [clave, nombre] : f->hFunciones->Entradas()) {
        EXPECT_EQ(clave.ComoTexto(), AMayusculas(nombre.ComoTexto()));
        // The row found from the display name must equal the key's position in the catalogue, so
        // row numbers follow table order.
        const int fila = TFuncFormulas::BuscarFuncion(nombre.ComoTexto());
        EXPECT_EQ(fila, f->hFunciones->Posicion(clave)) << clave.ComoTexto();
        // qx_MemoRead and LoadFile read the (missing) file "", nothing else is touched.
        const Valor r = f->Ejecutar(clave, std::span<const Valor>());
        // A call with no arguments may answer anything except the not-implemented text, which
        // would mean the key is not dispatched.
        EXPECT_FALSE(r.EsTexto() && StartsWith(r.ComoTexto(), "[Funcion no implementada")) << clave.ComoTexto();
    }
}

TEST(TFuncFormulasCiclo, CreateAndEndChainAndEndEmptiesWithoutStoppingDispatch) {
    auto f = Crear<TFuncFormulas>();
    EXPECT_EQ(f->Create(), f.get());
    EXPECT_TRUE(f->lCreated);
    // This is the first Transform, and it leaves exactly one cached plan, for the picture "999".
    f->Transform(I(5), T("999"));
    ASSERT_EQ(f->hTransformPlanCache->Tamano(), 1u);

    // End answers nil, like the evaluator's End that calls it.
    EXPECT_EQ(f->End(), nullptr);
    EXPECT_FALSE(f->lCreated);
    EXPECT_TRUE(f->hFunciones->Vacio());
    EXPECT_TRUE(f->hTransformPlanCache->Vacio());
    EXPECT_TRUE(Mismo(T("A"), f->Ejecutar(T("UPPER"), Lista({T("a")}))));
    // The picture "999" pads 5 to width three, so the answer is two spaces and 5.
    EXPECT_TRUE(Mismo(T("  5"), f->Transform(I(5), T("999"))));
    // After End, Transform still works and caches its plan again.
    EXPECT_EQ(f->hTransformPlanCache->Tamano(), 1u);

    // Init refills all 42 entries and also empties the plan cache that the Transform above
    // refilled.
    EXPECT_EQ(f->Init(), f.get());
    EXPECT_EQ(f->hFunciones->Tamano(), 42u);
    EXPECT_TRUE(f->hTransformPlanCache->Vacio());
}

TEST(TFuncFormulasDespacho, NamesArgumentsAndDefaults) {
    // MID, PAGE, SUBSTR$ and DateDifference are not in the catalogue. QX_MEMOREADX fails because
    // matching is by the whole name, not by prefix.
    const std::vector<Caso> casos = {
        // The name is trimmed and matched without regard to ASCII case.
        {" abs ", {I(-5)}, I(5)},
        {"\tUpPeR", {T("x")}, T("X")},
        // Unknown names are echoed exactly as received.
        {"Foo", {I(1)}, T("[Funcion no implementada: Foo]")},
        {" Foo ", {}, T("[Funcion no implementada:  Foo ]")},
        {"MID", {T("abc"), I(2)}, T("[Funcion no implementada: MID]")},
        {"DateDifference", {T("20/01/24"), T("15/01/24")}, T("[Funcion no implementada: DateDifference]")},
        {"PAGE", {}, T("[Funcion no implementada: PAGE]")},
        {"SUBSTR$", {T("abc"), I(1)}, T("[Funcion no implementada: SUBSTR$]")},
        {"QX_MEMOREADX", {}, T("[Funcion no implementada: QX_MEMOREADX]")},
        {"", {}, T("[Funcion no implementada: ]")},
        // An absent count is nil, which is not numeric.
        {"LEFT", {T("abc")}, T("[Funcion Left no valida]")},
        // Arrows: absent and nil both take the stand-in.
        {"ROUND", {N("2.567")}, I(3)},
        {"ROUND", {N("2.567"), NIL}, I(3)},
        {"STRPOS", {T("a,b,c"), T(",")}, I(1)},
        {"STRPOS", {T("a,b,c"), T(","), NIL}, I(1)},
        {"STRTRAN", {T("a-b-c"), T("-")}, T("abc")},
        {"STRTRAN", {T("a-b-c"), T("-"), NIL, NIL}, T("abc")},
        {"LOADFILE", {T("no-such-file.txt"), NIL}, T("")},
        // Without an arrow a present nil stays nil.
        {"AT", {}, I(0)},
        {"CONTAINS", {T("abc")}, L(false)},
        {"CONTAINS", {T("abc"), NIL}, L(false)},
        {"ISNULL", {}, L(true)},
        {"ISNULL", {T("")}, L(false)},
        {"RGB", {I(1), I(2)}, T("[Funcion RGB no valida]")},
        {"TRANSFORM", {I(5)}, T("[Funcion Transform no valida]")},
        {"SUBSTR", {NIL, I(1)}, T("")},
        {"LEN", {}, I(0)},
        // Extra arguments are ignored; NULL ignores all of them.
        {"UPPER", {T("a"), T("b")}, T("A")},
        {"NULL", {I(1)}, NIL},
        // MAX takes the whole list.
        {"MAX", {I(3), I(7), I(5), I(6)}, I(7)},
        {"MAX", {}, NIL},
    };
    auto f = Crear<TFuncFormulas>();
    for (const Caso& c : casos) {
        EXPECT_TRUE(Mismo(c.esperado, f->Ejecutar(T(c.nombre), std::span<const Valor>(c.argumentos))))
            << Llamada(c);
        // The array form answers the same.
        EXPECT_TRUE(Mismo(c.esperado, f->Ejecutar(T(c.nombre), Valor::Array(Crear<ValorArray>(c.argumentos)))))
            << Llamada(c);
    }
}

TEST(TFuncFormulasDespacho, NameAndListOfOtherKinds) {
    auto f = Crear<TFuncFormulas>();
    // A name that is not text is echoed as its text form: nil shows as empty, and 5 as "5".
    EXPECT_TRUE(Mismo(T("[Funcion no implementada: ]"), f->Ejecutar(NIL, Lista({}))));
    EXPECT_TRUE(Mismo(T("[Funcion no implementada: 5]"), f->Ejecutar(I(5), Lista({}))));
    // A list that is not an array is an empty list.
    EXPECT_TRUE(Mismo(I(0), f->Ejecutar(T("LEN"), NIL)));
    EXPECT_TRUE(Mismo(I(0), f->Ejecutar(T("LEN"), T("abc"))));
}

TEST(TFuncFormulasDespacho, DateIgnoresItsArguments) {
    auto f = Crear<TFuncFormulas>();
    // The answer is compared with a direct Date() call, so any arguments passed to DATE play no
    // part.
    EXPECT_TRUE(Mismo(f->Date(), f->Ejecutar(T("DATE"), Lista({T("x"), I(1)}))));
}

TEST(TFuncFormulasDespacho, MethodsCalledDirectlyKeepNilWhereTheDispatchMapsIt) {
    auto f = Crear<TFuncFormulas>();
    // The dispatch turns a nil occurrence number into 1; the method does not.
    EXPECT_TRUE(Mismo(I(-1), f->StrPos(T("a,b,c"), T(","), NIL)));
    EXPECT_TRUE(Mismo(I(1), f->StrPos(T("a,b,c"), T(","))));
    EXPECT_TRUE(Mismo(T("[Funcion Round no valida]"), f->Round(N("2.567"), NIL)));
    EXPECT_TRUE(Mismo(I(3), f->Round(N("2.567"))));
}

TEST(TFuncFormulasDespacho, RowsResolvedOnceAnswerAsByName) {
    auto f = Crear<TFuncFormulas>();
    EXPECT_EQ(TFuncFormulas::BuscarFuncion(" qx_memoread "), 15);
    EXPECT_EQ(TFuncFormulas::BuscarFuncion("abs"), 0);
    EXPECT_EQ(TFuncFormulas::BuscarFuncion("YEAR"), 41);
    // Longer and shorter names both miss, so a match needs the whole name.
    EXPECT_EQ(TFuncFormulas::BuscarFuncion("ABSX"), -1);
    EXPECT_EQ(TFuncFormulas::BuscarFuncion("AB"), -1);
    // The view holds four bytes, so the trailing NUL is part of the name and the lookup fails.
    EXPECT_EQ(TFuncFormulas::BuscarFuncion(std::string_view("ABS\0", 4)), -1);
    const Valor args[] = {T("héllo"), I(2)};
    // LEFT counts characters, so "hé" keeps the two-byte é whole.
    EXPECT_TRUE(Mismo(T("hé"), f->EjecutarFila(TFuncFormulas::BuscarFuncion("left"), args)));
    // An out-of-range row has no name to echo, so the message ends empty.
    EXPECT_TRUE(Mismo(T("[Funcion no implementada: ]"), f->EjecutarFila(42, args)));
    EXPECT_TRUE(Mismo(T("[Funcion no implementada: ]"), f->EjecutarFila(-1, args)));
}

TEST(TFuncFormulasDespacho, SharedHelpersAsOperations) {
    auto f = Crear<TFuncFormulas>();
    // true prints as "1", and a list has no text form, so it gives "".
    EXPECT_TRUE(Mismo(T("1"), f->ValorAString(L(true))));
    EXPECT_TRUE(Mismo(T(""), f->ValorAString(Lista({I(1)}))));
    // A comma decimal with surrounding spaces counts as numeric, but exponent notation does not.
    EXPECT_TRUE(Mismo(L(true), f->EsNumerico(T(" 1,5 "))));
    EXPECT_TRUE(Mismo(L(false), f->EsNumerico(T("1e5"))));
    const Valor lista = Lista({T("a"), T("b")});
    // ArgAt is 1-based. Position 3 past the end, position 0, or a list that is not an array all
    // give the default.
    EXPECT_TRUE(Mismo(T("b"), f->ArgAt(lista, I(2))));
    EXPECT_TRUE(Mismo(T("d"), f->ArgAt(lista, I(3), T("d"))));
    EXPECT_TRUE(Mismo(T("d"), f->ArgAt(lista, I(0), T("d"))));
    EXPECT_TRUE(Mismo(T("d"), f->ArgAt(T("ab"), I(1), T("d"))));
}

}  // namespace
}  // namespace ovrin
