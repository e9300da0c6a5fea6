/*
 * Builds the in-memory connector, replacing any argument that is not a record with a new empty
 * record, and hands back the two stored records themselves, so every holder shares them.
 */
#include "context/TFakeConectorDatos.h"

namespace ovrin {

namespace {

Valor RegistroODefecto(const Valor& v) { return v.EsHash() ? v : Valor::NuevoHash(); }

}  // namespace

Ref<TFakeConectorDatos> TFakeConectorDatos::New(const Valor& hVariables, const Valor& hData) {
    auto conector = Crear<TFakeConectorDatos>();
    conector->hVariables = RegistroODefecto(hVariables);
    conector->hData = RegistroODefecto(hData);
    return conector;
}

Valor TFakeConectorDatos::GetVariables() { return hVariables; }

Valor TFakeConectorDatos::GetData() { return hData; }

}  // namespace ovrin
