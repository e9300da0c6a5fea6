// Fuzz harness: the definition check of `ovrin check` (RevisarDefinicion).
//
// Input: a definition's JSON text. A definition the reader refuses must come
// back as its ErrorDefinicion with a message. A definition it accepts is
// checked twice: with its sources pointed at the fixed data of
// DatosInforme.h (the columns read from them, as `ovrin check` does) and
// with column names given by the caller. Nothing may escape either call.
//
// Besides crashes, the answer's shape is checked, since `ovrin check` prints
// it without further checks: the counts agree with the findings, every
// finding lies inside its formula with its line and column at its offset, has
// a known code and a one-line message, and every place is a JSON Pointer that
// leads, in the input's own document, to the text of the formula.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DatosInforme.h"
#include "Entrada.h"
#include "JsonDoc.h"
#include "Revision.h"

namespace {

using namespace ovrin;
using namespace ovrin::informe;

[[noreturn]] void Falla(const std::string& que, const std::string& ruta = "") {
    std::fprintf(stderr, "diagnostico: %s%s%s\n", que.c_str(), ruta.empty() ? "" : " at ", ruta.c_str());
    std::abort();
}

// The node a JSON Pointer leads to, or nullptr.
const NodoJson* Apuntado(const NodoJson& raiz, std::string_view ruta) {
    if (ruta.empty() || ruta[0] != '/') return nullptr;
    const NodoJson* n = &raiz;
    std::size_t inicio = 1;
    while (n) {
        const std::size_t fin = std::min(ruta.find('/', inicio), ruta.size());
        const std::string_view crudo = ruta.substr(inicio, fin - inicio);
        std::string paso;
        for (std::size_t i = 0; i < crudo.size(); ++i) {
            if (crudo[i] == '~' && i + 1 < crudo.size() && (crudo[i + 1] == '0' || crudo[i + 1] == '1'))
                paso += crudo[++i] == '0' ? '~' : '/';
            else
                paso += crudo[i];
        }
        if (n->EsObjeto()) {
            n = n->Miembro(paso);
        } else if (n->EsLista()) {
            if (paso.empty() || paso.size() > 6 || paso.find_first_not_of("0123456789") != std::string::npos) return nullptr;
            const std::size_t i = std::stoul(paso);
            n = i < n->elementos.size() ? &n->elementos[i] : nullptr;
        } else {
            return nullptr;
        }
        if (fin == ruta.size()) break;
        inicio = fin + 1;
    }
    return n;
}

bool CodigoConocido(std::string_view codigo) {
    for (const auto& c : diagnostico::Codigos())
        if (c.codigo == codigo) return true;
    return false;
}

void Comprobar(const Revision& r, const NodoJson& documento) {
    int errores = 0, avisos = 0;
    for (const FormulaRevisada& f : r.formulas) {
        if (f.hallazgos.empty()) Falla("a formula listed without findings", f.ruta);
        const NodoJson* n = Apuntado(documento, f.ruta);
        if (!n || !n->EsTexto() || n->texto != f.formula) Falla("the place does not lead to the formula", f.ruta);
        for (const diagnostico::Hallazgo& h : f.hallazgos) {
            (h.severidad == diagnostico::Severidad::Error ? errores : avisos)++;
            if (h.desplazamiento > f.formula.size() || h.longitud > f.formula.size() - h.desplazamiento ||
                (h.longitud == 0 && !f.formula.empty()))
                Falla("a finding outside its formula", f.ruta);
            const std::string_view antes = std::string_view(f.formula).substr(0, h.desplazamiento);
            const std::size_t salto = antes.rfind('\n');
            int linea = 1;
            for (char c : antes) linea += c == '\n';
            const std::size_t columna = h.desplazamiento - (salto == std::string_view::npos ? 0 : salto + 1) + 1;
            if (h.linea != linea || static_cast<std::size_t>(h.columna) != columna)
                Falla("a finding whose line and column are not at its offset", f.ruta);
            if (!CodigoConocido(h.codigo)) Falla("an unknown code " + h.codigo, f.ruta);
            if (h.mensaje.empty() || h.mensaje.find('\n') != std::string::npos)
                Falla("a message that is not one line: " + h.mensaje, f.ruta);
        }
    }
    if (errores != r.errores || avisos != r.avisos) Falla("the counts disagree with the findings");
    if (r.revisadas < static_cast<int>(r.formulas.size())) Falla("fewer formulas checked than listed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    fuzz::FijarRelojDePrueba();
    const fuzz::Carpeta& carpeta = fuzz::Carpeta::Comun();
    const std::string_view texto(reinterpret_cast<const char*>(datos), n);
    Definicion d;
    try {
        d = LeerDefinicionTexto(texto, carpeta.Ruta() + "/informe.json", carpeta.Ruta());
    } catch (const ErrorDefinicion& e) {
        if (e.mensaje.empty()) Falla("a definition error without message");
        return 0;
    }
    NodoJson documento;
    ErrorSintaxisJson error;
    if (!LeerDocumentoJson(texto, documento, error)) Falla("a definition read from a text that is not JSON");

    fuzz::AtarFuentes(d);
    Comprobar(RevisarDefinicion(d), documento);
    // Names as a caller may know them: the master's columns under its alias
    // (one of them odd), the detail's left unknown.
    std::vector<std::pair<std::string, std::vector<std::string>>> columnas;
    if (d.maestro) columnas.push_back({d.maestro->alias, {"ID", "NUMERO", "FECHA", "NOMBRE", "a b", ""}});
    Comprobar(RevisarDefinicion(d, columnas), documento);
    return 0;
}
