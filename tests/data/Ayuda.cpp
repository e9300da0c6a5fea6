/*
 * Helpers for the data source tests. Carpeta makes a fresh folder with mkdtemp, writes test files
 * into it, and deletes the folder and its contents in its destructor. Describir turns one Valor
 * into a short text tagged with its kind, and DescribirFila joins a row of them with " | ". Filas
 * reads a cursor to its end, describes each row and checks the row's width along the way. Error
 * runs a function and returns the ErrorOvrin it throws.
 */
#include "Ayuda.h"

#include <cstdlib>

#include "values/Ayudantes.h"
#include "values/Conversiones.h"

namespace ovrin::datos::prueba {

Carpeta::Carpeta() {
    std::string plantilla = (std::filesystem::temp_directory_path() / "ovrin-datos-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX inside plantilla's own buffer, so after it succeeds the
    // string holds the path of the folder it created.
    if (mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    ruta_ = plantilla;
}

Carpeta::~Carpeta() {
    // The error_code overload is used so that a failed removal never throws out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(ruta_, ec);
}

std::string Carpeta::Escribir(const std::string& nombre, const std::string& contenido) const {
    const std::string ruta = Archivo(nombre);
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its path is returned. Binary mode keeps "\r\n" and "\r" exactly as given.
    std::ofstream(ruta, std::ios::binary) << contenido;
    return ruta;
}

std::string Describir(const Valor& v) {
    char buf[64];
    switch (v.Tipo()) {
        case TipoValor::Nil: return "U";
        case TipoValor::Logico: return v.ComoLogico() ? "L:1" : "L:0";
        case TipoValor::Numero:
            // The digits with the value's own decimal count (the display form
            // leaves out the decimals of a whole amount).
            return "N:" + std::string(RecortarAmbos(NumeroATextoFijo(v, std::nullopt, v.Decimales()))) + "/" +
                   (v.EsEntero() ? std::string("i") : std::to_string(v.Decimales()));
        case TipoValor::Texto: return "C:" + std::string(v.ComoTexto());
        case TipoValor::Fecha:
            std::snprintf(buf, sizeof buf, "D:%04d-%02d-%02d", AnioDeFecha(v.ComoDia()), MesDeFecha(v.ComoDia()),
                          DiaDeFecha(v.ComoDia()));
            return buf;
        case TipoValor::Marca: {
            // ms counts milliseconds since midnight. For example, 37230123 gives 10 hours, 620 %
            // 60 = 20 minutes, 37230 % 60 = 30 seconds and 123 milliseconds.
            const int ms = v.ComoMs();
            std::snprintf(buf, sizeof buf, "T:%04d-%02d-%02d %02d:%02d:%02d.%03d", AnioDeFecha(v.ComoDia()),
                          MesDeFecha(v.ComoDia()), DiaDeFecha(v.ComoDia()), ms / 3600000, ms / 60000 % 60,
                          ms / 1000 % 60, ms % 1000);
            return buf;
        }
        case TipoValor::Array:
        case TipoValor::Hash:
        case TipoValor::Objeto:
        // Containers and callables show only the value's one-character code, not their contents.
        case TipoValor::Callable: return std::string(1, v.Codigo());
    }
    return "?";
}

std::string DescribirFila(const std::vector<Valor>& fila) {
    std::string r;
    // The separator goes only before the second and later values.
    for (const Valor& v : fila) r += (r.empty() ? "" : " | ") + Describir(v);
    return r;
}

std::vector<std::string> Filas(Cursor& cursor) {
    std::vector<std::string> r;
    std::vector<Valor> fila;
    while (cursor.Siguiente(fila)) {
        // A row with a different number of values than the cursor's columns fails the test, but
        // reading goes on so later rows are still reported.
        EXPECT_EQ(fila.size(), cursor.Columnas().size());
        r.push_back(DescribirFila(fila));
    }
    return r;
}

std::vector<std::string> Filas(FuenteDatos& fuente, const Consulta& consulta) {
    auto cursor = fuente.Abrir(consulta);
    return Filas(*cursor);
}

ErrorOvrin Error(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErrorOvrin& e) {
        return e;
    }
    // This is reached only when f returns normally; exceptions of other types pass through. The
    // empty error lets the caller keep running after the failure is recorded.
    ADD_FAILURE() << "no ErrorOvrin was raised";
    return ErrorOvrin("", 0, "", "");
}

}  // namespace ovrin::datos::prueba
