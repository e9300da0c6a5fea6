// Shared by the csv and jsonl harnesses: the fuzz input is a file of the
// source, its first byte picks the source's settings.
//
// Byte 0: bits 0-1 the delimiter (, ; tab |, CSV only), bit 2 no header row
// (CSV only), bits 3-4 the declared columns (none or one of three sets),
// bit 5 a filter on the first column equal to 1. The rest is the file.
//
// Every row is read through two cursors of one source, interleaved (a
// source may have several open at once): both must give the same rows, a
// row must hold one value per column, and every value must be a scalar whose
// texts are UTF-8. A fault of the file must come back as the source's
// ErrorOvrin with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Carpeta.h"
#include "FuenteDatos.h"
#include "Utf8.h"
#include "values/Ayudantes.h"
#include "values/ErrorOvrin.h"

namespace ovrin::fuzz {

[[noreturn]] inline void FallaFuente(const char* tipo, const std::string& que) {
    std::fprintf(stderr, "%s: %s\n", tipo, que.c_str());
    std::abort();
}

// The kind and text of a value from a source; aborts on a kind no source gives.
inline std::string Huella(const char* tipo, const Valor& v) {
    switch (v.Tipo()) {
        case TipoValor::Nil: return "U";
        case TipoValor::Logico: return v.ComoLogico() ? "L1" : "L0";
        case TipoValor::Numero: return "N" + ValorAString(v);
        case TipoValor::Fecha: return "D" + ValorAString(v);
        case TipoValor::Marca: return "T" + ValorAString(v);
        case TipoValor::Texto:
            if (!EsUtf8(v.ComoTexto())) FallaFuente(tipo, "a text value that is not UTF-8");
            return "C" + std::string(v.ComoTexto());
        case TipoValor::Array:
        case TipoValor::Hash:
        case TipoValor::Objeto:
        case TipoValor::Callable: break;
    }
    FallaFuente(tipo, "a value that is not a scalar");
}

inline void LeerFicheroFuente(const char* tipo, const char* subsistema, const std::uint8_t* datos, std::size_t n) {
    using namespace ovrin::datos;
    if (n == 0) return;
    const std::uint8_t b = datos[0];
    static const std::vector<std::pair<std::string, TipoColumna>> kDeclaradas[] = {
        {},
        {{"id", TipoColumna::Entero}, {"nombre", TipoColumna::Texto}},
        {{"fecha", TipoColumna::Fecha}, {"importe", TipoColumna::Numero}, {"v", TipoColumna::Marca}},
        {{"a", TipoColumna::Logico}, {"b", TipoColumna::Entero}, {"c", TipoColumna::Numero}},
    };
    ConfigFuente config;
    config.tipo = tipo;
    config.delimitador = ",;\t|"[b & 3];
    config.cabecera = (b & 4) == 0;
    config.columnas = kDeclaradas[(b >> 3) & 3];
    config.ruta = Carpeta::Comun().Escribir(std::string("entrada.") + tipo,
                                            std::string_view(reinterpret_cast<const char*>(datos) + 1, n - 1));
    try {
        auto fuente = AbrirFuente(config);
        Consulta consulta{.nombre = "detail"};
        const std::vector<std::string> nombres = fuente->Columnas(consulta);
        for (const std::string& c : nombres)
            if (!EsUtf8(c)) FallaFuente(tipo, "a column name that is not UTF-8");
        if ((b & 32) && !nombres.empty()) {
            consulta.filtro = {nombres.front()};
            consulta.parametros = {Valor::Entero(1)};
        }
        auto uno = fuente->Abrir(consulta);
        auto otro = fuente->Abrir(consulta);
        if (uno->Columnas() != nombres || otro->Columnas() != nombres)
            FallaFuente(tipo, "the cursor's columns differ from the source's");
        std::vector<Valor> fila, fila2;
        for (std::size_t filas = 0; filas < 100000; ++filas) {
            const bool hay = uno->Siguiente(fila);
            if (hay != otro->Siguiente(fila2)) FallaFuente(tipo, "two cursors of one file end at different rows");
            if (!hay) break;
            if (fila.size() != nombres.size() || fila2.size() != nombres.size())
                FallaFuente(tipo, "a row without one value per column");
            for (std::size_t i = 0; i < fila.size(); ++i)
                if (Huella(tipo, fila[i]) != Huella(tipo, fila2[i])) FallaFuente(tipo, "two cursors give different values");
        }
    } catch (const ErrorOvrin& e) {
        if (e.Subsistema() != subsistema || e.Descripcion().empty() || e.SubCodigo() < kErrorAbrir ||
            e.SubCodigo() > kErrorDatos)
            FallaFuente(tipo, "an error that is not the source's: " + e.Subsistema() + " " + e.Descripcion());
    }
}

}  // namespace ovrin::fuzz
