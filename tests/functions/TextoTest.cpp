/*
 * Tests the text functions of TFuncFormulas through dispatch by name. Most tests pass a table of
 * cases to Comprobar; a few call a method directly. The cases cover trimming and ASCII-only case
 * mapping, and functions that count characters against searches that answer byte offsets, using
 * the UTF-8 word kNandu. They also cover bounds for SubStr, Left and Right, StrTran's position and
 * count, Chr, Empty, IsNull, RGB, and the Barcode record compared with TBarcodeUtil.
 */
#include <gtest/gtest.h>

#include "barcode/TBarcodeUtil.h"
#include "functions/TFuncFormulas.h"
#include "functions/Ayuda.h"

namespace ovrin {
namespace {

using namespace prueba;

// «ñandú»: 5 characters in 7 bytes.
const std::string kNandu = "\xC3\xB1" "and\xC3\xBA";

// One library serves every case in the list. Each case is dispatched in the span form, and a
// failing case prints its call through Llamada.
void Comprobar(const std::vector<Caso>& casos) {
    auto f = Crear<TFuncFormulas>();
    for (const Caso& c : casos)
        EXPECT_TRUE(Mismo(c.esperado, f->Ejecutar(T(c.nombre), std::span<const Valor>(c.argumentos))))
            << Llamada(c);
}

// LTRIM drops leading spaces, CR and LF, while RTRIM drops only trailing spaces. UPPER and LOWER
// change only ASCII letters, so ñ and Á stay as they are. Non-text arguments are converted first:
// nil becomes "", 12 becomes "12", and true becomes "1".
TEST(FuncionesTexto, TrimAndCase) {
    Comprobar({
        {"ALLTRIM", {T(" \t a b  ")}, T("a b")},
        // Only trailing spaces go at the end; a trailing tab stays.
        {"ALLTRIM", {T("\ta\t")}, T("a\t")},
        {"LTRIM", {T(" \r\n a ")}, T("a ")},
        {"RTRIM", {T(" a \t ")}, T(" a \t")},
        {"ALLTRIM", {NIL}, T("")},
        {"ALLTRIM", {I(12)}, T("12")},
        {"UPPER", {T("a\xC3\xB1z")}, T("A\xC3\xB1Z")},
        {"LOWER", {T("ÁBC")}, T("Ábc")},
        {"UPPER", {L(true)}, T("1")},
    });
}

// LEN, SUBSTR, LEFT and RIGHT count characters, while AT and STRPOS count bytes. In kNandu, ñ
// takes two bytes, so "d" is the fourth character but AT answers byte 5. STRPOS is 0-based, so "a"
// is at byte 2. A number keeps its written digits, so 2.50 has length 4.
TEST(FuncionesTexto, CharacterCountsAgainstBytePositions) {
    Comprobar({
        {"LEN", {T(kNandu)}, I(5)},
        {"SUBSTR", {T(kNandu), I(2), I(3)}, T("and")},
        {"AT", {T("d"), T(kNandu)}, I(5)},
        {"LEFT", {T(kNandu), I(1)}, T("\xC3\xB1")},
        {"RIGHT", {T(kNandu), I(2)}, T("d\xC3\xBA")},
        {"SUBSTR", {T(kNandu), I(-1)}, T("\xC3\xBA")},
        {"STRPOS", {T(kNandu), T("a")}, I(2)},
        {"LEN", {L(true)}, I(1)},
        {"LEN", {L(false)}, I(0)},
        {"LEN", {Lista({T("abc")})}, I(0)},
        {"LEN", {N("2.50")}, I(4)},
    });
}

// A start of 0 means the beginning, a negative start counts from the end (-2 gives "ef"), and a
// start before the text is clamped (-10 with count 2 gives "ab"). A start past the end gives ""
// before the count is checked. Text numbers are truncated ("1.9" gives 1). Starts beyond the
// 64-bit range still answer "" or the whole text.
TEST(FuncionesTexto, SubStrLeftRight) {
    Comprobar({
        {"SUBSTR", {T("abcdef"), I(2), I(3)}, T("bcd")},
        {"SUBSTR", {T("abcdef"), I(0)}, T("abcdef")},
        {"SUBSTR", {T("abcdef"), I(-2)}, T("ef")},
        {"SUBSTR", {T("abcdef"), I(-10), I(2)}, T("ab")},
        {"SUBSTR", {T("abc"), I(4)}, T("")},
        {"SUBSTR", {T("abc"), I(5), T("x")}, T("")},  // the position is tested first
        {"SUBSTR", {T("abc"), I(2), T("x")}, T("[Funcion SubStr no valida]")},
        {"SUBSTR", {T("abc"), T("x")}, T("[Funcion SubStr no valida]")},
        {"SUBSTR", {T("abc")}, T("[Funcion SubStr no valida]")},
        {"SUBSTR", {T("abc"), I(2), I(0)}, T("")},
        {"SUBSTR", {T("abc"), I(2), I(-1)}, T("")},
        {"SUBSTR", {T("abc"), T("2"), T("1.9")}, T("b")},
        {"SUBSTR", {T("abc"), N("9999999999999999999"), I(1)}, T("")},
        {"SUBSTR", {T("abc"), N("-9999999999999999999")}, T("abc")},
        {"LEFT", {T("abc"), I(5)}, T("abc")},
        {"LEFT", {T("abc"), I(-1)}, T("")},
        {"LEFT", {T("abc"), T("2")}, T("ab")},
        {"LEFT", {T("abc"), T("x")}, T("[Funcion Left no valida]")},
        {"RIGHT", {T("abc"), I(2)}, T("bc")},
        {"RIGHT", {T("abc"), I(0)}, T("")},
        {"RIGHT", {T("abc"), I(9)}, T("abc")},
        {"RIGHT", {T("abc")}, T("[Funcion Right no valida]")},
    });
}

// AT is 1-based and answers 0 when there is no match or the needle is empty, and RAT finds the
// last match. STRPOS is 0-based and answers -1 when there is no match. In "aaaa", the second "aa"
// starts at 2 and there is no third. An occurrence of 0 or one that is not numeric gives -1, and
// 1.9 counts as 1. CONTAINS is case-sensitive and converts numbers, so 125 contains 2.
TEST(FuncionesTexto, SearchesCountBytes) {
    Comprobar({
        {"AT", {T(""), T("abc")}, I(0)},
        {"AT", {T("c"), T("abcabc")}, I(3)},
        {"AT", {T("x"), T("abc")}, I(0)},
        {"RAT", {T("b"), T("abcb")}, I(4)},
        {"RAT", {T(""), T("abc")}, I(0)},
        {"STRPOS", {T("a,b,c"), T(","), I(2)}, I(3)},
        {"STRPOS", {T("aaaa"), T("aa"), I(2)}, I(2)},  // occurrences do not overlap
        {"STRPOS", {T("aaaa"), T("aa"), I(3)}, I(-1)},
        {"STRPOS", {T("abc"), T("x")}, I(-1)},
        {"STRPOS", {T("abc"), T("b"), I(0)}, I(-1)},
        {"STRPOS", {T("abc"), T(" ")}, I(-1)},
        {"STRPOS", {T("abc"), T("b"), T("x")}, I(-1)},
        {"STRPOS", {T("a b"), T("b"), N("1.9")}, I(2)},
        {"CONTAINS", {T("abc"), T("")}, L(true)},
        {"CONTAINS", {T("abc"), T(" ")}, L(true)},
        {"CONTAINS", {T("abc"), T("bc")}, L(true)},
        {"CONTAINS", {T("abc"), T("BC")}, L(false)},
        {"CONTAINS", {NIL, T("")}, L(false)},
        {"CONTAINS", {I(125), I(2)}, L(true)},
    });
}

// The fourth argument is where the search starts: 3 skips the first dash, so only the second is
// replaced. The fifth argument is how many to replace, and 0 leaves the text unchanged. Matches
// are taken left to right without overlap: "aaa" with "aa" gives "ba". Inserted text is not
// searched again, so "--" does not loop.
TEST(FuncionesTexto, StrTran) {
    Comprobar({
        {"STRTRAN", {T("a-b-c"), T("-"), T("+")}, T("a+b+c")},
        {"STRTRAN", {T("a-b-c"), T("-"), T("+"), I(3)}, T("a-b+c")},
        {"STRTRAN", {T("a-b-c-d"), T("-"), T("+"), I(1), I(2)}, T("a+b+c-d")},
        {"STRTRAN", {T("a-b-c"), T("-"), T("+"), I(1), I(0)}, T("a-b-c")},
        {"STRTRAN", {T("a-b-c"), T(""), T("+")}, T("a-b-c")},
        // A blank search text is a valid one.
        {"STRTRAN", {T("a b c"), T(" "), T("_")}, T("a_b_c")},
        {"STRTRAN", {T("aaa"), T("aa"), T("b")}, T("ba")},
        {"STRTRAN", {T("a-b"), T("-"), T("+"), I(99)}, T("a-b")},
        {"STRTRAN", {T("a-b-c"), T("-"), T("+"), I(-5), I(-1)}, T("a-b-c")},
        {"STRTRAN", {T("a-b-c"), T("-"), T("--"), I(1), I(5)}, T("a--b--c")},
    });
}

// CHR takes the whole part modulo 256: 321 gives 65, and 2^62+65 gives 65 as well. 2^63-1 ends in
// byte 255. Negative values and text that is not numeric are invalid. EMPTY is true for blank
// text, zero, false, nil, a missing argument, an empty list and an empty hash. A list holding nil
// is not empty, and neither is any date, including the empty one.
TEST(FuncionesTexto, ChrEmptyIsNullNull) {
    Comprobar({
        {"CHR", {I(65)}, T("A")},
        {"CHR", {I(321)}, T("A")},
        {"CHR", {N("65.9")}, T("A")},
        {"CHR", {T("66")}, T("B")},
        {"CHR", {I(200)}, T("\xC8")},  // one byte, not UTF-8 encoded
        // The byte comes from the exact whole part, however large.
        {"CHR", {N("4611686018427387969")}, T("A")},
        {"CHR", {N("9223372036854775807")}, T("\xFF")},
        // A number beyond the floating range has no whole part to take a byte from.
        {"CHR", {N("1" + std::string(400, '0'))}, T("[Funcion Chr no valida]")},
        {"CHR", {I(-1)}, T("[Funcion Chr no valida]")},
        {"CHR", {N("-0.5")}, T("[Funcion Chr no valida]")},
        {"CHR", {T("x")}, T("[Funcion Chr no valida]")},
        {"CHR", {}, T("[Funcion Chr no valida]")},
        {"EMPTY", {T("  ")}, L(true)},
        {"EMPTY", {T(" x")}, L(false)},
        {"EMPTY", {I(0)}, L(true)},
        {"EMPTY", {N("0.00")}, L(true)},
        {"EMPTY", {N("0.01")}, L(false)},
        {"EMPTY", {L(false)}, L(true)},
        {"EMPTY", {L(true)}, L(false)},
        {"EMPTY", {NIL}, L(true)},
        {"EMPTY", {}, L(true)},
        {"EMPTY", {Lista({})}, L(true)},
        {"EMPTY", {Lista({NIL})}, L(false)},
        {"EMPTY", {Valor::NuevoHash()}, L(true)},
        {"EMPTY", {Valor::Fecha(kFechaVacia)}, L(false)},
        {"EMPTY", {Valor::Fecha(Dia(2024, 1, 15))}, L(false)},
        {"ISNULL", {NIL}, L(true)},
        {"ISNULL", {I(0)}, L(false)},
        {"NULL", {}, NIL},
    });
    auto f = Crear<TFuncFormulas>();
    // Chr(0) gives a one-byte text holding NUL, and the length-1 view makes sure that byte is
    // counted.
    EXPECT_EQ(f->Chr(I(0)).ComoTexto(), std::string_view("\0", 1));
}

// Each component is taken as a whole number, clamped to 0..255 and written as two lower-case hex
// digits: 300 gives ff, -5 gives 00, and "12.9" gives 0c. Text that is not numeric gives 0 and
// true gives 1. Fewer than three components, or a nil among them, is invalid.
TEST(FuncionesTexto, RGB) {
    Comprobar({
        {"RGB", {I(255), I(128), I(0)}, T("#ff8000")},
        {"RGB", {I(300), I(-5), T("12.9")}, T("#ff000c")},
        {"RGB", {T("x"), T(""), L(true)}, T("#000001")},
        {"RGB", {I(1), I(2)}, T("[Funcion RGB no valida]")},
        {"RGB", {I(1), NIL, I(3)}, T("[Funcion RGB no valida]")},
    });
    auto f = Crear<TFuncFormulas>();
    EXPECT_TRUE(Mismo(I(255), f->NormalizarComponenteColor(I(1000000000))));
    EXPECT_TRUE(Mismo(I(0), f->NormalizarComponenteColor(T("-3"))));
}

TEST(FuncionesTexto, PrivateCharacterOperations) {
    auto f = Crear<TFuncFormulas>();
    // LongitudTexto counts characters: kNandu's seven bytes hold five characters.
    EXPECT_TRUE(Mismo(I(5), f->LongitudTexto(T(kNandu))));
    // Unlike SUBSTR, SubTexto's start is 0-based: start 1 skips ñ, and (0, 2) gives "ña". A start
    // equal to the length, or a count of 0, gives "".
    EXPECT_TRUE(Mismo(T("and\xC3\xBA"), f->SubTexto(T(kNandu), I(1))));
    EXPECT_TRUE(Mismo(T("\xC3\xB1" "a"), f->SubTexto(T(kNandu), I(0), I(2))));
    EXPECT_TRUE(Mismo(T(""), f->SubTexto(T(kNandu), I(5))));
    EXPECT_TRUE(Mismo(T(""), f->SubTexto(T(kNandu), I(1), I(0))));
}

TEST(FuncionesTexto, BarcodeFailureRecordForAMissingArgument) {
    auto f = Crear<TFuncFormulas>();
    // A missing second argument through dispatch, and a nil text in a direct call, give the same
    // failure record.
    for (const Valor& r : {f->Ejecutar(T("BARCODE"), Lista({T("123")})), f->Barcode(NIL, T("EAN13"))}) {
        ASSERT_TRUE(r.EsHash());
        EXPECT_TRUE(Mismo(T("barcode"), HashGet(r, T("tipo"))));
        // No brackets: the evaluator does not take the record for a failure.
        EXPECT_TRUE(Mismo(T("Funcion Barcode no valida"), HashGet(r, T("error"))));
    }
}

TEST(FuncionesTexto, BarcodeThirdArgumentSelectsTheOptionsForm) {
    auto f = Crear<TFuncFormulas>();
    const std::string largo(300, 'x');  // beyond the plain form's 271 bytes
    // The third argument selects the options form, which accepts 300 bytes at level M.
    const Valor r = f->Ejecutar(T("Barcode"), Lista({T(largo), T("QR"), T("ecc=M")}));
    EXPECT_EQ(HashGet(r, T("matriz")).ComoArray().Tamano(), 69u);  // version 13 at level M
    const Valor simple = f->Ejecutar(T("Barcode"), Lista({T(largo), T("QR")}));
    // Without options, the same 300 bytes exceed the plain form's limit of 271 and give an error
    // record.
    EXPECT_TRUE(Mismo(T("QR admite hasta 271 bytes en esta version."), HashGet(simple, T("error"))));
    const Valor malo = f->Ejecutar(T("Barcode"), Lista({T("abc"), T("QR"), T("ecc=Z")}));
    EXPECT_TRUE(Mismo(T("Nivel de correccion QR desconocido: \"Z\" (L, M, Q o H)."), HashGet(malo, T("error"))));
}

TEST(FuncionesTexto, BarcodeHandsBothArgumentsToTheBarcodeUtility) {
    auto f = Crear<TFuncFormulas>();
    const Valor r = f->Ejecutar(T("Barcode"), Lista({T("590123412345"), T("EAN13")}));
    const Valor esperado = Crear<TBarcodeUtil>()->Crear(T("590123412345"), T("EAN13"));
    ASSERT_TRUE(r.EsHash());
    ASSERT_TRUE(esperado.EsHash());
    ASSERT_EQ(r.ComoHash().Tamano(), esperado.ComoHash().Tamano());
    // Entries are compared by position, so the keys must also come in the same order. Values are
    // compared by their text form.
    for (std::size_t i = 0; i < r.ComoHash().Tamano(); ++i) {
        const auto& [clave, valor] = r.ComoHash().Entradas()[i];
        EXPECT_TRUE(Mismo(esperado.ComoHash().Entradas()[i].first, clave));
        EXPECT_EQ(ValorAString(valor), ValorAString(esperado.ComoHash().Entradas()[i].second));
    }
}

}  // namespace
}  // namespace ovrin
