/*
 * Tests a fake data connector. It hands back the very records it was built with, so changes made
 * through it reach the caller's records. Any argument that is not a record, or no argument at all,
 * becomes an empty record of its own for each side. Wrapped in an object value, it is reached
 * through the IConectorDatos interface and keeps its own class name.
 */
#include "context/TFakeConectorDatos.h"

#include <gtest/gtest.h>

#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin {
namespace {

TEST(TFakeConectorDatos, DevuelveLosRegistrosGuardadosNoCopias) {
    Valor variables = Valor::NuevoHash();
    variables.ComoHash().Asignar("CLIENTE", Valor::Texto("Dulces Prunto"));
    Valor datos = Valor::NuevoHash();
    auto conector = TFakeConectorDatos::New(variables, datos);

    EXPECT_TRUE(conector->GetVariables().MismaInstancia(variables));
    EXPECT_TRUE(conector->GetData().MismaInstancia(datos));
    // A key added through GetData must show up in the test's own record, which proves the instance
    // is shared.
    conector->GetData().ComoHash().Asignar("origen", Valor::Texto("test"));
    ASSERT_NE(datos.ComoHash().Buscar("origen"), nullptr);
    // Repeated calls also return one and the same record.
    EXPECT_TRUE(conector->GetVariables().MismaInstancia(conector->GetVariables()));
}

TEST(TFakeConectorDatos, LoQueNoEsRegistroDaUnRegistroVacio) {
    const Valor noRegistros[] = {Valor::Texto("CLIENTE"), Valor(), Valor::Entero(1), Valor::NuevoArray()};
    for (const Valor& v : noRegistros) {
        auto conector = TFakeConectorDatos::New(v, v);
        const Valor variables = conector->GetVariables();
        const Valor datos = conector->GetData();
        ASSERT_TRUE(variables.EsHash()) << v.Codigo();
        ASSERT_TRUE(datos.EsHash()) << v.Codigo();
        EXPECT_TRUE(variables.ComoHash().Vacio());
        EXPECT_TRUE(datos.ComoHash().Vacio());
        // Even when both arguments are the same value, each side gets a separate empty record.
        EXPECT_FALSE(variables.MismaInstancia(datos)) << "each default is a record of its own";
    }
    auto sinArgumentos = TFakeConectorDatos::New();
    EXPECT_TRUE(sinArgumentos->GetVariables().EsHash());
    EXPECT_TRUE(sinArgumentos->GetData().EsHash());
}

TEST(TFakeConectorDatos, SeUsaComoConectorDeDatos) {
    Valor v = Valor::NuevoHash();
    v.ComoHash().Asignar("TOTAL", Valor::Entero(100));
    const Valor objeto = Valor::Objeto(TFakeConectorDatos::New(v));
    IConectorDatos* conector = objeto.ObjetoComo<IConectorDatos>();
    ASSERT_NE(conector, nullptr);
    EXPECT_TRUE(conector->GetVariables().MismaInstancia(v));
    EXPECT_EQ(objeto.ComoObjeto().NombreClase(), "TFakeConectorDatos");
}

}  // namespace
}  // namespace ovrin
