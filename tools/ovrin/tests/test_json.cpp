// The JSON codec of the ovrin command: numbers read from their literal text,
// the tagged objects in both directions, and malformed input.
#include <gtest/gtest.h>

#include <string>

#include "Json.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::herramienta {
namespace {

Valor Leer(std::string_view texto, ResolverReferencia resolver = nullptr) {
    ErrorJson error;
    Valor v = LeerJson(texto, resolver, error);
    EXPECT_EQ(error.mensaje, "") << texto;
    return v;
}

ErrorJson Error(std::string_view texto) {
    ErrorJson error;
    LeerJson(texto, nullptr, error);
    EXPECT_NE(error.mensaje, "") << texto;
    return error;
}

TEST(JsonNumeros, SeLeenComoElMotorLeeNumerosDeTexto) {
    struct Caso {
        const char* literal;
        bool entero;
        double valor;
        int decimales;
    };
    const Caso casos[] = {
        {"12", true, 12, 0},
        {"-3", true, -3, 0},
        {"2.50", false, 2.5, 2},
        {"20.5", false, 20.5, 1},
        {"-0.125", false, -0.125, 3},
        {"7.0", false, 7, 1},
        // Beyond the 64-bit range the engine's reader continues as floating.
        {"12345678901234567890", false, 12345678901234567890.0, 0},
        // The engine's reader knows no exponent; the value is kept.
        {"1e3", true, 1000, 0},
        {"2.5e1", true, 25, 0},
        {"2.5e-3", false, 0.0025, 4},
    };
    for (const Caso& c : casos) {
        Valor v = Leer(c.literal);
        ASSERT_TRUE(v.EsNumero()) << c.literal;
        EXPECT_EQ(v.EsEntero(), c.entero) << c.literal;
        EXPECT_DOUBLE_EQ(v.ComoDoble(), c.valor) << c.literal;
        EXPECT_EQ(v.Decimales(), c.decimales) << c.literal;
    }
    // The display width comes from the text, as for any number read from text.
    EXPECT_EQ(NumeroATextoFijo(Leer("[12]").ComoArray().En(1)), NumeroATextoFijo(TextoANumero("12")));
}

TEST(JsonNumeros, SeEscribenEnteroOFlotanteConSusDecimales) {
    EXPECT_EQ(EscribirJson(Valor::Entero(-42)), "-42");
    EXPECT_EQ(EscribirJson(Valor::Flotante(2.5, 2)), "2.50");
    EXPECT_EQ(EscribirJson(Valor::Flotante(7, 0)), "7.0");
    // A count that would change the value is not used.
    EXPECT_EQ(EscribirJson(Valor::Flotante(10.0 / 4 / 10, 1)), "0.25");
    EXPECT_EQ(EscribirJson(Valor::Flotante(1e300, 2)), "1e+300");
    EXPECT_EQ(EscribirJson(Valor::Flotante(1.0 / 0.0, 2)), "null");
    // What is written reads back with the same value and count.
    for (const char* literal : {"2.50", "-0.001", "123456.789", "0.10"}) {
        Valor v = Leer(literal);
        EXPECT_EQ(EscribirJson(v), literal);
    }
}

TEST(JsonEtiquetas, IdaYVuelta) {
    const char* textos[] = {
        R"({"$date": "2024-02-29"})",
        R"({"$date": ""})",
        R"({"$date": "0000-01-01"})",
        R"({"$timestamp": "2024-01-15 09:05:03.250"})",
        R"({"$timestamp": "23:59:59.999"})",
        R"({"$timestamp": ""})",
        R"({"$bytes": "C3FF00"})",
        R"({"$hash": [[1, "a"], ["b", true], [{"$date": "2024-01-05"}, null]]})",
        // A lone key spelled like a tag must not read back as the tag.
        R"({"$hash": [["$date", "2024-01-05"]]})",
        R"({"b": 1, "a": [1, 2.50, "x"], "": {"$bytes": "FF"}})",
    };
    for (const char* texto : textos) EXPECT_EQ(EscribirJson(Leer(texto)), texto);
}

TEST(JsonEtiquetas, ValoresLeidos) {
    Valor fecha = Leer(R"({"$date": "2024-01-05"})");
    ASSERT_TRUE(fecha.EsFecha());
    EXPECT_EQ(FechaATextoPantalla(fecha.ComoDia()), "01/05/24");
    Valor marca = Leer(R"({"$timestamp": "2024-01-15 09:05:03.2"})");
    ASSERT_TRUE(marca.EsMarca());
    EXPECT_EQ(MarcaATextoPantalla(marca.ComoDia(), marca.ComoMs()), "01/15/24 09:05:03.200");
    Valor bytes = Leer(R"({"$bytes": "61ff00"})");
    ASSERT_TRUE(bytes.EsTexto());
    EXPECT_EQ(bytes.ComoTexto(), std::string_view("a\xff\0", 3));
    Valor hash = Leer(R"({"$hash": [[5, "cinco"], ["x", 1], [5, "otra"]]})");
    ASSERT_TRUE(hash.EsHash());
    ASSERT_EQ(hash.ComoHash().Tamano(), 2u);
    EXPECT_EQ(hash.ComoHash().Buscar(Valor::Entero(5))->ComoTexto(), "otra");
    // A tag inside an ordinary object with other keys is an ordinary key.
    Valor mixto = Leer(R"({"$date": "2024-01-05", "otra": 1})");
    ASSERT_TRUE(mixto.EsHash());
    EXPECT_TRUE(mixto.ComoHash().Buscar("$date")->EsTexto());
}

TEST(JsonEtiquetas, ReferenciasYCallables) {
    Valor compartido = Valor::NuevoHash();
    ResolverReferencia resolver = [&](std::string_view n) -> std::optional<Valor> {
        if (n == "h") return compartido;
        return std::nullopt;
    };
    Valor v = Leer(R"([{"$ref": "h"}, {"$callable": 2.50}])", resolver);
    EXPECT_TRUE(v.ComoArray().En(1).MismaInstancia(compartido));
    const Valor& c = v.ComoArray().En(2);
    ASSERT_TRUE(c.EsCallable());
    Valor r = c.ComoCallable().Invocar({});
    EXPECT_EQ(r.Decimales(), 2);
    EXPECT_EQ(EscribirJson(c), R"({"$callable": 2.50})");

    ErrorJson error;
    LeerJson(R"({"$ref": "otro"})", resolver, error);
    EXPECT_NE(error.mensaje.find("unknown name \"otro\""), std::string::npos) << error.mensaje;
}

TEST(JsonEscritura, TextosYClaves) {
    EXPECT_EQ(EscribirJson(Valor::Texto("a\"b\\c\n\t\x01")), R"("a\"b\\c\n\t\u0001")");
    EXPECT_EQ(EscribirJson(Valor::Texto("a\xc3\xb1")), "\"a\xc3\xb1\"");
    // Overlong forms, surrogates and cut sequences are not UTF-8.
    for (std::string_view malo : {"\xc0\xaf", "\xed\xa0\x80", "\xe2\x82", "\xf5\x80\x80\x80"})
        EXPECT_EQ(EscribirJson(Valor::Texto(malo)).substr(0, 11), R"({"$bytes": )") << malo;
    Valor h = Valor::NuevoHash();
    h.ComoHash().Asignar("\xff", Valor::Entero(1));
    EXPECT_EQ(EscribirJson(h), R"({"$hash": [[{"$bytes": "FF"}, 1]]})");
    EXPECT_EQ(Utf8Saneado("a\xff" "b"), "a\xef\xbf\xbd" "b");
}

TEST(JsonEscritura, ContenedorQueSeContieneNoCuelga) {
    Valor a = Valor::NuevoArray();
    a.ComoArray().Agregar(a);
    EXPECT_THROW(EscribirJson(a), ErrorEscritura);
    a.ComoArray().Vaciar();  // breaks the cycle so the array is released
    // The same container twice side by side is no cycle.
    Valor h = Valor::NuevoHash();
    Valor par = Valor::NuevoArray();
    par.ComoArray().Agregar(h);
    par.ComoArray().Agregar(h);
    EXPECT_EQ(EscribirJson(par), "[{}, {}]");
}

TEST(JsonErrores, EntradaMalformadaDaMensajeYPosicion) {
    ErrorJson e = Error("{\"a\": 1,\n  \"b\": tru}");
    EXPECT_EQ(e.linea, 2u);
    EXPECT_EQ(e.columna, 11u);  // the "}" that ends the broken literal
    e = Error("[1, 2");
    EXPECT_NE(e.mensaje.find("end of input"), std::string::npos) << e.mensaje;
    for (const char* malo : {"", "   ", "{} {}", "[1,]", "{'a': 1}", "nul", "\"a\xff\"", "\"a\x01\"", "NaN", "1e400",
                             R"({"$date": "2024-02-30"})", R"({"$date": "24-01-05"})", R"({"$date": 20240105})",
                             R"({"$timestamp": "2024-01-05 24:00:00"})", R"({"$bytes": "ABC"})",
                             R"({"$bytes": "GG"})", R"({"$hash": [[1]]})", R"({"$hash": [[null, 1]]})",
                             R"({"$hash": {}})", R"({"$object": "TBarcodeUtil"})", R"({"$ref": "x"})"})
        Error(malo);
}

TEST(JsonErrores, BytesNulNoCortanLaEntrada) {
    // What follows a NUL must not be ignored, in a string or outside one.
    ErrorJson e = Error(std::string_view("{\"a\": 1}\0basura", 15));
    EXPECT_EQ(e.columna, 9u);
    Error(std::string_view("\"a\0b\"", 5));
    EXPECT_EQ(Leer(R"("a\u0000b")").ComoTexto(), std::string_view("a\0b", 3));
}

TEST(JsonErrores, AnidamientoProfundoSeRechazaSinRomper) {
    std::string hondo(100000, '[');
    ErrorJson e = Error(hondo);
    EXPECT_NE(e.mensaje.find("nesting deeper"), std::string::npos) << e.mensaje;
    std::string justo = std::string(kProfundidadJson, '[') + std::string(kProfundidadJson, ']');
    EXPECT_TRUE(Leer(justo).EsArray());
}

}  // namespace
}  // namespace ovrin::herramienta
