// Fuzz harness: the options form of the barcode facade (CrearConOpciones)
// with an options record, text or other value built from the input.
//
// Input: line 1 the type name; line 2 the options as a value in the forms
// of Entrada.h ("h:ecc=t:H|version=i:7|gs1=l:1" a record, "t:size=16x48" a
// text, "u:" nil, "i:3" a number...); the rest, line feeds kept, the content.
//
// Besides the shape of every answer (FormaBarcode.h): a symbol built with a
// fixed QR version or Data Matrix size has that size; the margins are the
// symbology's quiet zone; and for QR Code a higher error correction level
// never gives a smaller symbol (each version holds less at a higher level),
// so a content that fits at some level fits at every lower one.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "Entrada.h"
#include "FormaBarcode.h"
#include "barcode/TBarcodeUtil.h"
#include "values/Ayudantes.h"

namespace {

using namespace ovrin;
using namespace ovrin::fuzz;

// Option names match with blanks around them and in any case.
bool MismaClave(std::string_view a, std::string_view mayusculas) {
    while (!a.empty() && (a.front() == ' ' || a.front() == '\t')) a.remove_prefix(1);
    while (!a.empty() && (a.back() == ' ' || a.back() == '\t')) a.remove_suffix(1);
    if (a.size() != mayusculas.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] >= 'a' && a[i] <= 'z' ? a[i] - 32 : a[i]) != mayusculas[i]) return false;
    return true;
}

bool EsClaveDeNivel(std::string_view k) { return MismaClave(k, "ECC") || MismaClave(k, "NIVEL") || MismaClave(k, "LEVEL"); }

// The option of a record or text under any of `claves`, as a text; the last
// one given wins, as in the facade ("" when none is given).
std::string Opcion(const Valor& opciones, std::initializer_list<std::string_view> claves) {
    auto es = [&](std::string_view k) {
        for (std::string_view c : claves)
            if (MismaClave(k, c)) return true;
        return false;
    };
    std::string encontrada;
    if (opciones.EsHash()) {
        for (const auto& [k, v] : opciones.ComoHash().Entradas())
            if (k.EsTexto() && es(k.ComoTexto())) encontrada = v.EsLogico() ? (v.ComoLogico() ? "1" : "0") : ValorAString(v);
    } else if (opciones.EsTexto()) {
        std::string_view resto = opciones.ComoTexto();
        while (!resto.empty()) {
            std::size_t fin = resto.find_first_of(";,");
            std::string_view parte = resto.substr(0, fin);
            resto = fin == std::string_view::npos ? std::string_view() : resto.substr(fin + 1);
            std::size_t i = parte.find('=');
            if (es(parte.substr(0, i))) encontrada = i == std::string_view::npos ? "" : parte.substr(i + 1);
        }
    }
    return encontrada;
}

// Whole number of at most four digits, or -1.
int Numero(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string_view::npos) return -1;
    return static_cast<int>(Entero(s));
}

const Valor* Clave(const Valor& r, std::string_view k) { return r.ComoHash().Buscar(k); }

std::int64_t Margen(const Valor& r, std::string_view k) {
    const Valor* m = Clave(r, k);
    if (!m || !m->EsNumero()) FallaBarcode("margen ausente", "");
    return m->ComoEntero();
}

// Rows and columns of a matrix answer; 0 for a failure or a linear one.
std::size_t Lado(const Valor& r) {
    const Valor* m = Clave(r, "matriz");
    return m ? m->ComoArray().Tamano() : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    const std::string_view todo(reinterpret_cast<const char*>(datos), n);
    std::string_view resto = todo;
    const std::string_view tipoTexto = Campo(resto, '\n');
    const Valor opciones = ValorDeLinea(Campo(resto, '\n'));
    const Valor contenido = Valor::Texto(resto);
    const Valor tipo = Valor::Texto(tipoTexto);
    auto util = Crear<TBarcodeUtil>();

    const Valor r = util->CrearConOpciones(contenido, tipo, opciones);
    Comprobar(r, true);
    if (Clave(r, "error")) return 0;
    const std::string_view canonico = Clave(r, "barcodeTipo")->ComoTexto();
    if (canonico == "QR") {
        if (Margen(r, "margenModulos") != 4) FallaBarcode("margen QR", canonico);
        const int version = Numero(Opcion(opciones, {"VERSION"}));
        if (version > 0 && Lado(r) != static_cast<std::size_t>(17 + 4 * version)) FallaBarcode("version fijada", canonico);
        // The four levels with the same other options.
        if (!opciones.EsNil() && !opciones.EsHash()) return 0;
        Valor base = opciones.EsHash() ? Valor::Hash(opciones.ComoHash().Copiar()) : Valor::NuevoHash();
        std::vector<Valor> niveles;
        for (const auto& [k, v] : base.ComoHash().Entradas()) {
            (void)v;
            if (k.EsTexto() && EsClaveDeNivel(k.ComoTexto())) niveles.push_back(k);
        }
        for (const Valor& k : niveles) base.ComoHash().Borrar(k);
        std::size_t anterior = 0;
        bool fallo = false;
        for (const char* nivel : {"L", "M", "Q", "H"}) {
            base.ComoHash().Asignar("ecc", Valor::Texto(nivel));
            const Valor otro = util->CrearConOpciones(contenido, tipo, base);
            Comprobar(otro, true);
            const std::size_t lado = Lado(otro);
            if (lado != 0 && fallo) FallaBarcode("cabe a un nivel y no a uno menor", canonico);
            if (lado != 0 && lado < anterior) FallaBarcode("un nivel mayor da un simbolo menor", canonico);
            fallo = fallo || lado == 0;
            anterior = lado != 0 ? lado : anterior;
        }
    } else if (canonico == "DATAMATRIX") {
        if (Margen(r, "margenModulos") != 1) FallaBarcode("margen Data Matrix", canonico);
        const std::string tamano = Opcion(opciones, {"SIZE", "TAMANO"});
        const std::size_t x = tamano.find_first_of("xX*");
        const int filas = Numero(std::string_view(tamano).substr(0, x));
        const int columnas = x == std::string::npos ? filas : Numero(std::string_view(tamano).substr(x + 1));
        const Valor& m = *Clave(r, "matriz");
        if (filas > 0 && columnas > 0 &&
            (m.ComoArray().Tamano() != static_cast<std::size_t>(filas) ||
             m.ComoArray().Elementos().front().ComoTexto().size() != static_cast<std::size_t>(columnas)))
            FallaBarcode("tamano fijado", canonico);
    } else {
        if (Margen(r, "margenIzquierdoModulos") < 7 || Margen(r, "margenDerechoModulos") < 7)
            FallaBarcode("margen lineal", canonico);
    }
    return 0;
}
