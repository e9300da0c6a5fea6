// Shared by the barcode harnesses: the shape every answer of the facade
// must have. A failure has an "error" text, a linear symbol a module string
// of "0"/"1" of the type's length, a matrix symbol rows of "0"/"1" of an
// allowed size. A broken shape aborts (the renderer would draw garbage or
// index out of range).
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "values/Valor.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::fuzz {

[[noreturn]] inline void FallaBarcode(const char* que, std::string_view tipo) {
    std::fprintf(stderr, "barcode: %s (tipo %.*s)\n", que, static_cast<int>(tipo.size()), tipo.data());
    std::abort();
}

inline bool SoloModulos(std::string_view s) { return s.find_first_not_of("01") == std::string_view::npos; }

inline const Valor* Entrada(const ValorHash& h, std::string_view clave) { return h.Buscar(clave); }

// Matrix sizes: QR versions 1-10, Data Matrix square symbols 10x10-44x44;
// under the options form QR versions to 40 and every Data Matrix size.
inline bool TamanoPermitido(std::string_view tipo, std::size_t n, std::size_t columnas, bool amplio) {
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

inline void ComprobarMatriz(const Valor& m, std::string_view tipo, bool vaciaPermitida, bool amplio = false) {
    if (!m.EsArray()) FallaBarcode("la matriz no es una lista", tipo);
    const ValorArray& filas = m.ComoArray();
    if (filas.Vacio()) {
        if (!vaciaPermitida) FallaBarcode("matriz vacia", tipo);
        return;
    }
    const Valor& primera = filas.Elementos().front();
    const std::size_t columnas = primera.EsTexto() ? primera.ComoTexto().size() : 0;
    if (!TamanoPermitido(tipo, filas.Tamano(), columnas, amplio)) FallaBarcode("tamano de matriz no permitido", tipo);
    for (const Valor& f : filas.Elementos()) {
        if (!f.EsTexto() || f.ComoTexto().size() != columnas || !SoloModulos(f.ComoTexto()))
            FallaBarcode("fila de matriz mal formada", tipo);
    }
}

inline void Comprobar(const Valor& r, bool amplio = false) {
    if (!r.EsHash()) FallaBarcode("la respuesta no es un registro", "");
    const ValorHash& h = r.ComoHash();
    const Valor* tipo = Entrada(h, "barcodeTipo");
    if (!tipo || !tipo->EsTexto()) FallaBarcode("sin barcodeTipo", "");
    std::string_view t = tipo->ComoTexto();
    if (const Valor* e = Entrada(h, "error")) {
        if (!e->EsTexto() || e->ComoTexto().empty() || !t.empty()) FallaBarcode("error mal formado", t);
        return;
    }
    if (t == "QR" || t == "DATAMATRIX") {
        const Valor* m = Entrada(h, "matriz");
        if (!m) FallaBarcode("sin matriz", t);
        ComprobarMatriz(*m, t, false, amplio);
        return;
    }
    const Valor* bits = Entrada(h, "bits");
    if (!bits || !bits->EsTexto() || bits->ComoTexto().empty() || !SoloModulos(bits->ComoTexto()))
        FallaBarcode("bits mal formados", t);
    std::size_t n = bits->ComoTexto().size();
    if ((t == "EAN13" && n != 95) || (t == "EAN8" && n != 67)) FallaBarcode("longitud EAN", t);
    // Code 128: start, data and check symbols of 11 modules, stop of 13.
    if ((t == "CODE128" || t == "EAN128") && (n < 35 || (n - 13) % 11 != 0)) FallaBarcode("longitud Code 128", t);
}

}  // namespace ovrin::fuzz
