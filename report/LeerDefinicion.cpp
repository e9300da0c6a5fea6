// Reading a report definition: JSON syntax first, then every member checked
// against the rules of the format, so a fault is reported with its place
// before any data is read.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "Definicion.h"
#include "JsonDoc.h"
#include "internal/Lectura.h"
#include "values/Conversiones.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::informe {

// what() reads file:line:column: path: message, leaving out the path part when it is empty, as in
// defs.json:4:9: /sources/db/type: unknown source type. Each piece is also kept on its own.
ErrorDefinicion::ErrorDefinicion(std::string f, std::size_t l, std::size_t c, std::string r, std::string m)
    : std::runtime_error(f + ":" + std::to_string(l) + ":" + std::to_string(c) + ": " + (r.empty() ? "" : r + ": ") +
                         m),
      fichero(std::move(f)), linea(l), columna(c), ruta(std::move(r)), mensaje(std::move(m)) {}

namespace {

using lectura::Lectura;
using lectura::Paso;

// Maps the seven kind names to TipoColumna; a node that is not a text, or any other name, goes to
// l.Fallo with the node's own position.
datos::TipoColumna TipoColumnaDe(const Lectura& l, const NodoJson& n, const std::string& ruta) {
    static const std::pair<std::string_view, datos::TipoColumna> kTipos[] = {
        {"auto", datos::TipoColumna::Auto},     {"text", datos::TipoColumna::Texto},
        {"integer", datos::TipoColumna::Entero}, {"number", datos::TipoColumna::Numero},
        {"date", datos::TipoColumna::Fecha},     {"timestamp", datos::TipoColumna::Marca},
        {"boolean", datos::TipoColumna::Logico}};
    if (n.EsTexto())
        for (const auto& [nombre, tipo] : kTipos)
            if (n.texto == nombre) return tipo;
    l.Fallo(n, ruta, "expected one of: auto, text, integer, number, date, timestamp, boolean");
}

// sqlite, csv and jsonl are file sources and need a non-empty path. postgresql takes a connection
// text and refuses a path, and any other type is refused.
datos::ConfigFuente LeerFuente(const Lectura& l, const NodoJson& n, const std::string& ruta, const std::string& carpeta) {
    l.Objeto(n, ruta, {"type", "path", "connection", "delimiter", "header", "columns", "timeoutMs"});
    datos::ConfigFuente c;
    c.tipo = l.Texto(n, "type", ruta, {}, true);
    const bool fichero = c.tipo == "sqlite" || c.tipo == "csv" || c.tipo == "jsonl";
    if (!fichero && c.tipo != "postgresql")
        l.Fallo(*n.Miembro("type"), ruta + "/type", "unknown source type \"" + c.tipo +
                                                         "\" (expected sqlite, postgresql, csv or jsonl)");
    if (fichero) {
        c.ruta = l.Texto(n, "path", ruta, {}, true);
        if (c.ruta.empty()) l.Fallo(*n.Miembro("path"), ruta + "/path", "the path is empty");
        std::filesystem::path p(c.ruta);
        // A relative path is joined to the definition's folder and normalized, so folder reports
        // with ../data/a.csv gives data/a.csv. An absolute path, or any path when the folder is
        // empty, is kept as written.
        if (p.is_relative() && !carpeta.empty()) c.ruta = (std::filesystem::path(carpeta) / p).lexically_normal().string();
    } else if (n.Miembro("path")) {
        l.Fallo(*n.Miembro("path"), ruta + "/path", "a postgresql source takes \"connection\", not \"path\"");
    }
    if (c.tipo == "postgresql") c.conexion = l.Texto(n, "connection", ruta);
    if (const NodoJson* d = n.Miembro("delimiter")) {
        if (c.tipo != "csv") l.Fallo(*d, ruta + "/delimiter", "only a csv source takes a delimiter");
        // The delimiter must be a single byte, so a multi-byte UTF-8 character fails the size
        // test, just as a quote or a line end does.
        if (!d->EsTexto() || d->texto.size() != 1 || d->texto[0] == '"' || d->texto[0] == '\n' ||
            d->texto[0] == '\r')
            l.Fallo(*d, ruta + "/delimiter", "expected one character other than a quote or a line end");
        c.delimitador = d->texto[0];
    }
    c.cabecera = l.Logico(n, "header", ruta, true);
    // Only database sources accept a timeout, and tiempoMaximoMs is set here only when the member
    // is present.
    if (const NodoJson* t = n.Miembro("timeoutMs")) {
        if (c.tipo != "sqlite" && c.tipo != "postgresql")
            l.Fallo(*t, ruta + "/timeoutMs", "only a database source (sqlite, postgresql) takes a timeout");
        c.tiempoMaximoMs = l.Entero(n, "timeoutMs", ruta, 0, 0, static_cast<int>(datos::kMaximoTiempoMs));
    }
    // Columns keep their order in the definition because members are stored in text order; each
    // kind goes through TipoColumnaDe with its own path.
    if (const NodoJson* cols = n.Miembro("columns")) {
        if (!cols->EsObjeto()) l.Fallo(*cols, ruta + "/columns", "expected an object of column name to kind");
        for (const auto& [nombre, tipo] : cols->miembros)
            c.columnas.emplace_back(nombre, TipoColumnaDe(l, tipo, ruta + "/columns" + Paso(nombre)));
    }
    return c;
}

// Reads the master or the detail query. It looks sources up in d, so /sources must be read before
// it.
ConsultaDef LeerConsulta(const Lectura& l, const NodoJson& n, const std::string& ruta, const Definicion& d) {
    l.Objeto(n, ruta, {"source", "alias", "sql", "filter", "params"});
    ConsultaDef q;
    q.ruta = ruta;
    // With exactly one source, its name is passed as the default and the member is not demanded.
    // With several, the query has to name one, and the name is looked up exactly.
    q.fuente = l.Texto(n, "source", ruta, d.fuentes.size() == 1 ? d.fuentes.front().first : "", d.fuentes.size() != 1);
    const datos::ConfigFuente* fuente = nullptr;
    for (const auto& [nombre, config] : d.fuentes)
        if (nombre == q.fuente) fuente = &config;
    if (!fuente) l.Fallo(n.Miembro("source") ? *n.Miembro("source") : n, ruta + "/source",
                         "no source named \"" + q.fuente + "\" in /sources");
    q.alias = l.Texto(n, "alias", ruta, {}, true);
    // An alias is refused when it is empty or holds a blank, a dot, a bracket, a quote, a comma or
    // an operator character, so o.id and net total both fail.
    if (q.alias.empty() || q.alias.find_first_of(" .()'\"+-*/<>=!,") != std::string::npos)
        l.Fallo(*n.Miembro("alias"), ruta + "/alias", "an alias is a name without blanks, dots or operators");
    // Database sources take SQL with placeholders. File sources take filter columns instead, and a
    // sql member is refused there.
    const bool bd = fuente->tipo == "sqlite" || fuente->tipo == "postgresql";
    q.sql = l.Texto(n, "sql", ruta, {}, bd);
    if (bd && EsTextoEnBlanco(q.sql)) l.Fallo(*n.Miembro("sql"), ruta + "/sql", "the SQL text is empty");
    if (!bd && n.Miembro("sql")) l.Fallo(*n.Miembro("sql"), ruta + "/sql", "a file source takes \"filter\", not \"sql\"");
    if (const NodoJson* f = n.Miembro("filter")) {
        if (bd) l.Fallo(*f, ruta + "/filter", "a database source takes \"sql\" with placeholders, not \"filter\"");
        if (!f->EsLista()) l.Fallo(*f, ruta + "/filter", "expected a list of column names");
        for (std::size_t i = 0; i < f->elementos.size(); ++i) {
            if (!f->elementos[i].EsTexto()) l.Fallo(f->elementos[i], ruta + "/filter/" + std::to_string(i), "expected a column name");
            q.filtro.push_back(f->elementos[i].texto);
        }
    }
    // Each entry must be a non-blank formula text. For database sources their count is not checked
    // against anything here.
    if (const NodoJson* p = n.Miembro("params")) {
        if (!p->EsLista()) l.Fallo(*p, ruta + "/params", "expected a list of formulas");
        for (std::size_t i = 0; i < p->elementos.size(); ++i) {
            const NodoJson& e = p->elementos[i];
            if (!e.EsTexto() || EsTextoEnBlanco(e.texto)) l.Fallo(e, ruta + "/params/" + std::to_string(i), "expected a formula");
            q.parametros.push_back(e.texto);
        }
    }
    // For file sources, filter entry i pairs with params entry i, so two columns with one formula
    // is refused.
    if (!bd && q.filtro.size() != q.parametros.size())
        l.Fallo(n, ruta, "\"filter\" and \"params\" must have the same number of entries");
    return q;
}

// Reads one field of a band; indice is its position in the band's list and is used only for the
// default name.
Campo LeerCampo(const Lectura& l, const NodoJson& n, const std::string& ruta, std::size_t indice) {
    l.Objeto(n, ruta, {"name", "formula", "text", "barcode", "content", "mask", "row", "column", "width", "align", "box",
                       "font", "color", "wrap", "valign", "humanReadable"});
    Campo c;
    c.ruta = ruta;
    // Counts the forms present; a field with both formula and text gives 2, one with neither gives
    // 0, and both are refused.
    const int formas = (n.Miembro("formula") != nullptr) + (n.Miembro("text") != nullptr) + (n.Miembro("barcode") != nullptr);
    if (formas != 1) l.Fallo(n, ruta, "a field has exactly one of \"formula\", \"text\" or \"barcode\"");
    // A barcode field reads its formula from content instead of formula and refuses a mask.
    if (n.Miembro("barcode")) {
        c.barcode = l.Texto(n, "barcode", ruta, {}, true);
        c.formula = l.Formula(n, "content", ruta, true);
        if (n.Miembro("mask")) l.Fallo(*n.Miembro("mask"), ruta + "/mask", "a barcode field takes no mask");
    } else {
        if (n.Miembro("content")) l.Fallo(*n.Miembro("content"), ruta + "/content", "\"content\" belongs to barcode fields");
        c.formula = n.Miembro("formula") ? l.Formula(n, "formula", ruta, true) : "";
        c.texto = l.Texto(n, "text", ruta);
        c.mascara = l.Texto(n, "mask", ruta);
        // A mask applies only to a formula's value, so a text-only field with a mask is refused.
        if (!c.mascara.empty() && c.formula.empty()) l.Fallo(*n.Miembro("mask"), ruta + "/mask", "a text field takes no mask");
        if (c.mascara.find('\'') != std::string::npos && c.mascara.find('"') != std::string::npos)
            l.Fallo(*n.Miembro("mask"), ruta + "/mask", "a mask may hold single or double quotes, not both");
    }
    // The default name is the formula text itself (for a barcode, its content formula), or text
    // plus the index for a text-only field, so the text-only field at index 2 is named text2.
    c.nombre = l.Texto(n, "name", ruta, c.formula.empty() ? "text" + std::to_string(indice) : c.formula);
    c.fila = l.Entero(n, "row", ruta, 0, 0, 999);
    c.columna = l.Entero(n, "column", ruta, -1, 0, 9999);
    c.ancho = l.Entero(n, "width", ruta, 0, 0, 9999);
    const std::string al = l.Texto(n, "align", ruta, "left");
    if (al == "left") c.alineacion = Alineacion::Izquierda;
    else if (al == "right") c.alineacion = Alineacion::Derecha;
    else if (al == "center") c.alineacion = Alineacion::Centro;
    else l.Fallo(*n.Miembro("align"), ruta + "/align", "expected left, right or center");
    if (const NodoJson* b = n.Miembro("box")) c.caja = lectura::LeerCaja(l, *b, ruta + "/box");
    if (const NodoJson* f = n.Miembro("font")) c.tipografia = lectura::LeerTipografia(l, *f, ruta + "/font");
    c.color = l.Color(n, "color", ruta, "");
    c.ajustar = l.Logico(n, "wrap", ruta, false);
    const std::string va = l.Texto(n, "valign", ruta, "top");
    if (va == "top") c.vertical = AlineacionVertical::Arriba;
    else if (va == "middle") c.vertical = AlineacionVertical::Centro;
    else if (va == "bottom") c.vertical = AlineacionVertical::Abajo;
    else l.Fallo(*n.Miembro("valign"), ruta + "/valign", "expected top, middle or bottom");
    // humanReadable is refused on fields that are not barcodes, and c.textoLegible is set only
    // when the member is present.
    if (const NodoJson* h = n.Miembro("humanReadable")) {
        if (c.barcode.empty()) l.Fallo(*h, ruta + "/humanReadable", "\"humanReadable\" belongs to barcode fields");
        c.textoLegible = l.Logico(n, "humanReadable", ruta, true);
    }
    return c;
}

// An absent band (n null) still gets its path and name, but presente stays false and the band
// holds no content.
Banda LeerBanda(const Lectura& l, const NodoJson* n, const std::string& ruta, std::string nombre) {
    Banda b;
    b.ruta = ruta;
    b.nombre = std::move(nombre);
    if (!n) return b;
    l.Objeto(*n, ruta, {"visible", "height", "locals", "fields", "lines", "boxes"});
    b.presente = true;
    b.condicion = l.Texto(*n, "visible", ruta);
    if (const NodoJson* loc = n->Miembro("locals")) {
        if (!loc->EsObjeto()) l.Fallo(*loc, ruta + "/locals", "expected an object of name to formula");
        for (const auto& [k, v] : loc->miembros) {
            if (!v.EsTexto() || EsTextoEnBlanco(v.texto)) l.Fallo(v, ruta + "/locals" + Paso(k), "expected a formula");
            b.locales.emplace_back(k, v.texto);
        }
    }
    // filas ends one past the lowest row any field uses; fields on rows 0 and 2 give 3.
    int filas = 0;
    if (const NodoJson* f = n->Miembro("fields")) {
        if (!f->EsLista()) l.Fallo(*f, ruta + "/fields", "expected a list of fields");
        for (std::size_t i = 0; i < f->elementos.size(); ++i) {
            b.campos.push_back(LeerCampo(l, f->elementos[i], ruta + "/fields/" + std::to_string(i), i));
            filas = std::max(filas, b.campos.back().fila + 1);
        }
    }
    lectura::LeerDibujos(l, *n, ruta, b);
    // The height offered when the member is absent is filas, at least 1. An explicit height below
    // filas is refused, so height 2 with a field on row 2 fails.
    b.alto = l.Entero(*n, "height", ruta, std::max(filas, 1), 0, 999);
    if (b.alto < filas) l.Fallo(*n->Miembro("height"), ruta + "/height", "a field's row lies below the band's height");
    return b;
}

// description is read only so its member gets checked, and its value is not kept. A required
// parameter may not carry a default, and a default is read as a scalar.
Parametro LeerParametro(const Lectura& l, const std::string& nombre, const NodoJson& n, const std::string& ruta) {
    l.Objeto(n, ruta, {"type", "default", "required", "description"});
    Parametro p;
    p.nombre = nombre;
    p.tipo = l.Texto(n, "type", ruta, "text");
    static const char* kTipos[] = {"text", "integer", "number", "date", "timestamp", "boolean"};
    bool valido = false;
    for (const char* t : kTipos) valido = valido || p.tipo == t;
    if (!valido) l.Fallo(*n.Miembro("type"), ruta + "/type", "expected text, integer, number, date, timestamp or boolean");
    l.Texto(n, "description", ruta);
    p.requerido = l.Logico(n, "required", ruta, false);
    if (const NodoJson* d = n.Miembro("default")) {
        if (p.requerido) l.Fallo(*d, ruta + "/default", "a required parameter has no default");
        p.defecto = l.Escalar(*d, ruta + "/default");
    }
    return p;
}

// An accumulator is either a formula text or an object with formula, condition and reset. For
// reset group:NAME the NAME is kept (group:zone gives zone); it is checked against /groups only
// after the groups are read.
void LeerAcumuladores(const Lectura& l, const NodoJson& n, Definicion& d) {
    if (!n.EsObjeto()) l.Fallo(n, "/accumulators", "expected an object of name to accumulator");
    for (const auto& [nombre, a] : n.miembros) {
        const std::string ruta = "/accumulators" + Paso(nombre);
        Acumulador ac;
        ac.nombre = nombre;
        std::string condicion;
        if (a.EsTexto()) {
            ac.formula = a.texto;
        } else {
            l.Objeto(a, ruta, {"formula", "condition", "reset"});
            ac.formula = l.Formula(a, "formula", ruta, true);
            condicion = l.Texto(a, "condition", ruta);
            const std::string r = l.Texto(a, "reset", ruta, "document");
            if (r == "document") ac.reinicio = Reinicio::Documento;
            else if (r == "page") ac.reinicio = Reinicio::Pagina;
            else if (r == "never") ac.reinicio = Reinicio::Nunca;
            else if (r.rfind("group:", 0) == 0) {
                ac.reinicio = Reinicio::Grupo;
                ac.grupo = r.substr(6);
            } else {
                l.Fallo(*a.Miembro("reset"), ruta + "/reset", "expected document, page, never or group:NAME");
            }
        }
        // This blank check also covers the shorthand text form.
        if (EsTextoEnBlanco(ac.formula)) l.Fallo(a, ruta, "the formula is empty");
        // importe keeps the formula as written, before any wrapping, and soloFormula records
        // whether the shorthand form was used. With condition x > 0 and formula Total, formula
        // becomes IIF(x > 0, Total, 0).
        ac.importe = ac.formula;
        ac.condicion = condicion;
        ac.soloFormula = a.EsTexto();
        // The conditional shape is the one the engine reduces to a simple
        // accumulator plan.
        if (!EsTextoEnBlanco(condicion)) ac.formula = "IIF(" + condicion + ", " + ac.formula + ", 0)";
        d.acumuladores.push_back(std::move(ac));
    }
}

// Builds one array with a hash per change: nIndiceDetalle holds fromRecord and hVariables holds a
// hash of the named scalar values, in the order they are written.
void LeerCambios(const Lectura& l, const NodoJson& n, Definicion& d) {
    if (!n.EsLista()) l.Fallo(n, "/dataVarChanges", "expected a list of changes");
    auto lista = Valor::NuevoArray();
    for (std::size_t i = 0; i < n.elementos.size(); ++i) {
        const std::string ruta = "/dataVarChanges/" + std::to_string(i);
        const NodoJson& c = l.Objeto(n.elementos[i], ruta, {"fromRecord", "variables"});
        auto cambio = Crear<ValorHash>();
        cambio->Asignar("nIndiceDetalle", Valor::Entero(l.Entero(c, "fromRecord", ruta, 0, 0, 2000000000)));
        auto vars = Crear<ValorHash>();
        if (const NodoJson* v = c.Miembro("variables")) {
            if (!v->EsObjeto()) l.Fallo(*v, ruta + "/variables", "expected an object of name to value");
            for (const auto& [k, x] : v->miembros) vars->Asignar(k, l.Escalar(x, ruta + "/variables" + Paso(k)));
        }
        cambio->Asignar("hVariables", Valor::Hash(vars));
        lista.ComoArray().Agregar(Valor::Hash(cambio));
    }
    d.cambiosDataVar = lista;
}

// Runs once accumulators and groups are both read. The fault is placed on the reset member, or on
// the accumulator's own node when it has none.
void ComprobarGruposDeAcumuladores(const Lectura& l, const NodoJson& raiz, const Definicion& d) {
    for (const auto& a : d.acumuladores) {
        if (a.reinicio != Reinicio::Grupo) continue;
        bool existe = false;
        for (const auto& g : d.grupos) existe = existe || g.nombre == a.grupo;
        if (!existe) {
            const NodoJson* n = raiz.Miembro("accumulators")->Miembro(a.nombre);
            if (n->Miembro("reset")) n = n->Miembro("reset");
            l.Fallo(*n, "/accumulators" + Paso(a.nombre) + "/reset", "no group named \"" + a.grupo + "\" in /groups");
        }
    }
}

}  // namespace

// Reads a definition from text; fichero names it in errors and carpeta anchors relative source
// paths. A JSON syntax fault becomes ErrorDefinicion with the reader's line and column and an
// empty path.
Definicion LeerDefinicionTexto(std::string_view texto, const std::string& fichero, const std::string& carpeta) {
    NodoJson raiz;
    ErrorSintaxisJson es;
    if (!LeerDocumentoJson(texto, raiz, es)) throw ErrorDefinicion(fichero, es.linea, es.columna, "", es.mensaje);
    Lectura l(fichero);
    l.Objeto(raiz, "", {"$schema", "title", "parameters", "sources", "master", "detail", "variables", "accumulators",
                        "dataVarChanges", "mode", "detectCircular", "page", "groups", "bands"});
    // Order matters here: sources come before master and detail, whose queries look sources up in
    // d, and accumulators come before groups, so their group names are checked at the end.
    Definicion d;
    d.fichero = fichero;
    d.carpeta = carpeta;
    d.titulo = l.Texto(raiz, "title", "");
    // Read only to check the member; the value is not kept.
    l.Texto(raiz, "$schema", "");
    if (const NodoJson* p = raiz.Miembro("parameters")) {
        if (!p->EsObjeto()) l.Fallo(*p, "/parameters", "expected an object of name to parameter");
        for (const auto& [k, v] : p->miembros) d.parametros.push_back(LeerParametro(l, k, v, "/parameters" + Paso(k)));
    }
    const NodoJson* fuentes = raiz.Miembro("sources");
    if (fuentes) {
        if (!fuentes->EsObjeto()) l.Fallo(*fuentes, "/sources", "expected an object of name to source");
        for (const auto& [k, v] : fuentes->miembros)
            d.fuentes.emplace_back(k, LeerFuente(l, v, "/sources" + Paso(k), carpeta));
    }
    if (const NodoJson* m = raiz.Miembro("master")) d.maestro = LeerConsulta(l, *m, "/master", d);
    if (const NodoJson* q = raiz.Miembro("detail")) d.detalle = LeerConsulta(l, *q, "/detail", d);
    // Master and detail must use different aliases, and the fault points at the detail's alias
    // member.
    if (d.maestro && d.detalle && d.maestro->alias == d.detalle->alias)
        l.Fallo(*raiz.Miembro("detail")->Miembro("alias"), "/detail/alias", "the master and the detail need different aliases");
    if (const NodoJson* v = raiz.Miembro("variables")) {
        if (!v->EsObjeto()) l.Fallo(*v, "/variables", "expected an object of name to formula");
        for (const auto& [k, f] : v->miembros) {
            if (!f.EsTexto()) l.Fallo(f, "/variables" + Paso(k), "expected a formula");
            d.variables.emplace_back(k, f.texto);
        }
    }
    if (const NodoJson* a = raiz.Miembro("accumulators")) LeerAcumuladores(l, *a, d);
    if (const NodoJson* c = raiz.Miembro("dataVarChanges")) LeerCambios(l, *c, d);
    d.modo = l.Texto(raiz, "mode", "", "real");
    if (d.modo != "real" && d.modo != "disenador") l.Fallo(*raiz.Miembro("mode"), "/mode", "expected real or disenador");
    d.detectarCircularidad = l.Logico(raiz, "detectCircular", "", false);
    if (const NodoJson* p = raiz.Miembro("page")) lectura::LeerPagina(l, *p, d);
    if (const NodoJson* g = raiz.Miembro("groups")) {
        if (!g->EsLista()) l.Fallo(*g, "/groups", "expected a list of groups");
        for (std::size_t i = 0; i < g->elementos.size(); ++i) {
            const std::string ruta = "/groups/" + std::to_string(i);
            const NodoJson& n = l.Objeto(g->elementos[i], ruta, {"name", "key", "repeatHeader", "header", "footer"});
            Grupo gr;
            gr.nombre = l.Texto(n, "name", ruta, {}, true);
            // Group names must be unique, and the second of two equal names is the one reported.
            for (const auto& otro : d.grupos)
                if (otro.nombre == gr.nombre) l.Fallo(*n.Miembro("name"), ruta + "/name", "two groups named \"" + gr.nombre + "\"");
            gr.clave = l.Formula(n, "key", ruta, true);
            gr.repetirCabecera = l.Logico(n, "repeatHeader", ruta, false);
            // Header and footer are optional; a missing one comes back as an absent band named
            // after the group, such as group zone header.
            gr.cabecera = LeerBanda(l, n.Miembro("header"), ruta + "/header", "group " + gr.nombre + " header");
            gr.pie = LeerBanda(l, n.Miembro("footer"), ruta + "/footer", "group " + gr.nombre + " footer");
            d.grupos.push_back(std::move(gr));
        }
    }
    // Each of the five band slots not written is read as an absent band.
    if (const NodoJson* b = raiz.Miembro("bands")) {
        l.Objeto(*b, "/bands", {"reportHeader", "pageHeader", "detail", "pageFooter", "reportFooter"});
        d.cabeceraInforme = LeerBanda(l, b->Miembro("reportHeader"), "/bands/reportHeader", "reportHeader");
        d.cabeceraPagina = LeerBanda(l, b->Miembro("pageHeader"), "/bands/pageHeader", "pageHeader");
        d.detalleBanda = LeerBanda(l, b->Miembro("detail"), "/bands/detail", "detail");
        d.piePagina = LeerBanda(l, b->Miembro("pageFooter"), "/bands/pageFooter", "pageFooter");
        d.pieInforme = LeerBanda(l, b->Miembro("reportFooter"), "/bands/reportFooter", "reportFooter");
    }
    // Checks that span several parts run only after everything is read; the source check points at
    // the root because /sources may not exist.
    if ((d.maestro || d.detalle) && d.fuentes.empty()) l.Fallo(raiz, "/sources", "a query needs a source");
    if (!d.grupos.empty() && !d.detalle) l.Fallo(*raiz.Miembro("groups"), "/groups", "groups need a detail query");
    ComprobarGruposDeAcumuladores(l, raiz, d);
    return d;
}

// Reads a definition file from disk and parses it with the file's parent folder as carpeta.
Definicion LeerDefinicion(const std::string& fichero) {
    std::error_code ec;
    // The error_code overload keeps a failed status query from throwing.
    if (std::filesystem::is_directory(fichero, ec)) throw ErrorDefinicion(fichero, 1, 1, "", "is a directory");
    std::ifstream f(fichero, std::ios::binary);
    if (!f) throw ErrorDefinicion(fichero, 1, 1, "", "cannot open the file");
    // A definition is a small text; a huge file is a mistake, not a layout.
    constexpr std::size_t kMaximo = 64u << 20;
    std::string texto;
    char buf[65536];
    // Reads in 64 KiB chunks. The last partial read fails the stream, but gcount still holds its
    // bytes, so they are appended before the loop stops. The size check after each append stops on
    // the chunk that passes 64 MiB (67108864 bytes).
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        texto.append(buf, static_cast<std::size_t>(f.gcount()));
        if (texto.size() > kMaximo) throw ErrorDefinicion(fichero, 1, 1, "", "larger than 64 MiB");
    }
    // carpeta is empty for a bare file name, and relative source paths then stay as written.
    const std::string carpeta = std::filesystem::path(fichero).parent_path().string();
    return LeerDefinicionTexto(texto, fichero, carpeta);
}

}  // namespace ovrin::informe
