// Trimming, case, UTF-8 characters and searching.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "values/Conversiones.h"

namespace ovrin {
namespace {

// Left trimming drops spaces, tabs, CR and LF, while right trimming drops only spaces. So "\tA\t"
// trims both ways to "A\t", and " \t\r\n" is unchanged on the right because it ends in LF.
TEST(Recortar, BlanksOnTheLeftSpacesOnlyOnTheRight) {
    struct Caso {
        std::string texto, ambos, izquierda, derecha;
    };
    const Caso casos[] = {
        {" \tA  ", "A", "A  ", " \tA"},
        {"A\t", "A\t", "A\t", "A\t"},
        {"\tA\t", "A\t", "A\t", "\tA\t"},
        {"\t x \n", "x \n", "x \n", "\t x \n"},
        {"\r\n x", "x", "x", "\r\n x"},
        {"  ", "", "", ""},
        {" \t\r\n", "", "", " \t\r\n"},
        {"", "", "", ""},
        {"a b", "a b", "a b", "a b"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(RecortarAmbos(c.texto), c.ambos);
        EXPECT_EQ(RecortarIzquierda(c.texto), c.izquierda);
        EXPECT_EQ(RecortarDerecha(c.texto), c.derecha);
    }
}

// Blank means empty or made only of the characters left trimming removes. A zero byte is not one
// of them.
TEST(Recortar, BlankText) {
    EXPECT_TRUE(EsTextoEnBlanco(""));
    EXPECT_TRUE(EsTextoEnBlanco(" \t\r\n"));
    EXPECT_FALSE(EsTextoEnBlanco(" x "));
    EXPECT_FALSE(EsTextoEnBlanco(std::string(1, '\0')));
}

// Only a-z and A-Z change. '@', '[', '`' and '{' sit right next to the ASCII letter ranges, so
// they check that the range edges stay put.
TEST(Mayusculas, OnlyAsciiLettersChange) {
    EXPECT_EQ(AMayusculas("abz AZ 09 _{}@[`"), "ABZ AZ 09 _{}@[`");
    EXPECT_EQ(AMinusculas("ABZ az 09 _{}@[`"), "abz az 09 _{}@[`");
    // «sí» and «SÍ» in UTF-8: the accented letter keeps its bytes.
    EXPECT_EQ(AMayusculas("s\xC3\xAD"), "S\xC3\xAD");
    EXPECT_EQ(AMinusculas("S\xC3\x8D"), "s\xC3\x8D");
    // Latin-1 bytes are not letters either.
    EXPECT_EQ(AMayusculas("\xE9\xF1"), "\xE9\xF1");
}

// Each lead byte starts one character, even when the end of the text or an ASCII byte cuts its
// sequence short. Five- and six-byte leads still count as one. Each stray continuation byte counts
// as a character of its own, including one that follows a complete sequence.
TEST(Utf8, LengthCountsBrokenSequencesAsCharacters) {
    struct Caso {
        std::string texto;
        std::int64_t largo;
    };
    const Caso casos[] = {
        {"", 0},
        {"abc", 3},
        {"a\xC3\xB1" "b", 3},                // añb
        {"\xC3\xB1" "and\xC3\xBA", 5},       // ñandú
        {"a\xC3", 2},                         // lead byte cut by the end
        {"\xC3" "a", 2},                      // lead byte cut by an ASCII byte
        {"\xE2\x82", 1},                      // three-byte sequence cut by the end
        {"\xE2\x82" "a", 2},
        {"\xE2\x82\xAC", 1},                  // €
        {"\xF0\x9F\x98\x80", 1},              // four bytes
        {"\xF8\x80\x80\x80\x80", 1},          // five-byte lead
        {"\xFC\x80\x80\x80\x80\x80", 1},      // six-byte lead
        {"\x80\xBF", 2},                      // stray continuation bytes
        {"\xFE\xFF", 2},
        {"\xC3\xB1\xB1", 2},                  // one continuation too many
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.texto));
        EXPECT_EQ(LongitudUtf8(c.texto), c.largo);
    }
}

// Start is 1-based and 0 acts as 1. A negative start counts from the end (-2 gives "ef"), and one
// before the beginning clamps to the first character. A count of zero or less, or a start past the
// end, gives the empty text. A broken lead byte counts as one character, so position 2 in
// "\xC3abc" is 'a'.
TEST(Utf8, SubTextByCharacters) {
    const std::string nandu = "\xC3\xB1" "and\xC3\xBA";  // ñandú
    struct Caso {
        std::string texto;
        std::int64_t inicio;
        std::optional<std::int64_t> cantidad;
        std::string esperado;
    };
    const Caso casos[] = {
        {"abcdef", 2, 3, "bcd"},
        {"abcdef", 0, std::nullopt, "abcdef"},
        {"abcdef", 1, std::nullopt, "abcdef"},
        {"abcdef", -2, std::nullopt, "ef"},
        {"abcdef", -1, 1, "f"},
        {"abcdef", -10, 2, "ab"},
        {"abcdef", 6, 5, "f"},
        {"abc", 4, std::nullopt, ""},
        {"abc", 2, 0, ""},
        {"abc", 2, -1, ""},
        {"", 1, std::nullopt, ""},
        {nandu, 2, 3, "and"},
        {nandu, 1, 1, "\xC3\xB1"},
        {nandu, -1, std::nullopt, "\xC3\xBA"},
        {nandu, 5, 9, "\xC3\xBA"},
        {"\xC3" "abc", 2, 2, "ab"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.texto) + " " + std::to_string(c.inicio));
        EXPECT_EQ(SubTextoUtf8(c.texto, c.inicio, c.cantidad), c.esperado);
    }
}

// Results are 1-based byte offsets, and 0 means not found. An empty needle, or one longer than the
// text, also gives 0.
TEST(Buscar, PositionsAreOneBasedBytes) {
    EXPECT_EQ(PosicionEnTexto("b", "abcabc"), 2);
    EXPECT_EQ(UltimaPosicionEnTexto("b", "abcabc"), 5);
    EXPECT_EQ(PosicionEnTexto("abc", "abcabc"), 1);
    EXPECT_EQ(UltimaPosicionEnTexto("abc", "abcabc"), 4);
    EXPECT_EQ(PosicionEnTexto("x", "abc"), 0);
    EXPECT_EQ(UltimaPosicionEnTexto("x", "abc"), 0);
    EXPECT_EQ(PosicionEnTexto("", "abc"), 0);
    EXPECT_EQ(UltimaPosicionEnTexto("", "abc"), 0);
    EXPECT_EQ(PosicionEnTexto("abcd", "abc"), 0);
    // Bytes, not characters: "d" in «ñandú» is the fifth byte.
    EXPECT_EQ(PosicionEnTexto("d", "\xC3\xB1" "and\xC3\xBA"), 5);
    // Embedded zero bytes are ordinary bytes.
    EXPECT_EQ(PosicionEnTexto(std::string("\0b", 2), std::string("a\0b", 3)), 2);
}

// Matches are taken left to right without overlap, so "aaa" with "aa" gives "ba". An empty search
// text leaves the input unchanged.
TEST(Buscar, ReplaceScansLeftToRightWithoutOverlaps) {
    struct Caso {
        std::string texto, buscado, reemplazo, esperado;
    };
    const Caso casos[] = {
        {"a-b-c", "-", "+", "a+b+c"},
        {"aaaa", "aa", "b", "bb"},
        {"aaa", "aa", "b", "ba"},
        {"abc", "b", "bb", "abbc"},    // replacements are not rescanned
        {"abab", "ab", "", ""},
        {"abc", "", "x", "abc"},
        {"abc", "x", "y", "abc"},
        {"", "a", "b", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto + " / " + c.buscado);
        EXPECT_EQ(ReemplazarOcurrencias(c.texto, c.buscado, c.reemplazo), c.esperado);
    }
}

// The output is always two upper-case hexadecimal digits, zero-padded, across 0 to 255.
TEST(Hex, TwoUpperCaseDigits) {
    EXPECT_EQ(HexDosDigitos(0), "00");
    EXPECT_EQ(HexDosDigitos(12), "0C");
    EXPECT_EQ(HexDosDigitos(171), "AB");
    EXPECT_EQ(HexDosDigitos(255), "FF");
}

}  // namespace
}  // namespace ovrin
