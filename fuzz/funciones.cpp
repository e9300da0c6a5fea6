// Fuzz harness: the function library's dispatch with fuzzed names and
// argument values.
//
// Input: line 1 is the function name as a formula would write it ("SubStr",
// " transform "); each further line is one argument in the forms of
// Entrada.h ("n:1234.5", "t:@E 999.999,99", "d:20240229", "f:1e300;7;0",
// "j:-2147483648", "u:"). The call is made twice (the second time the mask
// plan comes from the cache), through the span, the array and the row forms.
//
// Library functions never raise: any exception, crash or sanitizer report is
// a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Entrada.h"
#include "functions/TFuncFormulas.h"
#include "values/ValorArray.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    using namespace ovrin;
    fuzz::FijarRelojDePrueba();
    auto lineas = fuzz::Lineas(datos, n);
    if (lineas.empty()) return 0;
    const Valor nombre = Valor::Texto(lineas[0]);
    std::vector<Valor> args;
    for (std::size_t i = 1; i < lineas.size() && args.size() < 8; ++i) args.push_back(fuzz::ValorDeLinea(lineas[i]));

    auto f = Crear<TFuncFormulas>();
    f->Create();
    f->Ejecutar(nombre, std::span<const Valor>(args));
    f->Ejecutar(nombre, Valor::Array(Crear<ValorArray>(args)));
    int fila = TFuncFormulas::BuscarFuncion(lineas[0]);
    f->EjecutarFila(fila, args);
    // Every shorter argument list too: absent arguments take the defaults.
    for (std::size_t k = 0; k < args.size(); ++k) f->EjecutarFila(fila, std::span<const Valor>(args.data(), k));
    f->End();
    return 0;
}
