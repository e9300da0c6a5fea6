// TFakeConectorDatos by name: the in-memory connector of the self-check
// program, so that scripts can build a context over records of their own.
#include "Enlace.h"
#include "context/TFakeConectorDatos.h"

namespace ovrin::herramienta {

const TablaClase& TablaConector() {
    using T = TFakeConectorDatos;
    static const TablaClase tabla{
        "TFakeConectorDatos",
        [](Argumentos a) -> Valor {
            return Despachar([](const auto&... x) -> decltype(T::New(x...)) { return T::New(x...); }, a);
        },
        {
            OVRIN_OPERACION(T, GetVariables),
            OVRIN_OPERACION(T, GetData),
        },
        {
            OVRIN_MIEMBRO(T, hVariables),
            OVRIN_MIEMBRO(T, hData),
        },
    };
    return tabla;
}

}  // namespace ovrin::herramienta
