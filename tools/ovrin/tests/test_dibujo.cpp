// Drawing a barcode record: module geometry and the terminal form, on small
// records made by hand so that no encoder is involved.
#include <gtest/gtest.h>

#include "Dibujo.h"
#include "Json.h"

namespace ovrin::herramienta {
namespace {

Valor Registro(std::string_view json) {
    ErrorJson e;
    Valor v = LeerJson(json, nullptr, e);
    EXPECT_EQ(e.mensaje, "") << json;
    return v;
}

TEST(Dibujo, LinealLlevaSusMargenesYAltoFijo) {
    auto s = SimboloDe(Registro(R"({"bits": "1101", "margenIzquierdoModulos": 2, "margenDerechoModulos": 1})"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ancho, 2 + 4 + 1);
    EXPECT_EQ(s->alto, kAltoLineal);
    std::string fila;
    for (int x = 0; x < s->ancho; ++x) fila += s->Oscuro(x, kAltoLineal - 1) ? '1' : '0';
    EXPECT_EQ(fila, "0011010");
    EXPECT_NE(Svg(*s, 3).find(R"(<rect x="6" y="0" width="6" height="150"/>)"), std::string::npos);
}

TEST(Dibujo, MatrizEnBloquesDeMediaAltura) {
    auto s = SimboloDe(Registro(R"({"matriz": ["10", "01"], "margenModulos": 1})"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ancho, 4);
    EXPECT_EQ(s->alto, 4);
    // Rows 0-1 and 2-3 of the 4x4 symbol: the upper half block for a dark
    // module above a light one, the lower half block for the reverse.
    EXPECT_EQ(Terminal(*s), " \u2584  \n  \u2580 \n");
}

TEST(Dibujo, RegistrosQueNoSonUnSimbolo) {
    for (const char* malo : {
             R"({"tipo": "barcode", "error": "Tipo de codigo de barras no soportado."})",
             R"({"bits": "", "margenIzquierdoModulos": 1, "margenDerechoModulos": 1})",
             R"({"bits": "1021", "margenIzquierdoModulos": 1, "margenDerechoModulos": 1})",
             R"({"bits": "101", "margenIzquierdoModulos": -1, "margenDerechoModulos": 1})",
             R"({"bits": "101", "margenIzquierdoModulos": 1.5, "margenDerechoModulos": 1})",
             R"({"bits": "101", "margenIzquierdoModulos": 1})",
             R"({"matriz": ["10", "0"], "margenModulos": 1})",
             R"({"matriz": [], "margenModulos": 1})",
             R"({"matriz": ["1"], "margenModulos": "4"})",
             R"([1, 2])",
         })
        EXPECT_FALSE(SimboloDe(Registro(malo))) << malo;
}

}  // namespace
}  // namespace ovrin::herramienta
