// Fuzz harness: barcode contents for every type, the options form, and the
// two matrix encoders.
//
// Input: the whole input is the content, tried with every type name; in
// addition, when the input has a line feed, the text before it is taken as a
// type name and the rest as the content, and then as an options text for
// the options form. The options form also runs with a fixed set of options. The content is also given as a
// number (read from its text) to see the value-to-text step.
//
// Besides crashes, every answer's shape is checked (FormaBarcode.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "FormaBarcode.h"
#include "barcode/TBarcodeUtil.h"
#include "values/Conversiones.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

using namespace ovrin;
using namespace ovrin::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    static constexpr std::string_view kTipos[] = {"EAN13", "EAN8",       "CODE128", "EAN128",  "DATAMATRIX",
                                                  "QR",    "ean-13",     "gs1-128", "QR Code", "Data Matrix",
                                                  "",      "desconocido"};
    const std::string_view todo(reinterpret_cast<const char*>(datos), n);
    const Valor contenido = Valor::Texto(todo);
    const Valor numero = TextoANumero(todo);
    auto util = Crear<TBarcodeUtil>();
    for (std::string_view tipo : kTipos) {
        Comprobar(util->Crear(contenido, Valor::Texto(tipo)));
        Comprobar(util->Crear(numero, Valor::Texto(tipo)));
    }
    std::size_t salto = todo.find('\n');
    if (salto != std::string_view::npos)
        Comprobar(util->Crear(Valor::Texto(todo.substr(salto + 1)), Valor::Texto(todo.substr(0, salto))));

    // The options form, with fixed options and with the first line as options.
    static constexpr std::string_view kOpciones[] = {"", "ecc=H", "ecc=M;version=5", "gs1", "size=16x48",
                                                     "size=144", "eci;ecc=Q"};
    static constexpr std::string_view kTiposAmplios[] = {"QR", "DATAMATRIX", "GS1-128", "CODE128", "EAN13"};
    for (std::string_view tipo : kTiposAmplios) {
        for (std::string_view o : kOpciones) Comprobar(util->CrearConOpciones(contenido, Valor::Texto(tipo), Valor::Texto(o)), true);
        if (salto != std::string_view::npos)
            Comprobar(util->CrearConOpciones(Valor::Texto(todo.substr(salto + 1)), Valor::Texto(tipo),
                                             Valor::Texto(todo.substr(0, salto))),
                      true);
    }

    ComprobarMatriz(ZELTOQRMATRIX(contenido), "QR", true);
    ComprobarMatriz(ZELTODATAMATRIX(contenido), "DATAMATRIX", true);
    if (n <= 271 && ZELTOQRMATRIX(contenido).ComoArray().Vacio()) FallaBarcode("QR vacio con contenido que cabe", "QR");
    return 0;
}
