// Fuzz harness: barcode contents for every type, the options form, and the
// two matrix encoders.
//
// Input: the whole input is the content, tried with every type name; in
// addition, when the input has a line feed, the text before it is taken as a
// type name and the rest as the content, and then as an options text for
// the options form. The options form also runs with a fixed set of options. The content is also given as a
// number (read from its text) to see the value-to-text step.
//
// Besides crashes, the answer's shape is checked: a failure has an "error"
// text, a linear symbol a module string of "0"/"1" of the type's length, a
// matrix symbol square rows of "0"/"1" of an allowed size. A broken shape
// aborts (the renderer would draw garbage or index out of range).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "barcode/TBarcodeUtil.h"
#include "values/Conversiones.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace {

using namespace ovrin;

[[noreturn]] void Falla(const char* que, std::string_view tipo) {
    std::fprintf(stderr, "barcode: %s (tipo %.*s)\n", que, static_cast<int>(tipo.size()), tipo.data());
    std::abort();
}

bool SoloModulos(std::string_view s) { return s.find_first_not_of("01") == std::string_view::npos; }

const Valor* Entrada(const ValorHash& h, std::string_view clave) { return h.Buscar(clave); }

// Matrix sizes: QR versions 1-10, Data Matrix square symbols 10x10-44x44;
// under the options form QR versions to 40 and every Data Matrix size.
bool TamanoPermitido(std::string_view tipo, std::size_t n, std::size_t columnas, bool amplio) {
    if (tipo == "QR") return n == columnas && n >= 21 && n <= (amplio ? 177u : 57u) && (n - 17) % 4 == 0;
    static constexpr std::size_t kDataMatrix[] = {10, 12, 14, 16, 18, 20, 22, 24, 26, 32, 36, 40, 44};
    static constexpr std::size_t kAmplios[] = {48, 52, 64, 72, 80, 88, 96, 104, 120, 132, 144};
    static constexpr std::size_t kRectangulos[][2] = {{8, 18}, {8, 32}, {12, 26}, {12, 36}, {16, 36}, {16, 48}};
    for (std::size_t t : kDataMatrix)
        if (t == n && n == columnas) return true;
    if (!amplio) return false;
    for (std::size_t t : kAmplios)
        if (t == n && n == columnas) return true;
    for (const auto& r : kRectangulos)
        if (r[0] == n && r[1] == columnas) return true;
    return false;
}

void ComprobarMatriz(const Valor& m, std::string_view tipo, bool vaciaPermitida, bool amplio = false) {
    if (!m.EsArray()) Falla("la matriz no es una lista", tipo);
    const ValorArray& filas = m.ComoArray();
    if (filas.Vacio()) {
        if (!vaciaPermitida) Falla("matriz vacia", tipo);
        return;
    }
    const Valor& primera = filas.Elementos().front();
    const std::size_t columnas = primera.EsTexto() ? primera.ComoTexto().size() : 0;
    if (!TamanoPermitido(tipo, filas.Tamano(), columnas, amplio)) Falla("tamano de matriz no permitido", tipo);
    for (const Valor& f : filas.Elementos()) {
        if (!f.EsTexto() || f.ComoTexto().size() != columnas || !SoloModulos(f.ComoTexto()))
            Falla("fila de matriz mal formada", tipo);
    }
}

void Comprobar(const Valor& r, bool amplio = false) {
    if (!r.EsHash()) Falla("la respuesta no es un registro", "");
    const ValorHash& h = r.ComoHash();
    const Valor* tipo = Entrada(h, "barcodeTipo");
    if (!tipo || !tipo->EsTexto()) Falla("sin barcodeTipo", "");
    std::string_view t = tipo->ComoTexto();
    if (const Valor* e = Entrada(h, "error")) {
        if (!e->EsTexto() || e->ComoTexto().empty() || !t.empty()) Falla("error mal formado", t);
        return;
    }
    if (t == "QR" || t == "DATAMATRIX") {
        const Valor* m = Entrada(h, "matriz");
        if (!m) Falla("sin matriz", t);
        ComprobarMatriz(*m, t, false, amplio);
        return;
    }
    const Valor* bits = Entrada(h, "bits");
    if (!bits || !bits->EsTexto() || bits->ComoTexto().empty() || !SoloModulos(bits->ComoTexto()))
        Falla("bits mal formados", t);
    std::size_t n = bits->ComoTexto().size();
    if ((t == "EAN13" && n != 95) || (t == "EAN8" && n != 67)) Falla("longitud EAN", t);
    // Code 128: start, data and check symbols of 11 modules, stop of 13.
    if ((t == "CODE128" || t == "EAN128") && (n < 35 || (n - 13) % 11 != 0)) Falla("longitud Code 128", t);
}

}  // namespace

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
    if (n <= 271 && ZELTOQRMATRIX(contenido).ComoArray().Vacio()) Falla("QR vacio con contenido que cabe", "QR");
    return 0;
}
