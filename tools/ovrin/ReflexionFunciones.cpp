// TFuncFormulas by name: every function of the catalogue and every internal
// helper of the library.
#include "Enlace.h"
#include "functions/TFuncFormulas.h"

namespace ovrin::herramienta {

namespace {

using T = TFuncFormulas;

// Max takes any number of values; the variadic C++ form stops at a fixed
// count, the list form does not.
Valor Max(Objeto& o, Argumentos a) { return Receptor<T>(o).Max(a); }

// A catalogue row by number, with its arguments as one array.
Valor EjecutarFila(Objeto& o, Argumentos a) {
    // EjecutarFila takes exactly two arguments: the mask 1u<<2 sets only bit 2. Three arguments
    // raise "takes 2 arguments, 3 given".
    if (a.size() != 2) AridadInvalida(1u << 2, a.size());
    // The catalogue row number is taken from the first argument as an int.
    int fila = Argumento(a[0], 1);
    // A non-array second argument is rejected before the engine runs. A text, for instance, gives
    // "argument 2 must be an array, not a text".
    if (!a[1].EsArray()) ArgumentoInvalido(2, "an array", a[1]);
    // The array's elements become the row's argument list, so a script can pass any count in one
    // array.
    return Receptor<T>(o).EjecutarFila(fila, a[1].ComoArray().Elementos());
}

}  // namespace

const TablaClase& TablaFuncFormulas() {
    // Built once, on the first call, and kept for the program's life; lookups scan the rows in
    // this order and take the first exact name. Two rows use the local wrappers instead of the
    // macro. Max hands the whole argument span to the list form, so any number of values reaches
    // it. EjecutarFila checks its two arguments itself. The row for the formula function NULL is
    // registered under the name "NULL" through OVRIN_OPERACION_COMO, while the C++ method it calls
    // is Null. The three data members at the end can be read by name.
    static const TablaClase tabla{
        "TFuncFormulas",
        OVRIN_CONSTRUCTOR(T),
        {
            OVRIN_OPERACION(T, Init),
            OVRIN_OPERACION(T, Create),
            OVRIN_OPERACION(T, End),
            OVRIN_OPERACION(T, Ejecutar),
            OVRIN_OPERACION(T, BuscarFuncion),
            {"EjecutarFila", EjecutarFila},
            OVRIN_OPERACION(T, Abs),
            OVRIN_OPERACION(T, AddDays),
            OVRIN_OPERACION(T, AllTrim),
            OVRIN_OPERACION(T, At),
            OVRIN_OPERACION(T, RAt),
            OVRIN_OPERACION(T, StrPos),
            OVRIN_OPERACION(T, Barcode),
            OVRIN_OPERACION(T, Chr),
            OVRIN_OPERACION(T, Contains),
            OVRIN_OPERACION(T, CToD),
            OVRIN_OPERACION(T, Date),
            OVRIN_OPERACION(T, DateYMD),
            OVRIN_OPERACION(T, DateDifference),
            OVRIN_OPERACION(T, Dow),
            OVRIN_OPERACION(T, DToC),
            OVRIN_OPERACION(T, DToS),
            OVRIN_OPERACION(T, Empty),
            OVRIN_OPERACION(T, Exp10),
            OVRIN_OPERACION(T, qx_MemoRead),
            OVRIN_OPERACION(T, Hour),
            OVRIN_OPERACION(T, Int),
            OVRIN_OPERACION(T, IsNull),
            OVRIN_OPERACION(T, Left),
            OVRIN_OPERACION(T, Len),
            OVRIN_OPERACION(T, LoadFile),
            OVRIN_OPERACION(T, Lower),
            OVRIN_OPERACION(T, LTrim),
            {"Max", Max},
            OVRIN_OPERACION(T, Month),
            OVRIN_OPERACION(T, Now),
            // The formula function NULL; the C++ name avoids the macro.
            OVRIN_OPERACION_COMO(T, "NULL", Null),
            OVRIN_OPERACION(T, Right),
            OVRIN_OPERACION(T, RGB),
            OVRIN_OPERACION(T, Round),
            OVRIN_OPERACION(T, RTrim),
            OVRIN_OPERACION(T, SToD),
            OVRIN_OPERACION(T, Str),
            OVRIN_OPERACION(T, StrTran),
            OVRIN_OPERACION(T, SubStr),
            OVRIN_OPERACION(T, Transform),
            OVRIN_OPERACION(T, Upper),
            OVRIN_OPERACION(T, Val),
            OVRIN_OPERACION(T, Year),
            OVRIN_OPERACION(T, ValorAString),
            OVRIN_OPERACION(T, ArgAt),
            OVRIN_OPERACION(T, EsNumerico),
            OVRIN_OPERACION(T, NormalizarComponenteColor),
            OVRIN_OPERACION(T, ResolverRutaFichero),
            OVRIN_OPERACION(T, FechaDesdeValor),
            OVRIN_OPERACION(T, FechaDesdeTextoSerial),
            OVRIN_OPERACION(T, FechaDesdeTextoVisible),
            OVRIN_OPERACION(T, FechaValida),
            OVRIN_OPERACION(T, FormatearFechaVisible),
            OVRIN_OPERACION(T, FormatearFechaVisibleLarga),
            OVRIN_OPERACION(T, LongitudTexto),
            OVRIN_OPERACION(T, SubTexto),
            OVRIN_OPERACION(T, ContarDecimalesMascara),
            OVRIN_OPERACION(T, MascaraUsaMiles),
            OVRIN_OPERACION(T, ExtraerPlantillaNumericaTransform),
            OVRIN_OPERACION(T, AjustarAnchoMascaraNumerica),
            OVRIN_OPERACION(T, AplicarSeparadorMiles),
            OVRIN_OPERACION(T, EsMascaraFecha),
            OVRIN_OPERACION(T, FormatearFechaConMascara),
            OVRIN_OPERACION(T, NumeroATexto),
            OVRIN_OPERACION(T, MaxArray),
            OVRIN_OPERACION(T, ExtraerNumeroInicial),
        },
        {
            OVRIN_MIEMBRO(T, hFunciones),
            OVRIN_MIEMBRO(T, hTransformPlanCache),
            OVRIN_MIEMBRO(T, lCreated),
        },
    };
    // A reference to the static table, shared by every caller.
    return tabla;
}

}  // namespace ovrin::herramienta
