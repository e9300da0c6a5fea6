// A report run's set-up, its parameters and data, and the documents.
#include "Ejecutor.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <span>

#include "internal/Ejecucion.h"
#include "internal/Pasada.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ErrorOvrin.h"
#include "values/ValorArray.h"

namespace ovrin::informe {

namespace {

// Progress reports from the context reach the run's callback through this.
class AvisoProgreso final : public Invocable {
public:
    // Turns a plain callback into a value the context can call; the call's arguments are ignored
    // and it always answers true.
    explicit AvisoProgreso(std::function<void()> f) : f_(std::move(f)) {}
    Valor Invocar(std::span<const Valor>) override {
        f_();
        return Valor::Logico(true);
    }

private:
    std::function<void()> f_;
};

// Wraps a formula text as {"formula": text}, the shape the options hash uses for user variables
// and accumulators.
Valor Formula(const std::string& texto) {
    auto h = Crear<ValorHash>();
    h->Asignar("formula", Valor::Texto(texto));
    return Valor::Hash(h);
}

// Uppercases ASCII letters and drops spaces, tabs and line ends, so "sum (x)" becomes "SUM(X)" and
// the text searches in Compilar match however a formula is spaced; other bytes pass unchanged.
std::string Mayusculas(std::string_view s) {
    std::string r;
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') r += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return r;
}

}  // namespace

namespace detalle {

// The order is needed: Compilar asks contexto_ to compile plans, and the context is built from the
// connector, evaluator and options made just before it.
Ejecucion::Ejecucion(const Definicion& d, const OpcionesEjecucion& o, Salida& s)
    : def_(d), opc_(o), salida_(s), evaluador_(Crear<TEvaluadorFormulas>()), conector_(Crear<ConectorInforme>()),
      barcode_(Crear<TBarcodeUtil>()) {
    // Parameters first: a bad --param is refused before any data is read.
    for (const auto& [nombre, texto] : opc_.parametros) {
        // Any --param the definition does not declare is refused, with the declared names listed.
        bool conocido = false;
        for (const auto& p : def_.parametros) conocido = conocido || p.nombre == nombre;
        if (!conocido) {
            std::string lista;
            for (const auto& p : def_.parametros) lista += (lista.empty() ? "" : ", ") + p.nombre;
            throw ErrorParametro("unknown parameter \"" + nombre + "\"" +
                                 (lista.empty() ? " (the report declares none)" : " (declared: " + lista + ")"));
        }
    }
    // Each declared parameter takes the last --param of its name. Otherwise a required one is an
    // error, and a text default of a non-text type is read through LeerParametro as a given value
    // would be.
    for (const auto& p : def_.parametros) {
        const std::string* dado = nullptr;
        for (const auto& [nombre, texto] : opc_.parametros)
            if (nombre == p.nombre) dado = &texto;  // the last one given wins
        Valor v;
        if (dado) v = LeerParametro(p.nombre, p.tipo, *dado);
        else if (p.requerido) throw ErrorParametro("parameter " + p.nombre + " is required: give --param " + p.nombre + "=VALUE");
        else if (p.defecto.EsTexto() && p.tipo != "text") v = LeerParametro(p.nombre, p.tipo, std::string(p.defecto.ComoTexto()));
        else v = p.defecto;
        // Parameters go into the connector under their bare names, with no alias in front.
        conector_->Asignar(p.nombre, v);
    }
    PrepararOpciones();
    if (opc_.ficheros) {
        auto biblioteca = Crear<TFuncFormulas>();
        biblioteca->Create();
        biblioteca->SetPoliticaFicheros(*opc_.ficheros);
        evaluador_->SetFuncFormulas(std::move(biblioteca));
    }
    evaluador_->Create();
    contexto_ = Crear<TContextoEjecucion>(conector_, evaluador_, opciones_);
    contexto_->Create();
    Compilar();
}

// Ended in the reverse of the order they were created.
Ejecucion::~Ejecucion() {
    if (contexto_) contexto_->End();
    evaluador_->End();
}

// Builds the options hash the context is made with: user variables, accumulators, the names each
// reset clears, run limits, the project paths and the progress callbacks.
void Ejecucion::PrepararOpciones() {
    opciones_ = Valor::NuevoHash();
    ValorHash& o = opciones_.ComoHash();
    auto vars = Crear<ValorHash>();
    for (const auto& [nombre, formula] : def_.variables) vars->Asignar(nombre, Formula(formula));
    o.Asignar("hUserVars", Valor::Hash(vars));
    auto acum = Crear<ValorHash>();
    auto documento = Crear<ValorArray>(), pagina = Crear<ValorArray>();
    // One reset list per group, at the group's index in def_.grupos; each slot gets an array of
    // its own.
    reinicioGrupo_.assign(def_.grupos.size(), Valor());
    for (auto& r : reinicioGrupo_) r = Valor::NuevoArray();
    for (const auto& a : def_.acumuladores) {
        acum->Asignar(a.nombre, Formula(a.formula));
        switch (a.reinicio) {
            case Reinicio::Documento: documento->Agregar(Valor::Texto(a.nombre)); break;
            case Reinicio::Pagina: pagina->Agregar(Valor::Texto(a.nombre)); break;
            // An accumulator naming a group that does not exist is put in no list, so it is never
            // reset.
            case Reinicio::Grupo:
                for (std::size_t g = 0; g < def_.grupos.size(); ++g)
                    if (def_.grupos[g].nombre == a.grupo) reinicioGrupo_[g].ComoArray().Agregar(Valor::Texto(a.nombre));
                break;
            // In no list, so no reset clears it.
            case Reinicio::Nunca: break;
        }
    }
    reinicioDocumento_ = Valor::Array(documento);
    reinicioPagina_ = Valor::Array(pagina);
    o.Asignar("hAcumVars", Valor::Hash(acum));
    // A copy of its own: the definition may be shared by runs on other
    // threads, and the context is free to look into the list as it likes.
    if (def_.cambiosDataVar.EsArray())
        o.Asignar("aDataVarChangesRuntime", Valor::Array(def_.cambiosDataVar.ComoArray().CopiarProfundo()));
    o.Asignar("modoEjecucion", Valor::Texto(def_.modo));
    o.Asignar("detectarCircularidad", Valor::Logico(def_.detectarCircularidad));
    // Documento sets this false while its counting pass runs and back to true afterwards.
    o.Asignar("lTotalPaginasConocido", Valor::Logico(true));
    // A limit of 0 leaves the option out; larger values are clamped, so UINT64_MAX is written as
    // INT64_MAX.
    auto limite = [&o](std::string_view clave, std::uint64_t n) {
        if (n != 0) o.Asignar(clave, Valor::Entero(static_cast<std::int64_t>(std::min<std::uint64_t>(n, INT64_MAX))));
    };
    limite(kOpcionLimiteTexto, opc_.limiteTexto);
    limite(kOpcionLimiteAncho, opc_.limiteAncho);
    limite(kOpcionLimitePasos, opc_.limitePasos);
    limite(kOpcionPlazoMs, opc_.plazoMs);
    std::error_code ec;
    const auto absoluto = std::filesystem::absolute(def_.fichero, ec);
    // When the absolute path cannot be made, the three project path options are left out.
    if (!ec) {
        o.Asignar("cProjectFilePath", Valor::Texto(absoluto.string()));
        o.Asignar("cProjectPath", Valor::Texto(absoluto.parent_path().string()));
        o.Asignar("cProjectFileName", Valor::Texto(absoluto.filename().string()));
    }
    if (opc_.progreso) {
        o.Asignar("lProgressActive", Valor::Logico(true));
        o.Asignar("bProgressRecord", Valor::Callable(Crear<AvisoProgreso>([this] {
                      // Reports every 1024th record only: the low ten bits of the count are zero
                      // at 1024, 2048, and so on.
                      if ((++progreso_.registros & 1023) == 0) InformarProgreso();
                  })));
        o.Asignar("bProgressPage", Valor::Callable(Crear<AvisoProgreso>([this] {
                      ++progreso_.paginas;
                      InformarProgreso();
                  })));
    }
}

// Keeps pointers to the band and its fields, so the definition must outlive what it compiles.
BandaCompilada Ejecucion::CompilarBanda(const Banda& b) {
    BandaCompilada c;
    c.banda = &b;
    // A blank condition stays nil and the band is always shown.
    if (!EsTextoEnBlanco(b.condicion)) c.condicion = Valor::Texto(b.condicion);
    for (const auto& [nombre, formula] : b.locales) c.locales.emplace_back(Valor::Texto(nombre), Valor::Texto(formula));
    for (const Campo& campo : b.campos) {
        CampoCompilado cc;
        cc.campo = &campo;
        if (!campo.formula.empty()) {
            std::string texto = campo.formula;
            // The mask is quoted with ' unless it holds one, then with ": formula TOTAL and mask
            // 999.99 give Transform(TOTAL, '999.99').
            if (!campo.mascara.empty()) {
                const char q = campo.mascara.find('\'') == std::string::npos ? '\'' : '"';
                texto = "Transform(" + campo.formula + ", " + q + campo.mascara + q + ")";
            }
            cc.formula = Valor::Texto(texto);
            // The plan is compiled once here rather than at every record.
            cc.plan = contexto_->CompilarPlanFormula(cc.formula);
            // The JSON path reported when the formula fails: /formula for a text field, /content
            // for a barcode.
            cc.ruta = campo.ruta + (campo.barcode.empty() ? "/formula" : "/content");
        }
        if (!campo.barcode.empty()) cc.tipoBarras = Valor::Texto(campo.barcode);
        c.campos.push_back(std::move(cc));
    }
    return c;
}

void Ejecucion::Compilar() {
    cabInforme_ = CompilarBanda(def_.cabeceraInforme);
    pieInforme_ = CompilarBanda(def_.pieInforme);
    cabPagina_ = CompilarBanda(def_.cabeceraPagina);
    piePagina_ = CompilarBanda(def_.piePagina);
    detalle_ = CompilarBanda(def_.detalleBanda);
    for (const Grupo& g : def_.grupos) {
        cabGrupo_.push_back(CompilarBanda(g.cabecera));
        pieGrupo_.push_back(CompilarBanda(g.pie));
        claveGrupo_.push_back(Valor::Texto(g.clave));
    }
    // Which run-wide facts the formulas need decides how a document is read.
    std::string todo;
    // Every formula, uppercased, goes into one text that is then searched for function names. A
    // name found anywhere counts, even inside a string literal; that only turns on more work,
    // never less.
    auto anadir = [&](const std::string& f) { todo += Mayusculas(f) + "\n"; };
    auto banda = [&](const Banda& b) {
        anadir(b.condicion);
        for (const auto& l : b.locales) anadir(l.second);
        for (const auto& c : b.campos) anadir(c.formula);
    };
    for (const auto& v : def_.variables) anadir(v.second);
    for (const auto& a : def_.acumuladores) anadir(a.formula);
    for (const auto& g : def_.grupos) {
        anadir(g.clave);
        banda(g.cabecera);
        banda(g.pie);
    }
    for (const Banda* b : {&def_.cabeceraInforme, &def_.pieInforme, &def_.cabeceraPagina, &def_.piePagina, &def_.detalleBanda})
        banda(*b);
    auto usa = [&](std::string_view n) { return todo.find(n) != std::string::npos; };
    // Only the formulas that decide layout, the group keys and band conditions, go into this text.
    std::string maqueta;
    auto condicion = [&](const Banda& b) { maqueta += Mayusculas(b.condicion) + "\n"; };
    for (const auto& g : def_.grupos) {
        maqueta += Mayusculas(g.clave) + "\n";
        condicion(g.cabecera);
        condicion(g.pie);
    }
    for (const Banda* b : {&def_.cabeceraInforme, &def_.pieInforme, &def_.cabeceraPagina, &def_.piePagina, &def_.detalleBanda})
        condicion(*b);
    bool variablesUsanSum = false;
    for (const auto& v : def_.variables) variablesUsanSum = variablesUsanSum || Mayusculas(v.second).find("SUM") != std::string::npos;
    // True when there are accumulators and either a layout formula mentions SUM, or a user
    // variable does and some layout formula is not blank. If every key and condition is empty,
    // maqueta holds only line ends.
    maquetaUsaAcumuladores_ =
        !def_.acumuladores.empty() && (maqueta.find("SUM") != std::string::npos ||
                                       (variablesUsanSum && maqueta.find_first_not_of('\n') != std::string::npos));
    usaTotalPaginas_ = usa("PAGES(") || usa("LASTPAGE(") || usa("PAGESBY(") || usa("LASTPAGEBY(");
    usaPaginasPorClave_ = usa("PAGEBY(") || usa("PAGESBY(");
    // LASTPAGE( is included because it needs the record count as well as the page total.
    usaTotalRegistros_ = usa("RECCOUNT(") || usa("ISLASTRECORD(") || usa("LASTPAGE(");
    usaSum_ = usa("SUM(");
    // The header and footer must leave at least one line: 66 lines with a 3-line header and a
    // 63-line footer fails. The error is stored on the context, and Ejecutar stops on it before
    // opening any source.
    if (def_.lineasPagina <= (cabPagina_.banda->presente ? cabPagina_.banda->alto : 0) +
                                  (piePagina_.banda->presente ? piePagina_.banda->alto : 0)) {
        contexto_->SetErrorCriticoComposicion(Valor::Texto("the page header and footer leave no line of the " +
                                                           std::to_string(def_.lineasPagina) + "-line page free"));
    }
}

std::vector<Valor> Ejecucion::ParametrosConsulta(const ConsultaDef& q) {
    std::vector<Valor> valores;
    for (std::size_t i = 0; i < q.parametros.size(); ++i) {
        // Evaluated with the connector's current values, so a detail query's parameters see the
        // current master row.
        const Valor v = contexto_->EvaluarFormula(Valor::Texto(q.parametros[i]));
        // Failure is read from the evaluator's last error, not from the value returned.
        if (!evaluador_->cLastError.empty())
            throw ErrorOvrin("REPORT", 2001,
                             q.ruta + "/params/" + std::to_string(i) + ": the parameter formula \"" + q.parametros[i] +
                                 "\" failed: " + evaluador_->cLastError,
                             "query parameters");
        valores.push_back(v);
    }
    return valores;
}

std::unique_ptr<datos::Cursor> Ejecucion::Abrir(const ConsultaDef& q, const char* nombre) {
    datos::Consulta c;
    c.nombre = nombre;
    c.sql = q.sql;
    c.filtro = q.filtro;
    c.parametros = ParametrosConsulta(q);
    // at throws when the source was not opened, so AbrirFuentes must run first.
    return fuentes_.at(q.fuente)->Abrir(c);
}

std::unique_ptr<datos::Cursor> Ejecucion::AbrirDetalle() {
    const ConsultaDef& q = *def_.detalle;
    auto cursor = Abrir(q, "detail");
    // The keys are taken from the first detail cursor opened and reused for every later document.
    if (clavesDetalle_.empty()) {
        for (const auto& col : cursor->Columnas()) clavesDetalle_.push_back(Valor::Texto(q.alias + "." + col));
    }
    return cursor;
}

void Ejecucion::Documento() {
    ++documento_;
    ++progreso_.documentos;
    contexto_->SetConectorDatos(conector_);
    contexto_->ResetEstadoEjecucion();
    contexto_->ResetAcumuladoresSeleccionados(reinicioDocumento_);
    ValorHash& opciones = opciones_.ComoHash();

    // Read the document's records ahead, as many as memory is allowed to
    // hold; a longer document is read from its source again for the second
    // pass.
    std::vector<Valor> memoria;
    std::unique_ptr<datos::Cursor> cursor;
    bool enMemoria = true;
    if (def_.detalle) {
        cursor = AbrirDetalle();
        std::vector<Valor> fila;
        // Reading stops once the count exceeds the limit: with a limit of 1000, the 1001st record
        // is kept, enMemoria turns false, and the cursor stays open after it.
        while (cursor->Siguiente(fila)) {
            memoria.push_back(FilasCursor::Registro(fila, clavesDetalle_));
            if (memoria.size() > opc_.registrosEnMemoria) {
                enMemoria = false;
                break;
            }
        }
        // Everything fit, so the source is closed now.
        if (enMemoria) cursor.reset();
    }
    // Called once for each pass. The open cursor can serve only the first reader; a later one
    // reopens the query, which evaluates its parameters again.
    auto filas = [&]() -> std::unique_ptr<FilasDetalle> {
        if (!def_.detalle) return std::make_unique<SinFilas>();
        if (enMemoria) return std::make_unique<FilasMemoria>(memoria);
        // The first reader takes what was read ahead and the open cursor.
        if (cursor) return std::make_unique<FilasCursor>(std::move(memoria), std::move(cursor), clavesDetalle_);
        return std::make_unique<FilasCursor>(std::vector<Valor>{}, AbrirDetalle(), clavesDetalle_);
    };
    // -1 while the record count is unknown; a counting pass fills it in.
    std::int64_t total = enMemoria ? static_cast<std::int64_t>(memoria.size()) : -1;
    // Records are handed to SUM only when the whole document is in memory.
    if (usaSum_ && enMemoria) {
        auto registros = Crear<ValorArray>();
        for (const Valor& r : memoria) registros->Agregar(r);
        opciones.Asignar("aRegistrosDetalleRuntime", Valor::Array(registros));
    }

    std::int64_t paginas = 0;
    // Two passes are made when the formulas need the page total or pages per key, or when they
    // need the record count and the document was too long to hold.
    const bool dosPasadas = usaTotalPaginas_ || usaPaginasPorClave_ || (!enMemoria && usaTotalRegistros_);
    if (dosPasadas) {
        // The counting pass must leave the accumulators as it found them.
        const Valor vivos = contexto_->GetAcumuladores();
        // The accumulators are put back into the hash GetAcumuladores returned, not into a new
        // one.
        const Ref<ValorHash> antes = vivos.ComoHash().Copiar();
        opciones.Asignar("lTotalPaginasConocido", Valor::Logico(false));
        auto origen = filas();
        // The false argument makes this the counting pass, which prints nothing.
        Pasada cuenta(*this, false, *origen, total, 0);
        cuenta.Ejecutar();
        paginas = cuenta.Paginas();
        total = cuenta.Registros();
        vivos.ComoHash().Vaciar();
        for (const auto& [k, v] : antes->Entradas()) vivos.ComoHash().Asignar(k, v);
        opciones.Asignar("lTotalPaginasConocido", Valor::Logico(true));
        if (usaPaginasPorClave_) opciones.Asignar("hPaginacionPorClaveRuntime", cuenta.PaginasPorClave());
        // The print pass starts from the same state the counting pass did.
        contexto_->ResetEstadoEjecucion();
        contexto_->SetConectorDatos(conector_);
        contexto_->ResetAcumuladoresSeleccionados(reinicioDocumento_);
    }
    auto origen = filas();
    Pasada impresion(*this, true, *origen, total, paginas);
    salida_.InicioDocumento(documento_);
    impresion.Ejecutar();
    salida_.FinDocumento();
    resumen_.paginas += impresion.Paginas();
    resumen_.registros += impresion.Registros();
    // Checked only when pages were counted; the warning is moved into the summary at once.
    if (paginas > 0 && impresion.Paginas() != paginas) {
        contexto_->AddAviso(Valor::Texto("document " + std::to_string(documento_) + ": counted " +
                                         std::to_string(paginas) + " pages but printed " +
                                         std::to_string(impresion.Paginas()) +
                                         " (a condition depends on the page total)"));
        Drenar(true);
    }
    // Per-document options are removed so that the next document does not see them.
    opciones.Borrar("aRegistrosDetalleRuntime");
    opciones.Borrar("hPaginacionPorClaveRuntime");
    contexto_->ClearContinuacionTabla(Valor::Texto("detail"));
}

void Ejecucion::RegistrarFallo(const std::string& ruta, const Banda& b, const std::string& campo,
                               const std::string& formula, const std::string& mensaje) {
    // One entry per JSON path: the first failure keeps its band, formula and message, and later
    // ones only raise its count.
    auto [it, nuevo] = indiceFallos_.try_emplace(ruta, resumen_.fallos.size());
    if (nuevo) resumen_.fallos.push_back(FalloFormula{ruta, b.nombre, campo, formula, mensaje, 0});
    ++resumen_.fallos[it->second].veces;
}

void Ejecucion::Drenar(bool contar) {
    // The run keeps its own summary of failures; the context's lists would
    // otherwise grow with every record.
    // Failed formulas are already in the summary by place; other warnings
    // are listed once each.
    Valor avisos = contexto_->GetAvisos();
    auto& a = avisos.ComoArray().Elementos();
    if (!a.empty()) {
        for (const Valor& aviso : a) {
            std::string texto = ValorAString(aviso);
            // With contar false every warning is dropped. Otherwise formula errors, which are
            // already summarised by place, and the critical error text are skipped, and the rest
            // are kept once each.
            if (!contar || texto.rfind("Error de formula: ", 0) == 0 || texto == contexto_->GetErrorCriticoComposicion())
                continue;
            if (std::find(resumen_.avisos.begin(), resumen_.avisos.end(), texto) == resumen_.avisos.end())
                resumen_.avisos.push_back(std::move(texto));
        }
        a.clear();
    }
    // Reads the file policy refused, once each.
    if (evaluador_->oFuncFormulas) {
        // Refused file reads are recorded even when contar is false.
        Valor negados = evaluador_->oFuncFormulas->GetAvisos();
        auto& n = negados.ComoArray().Elementos();
        for (const Valor& aviso : n) {
            std::string texto = ValorAString(aviso);
            if (std::find(resumen_.avisos.begin(), resumen_.avisos.end(), texto) == resumen_.avisos.end())
                resumen_.avisos.push_back(std::move(texto));
        }
        n.clear();
    }
    Valor descartados = contexto_->GetDescartados();
    auto& d = descartados.ComoArray().Elementos();
    if (!d.empty()) {
        // Discarded items are counted only when contar is true; the list is emptied either way.
        if (contar) resumen_.descartados += static_cast<std::int64_t>(d.size());
        d.clear();
    }
}

// Answers why the documents cannot be shared out among workers, or "" when they can. The first
// accumulator reset by group or never reset decides.
std::string Ejecucion::MotivoSinReparto() const {
    bool porPagina = false;
    for (const auto& a : def_.acumuladores) {
        switch (a.reinicio) {
            case Reinicio::Documento: break;
            case Reinicio::Pagina: porPagina = true; break;
            case Reinicio::Nunca:
                return "accumulator " + a.nombre + " is never reset, so it carries from one document to the next";
            case Reinicio::Grupo:
                // Until the document's first record resets it, it holds what
                // the previous document left (a report header, an empty
                // document).
                return "accumulator " + a.nombre + " is reset by group " + a.grupo +
                       ", so it carries from one document until the next one's first group starts";
        }
    }
    // The detail query's parameters are read before the first page resets
    // the page accumulators.
    if (porPagina && def_.detalle) {
        for (const auto& p : def_.detalle->parametros) {
            // A parameter counts as reading an accumulator when its uppercased text holds SUM or
            // the uppercased name of any user variable.
            const std::string texto = Mayusculas(p);
            bool lee = texto.find("SUM") != std::string::npos;
            for (const auto& v : def_.variables) lee = lee || texto.find(Mayusculas(v.first)) != std::string::npos;
            if (lee)
                return "the detail query's parameter \"" + p +
                       "\" may read a page accumulator before the document's first page resets it";
        }
    }
    return "";
}

ResumenEjecucion Ejecucion::TomarResumen() {
    // The failure index holds positions in the old list of failures, so it is cleared along with
    // it.
    ResumenEjecucion r = std::move(resumen_);
    resumen_ = ResumenEjecucion{};
    indiceFallos_.clear();
    return r;
}

void Ejecucion::InformarProgreso() {
    if (opc_.progreso) opc_.progreso(progreso_);
}

// Every source in the definition is opened, whether or not a query uses it.
void Ejecucion::AbrirFuentes() {
    for (const auto& [nombre, config] : def_.fuentes) {
        auto& f = fuentes_[nombre];
        f = datos::AbrirFuente(config);
        f->UnaInstantanea();
    }
}

ResumenEjecucion Ejecucion::Ejecutar() {
    // A critical error found while compiling ends the run before any source is opened.
    if (contexto_->HasErrorCriticoComposicion()) {
        resumen_.errorCritico = contexto_->GetErrorCriticoComposicion();
        return resumen_;
    }
    AbrirFuentes();
    try {
        if (def_.maestro) {
            auto cursor = Abrir(*def_.maestro, "master");
            const auto posiciones = conector_->DeclararColumnas(def_.maestro->alias, cursor->Columnas());
            std::vector<Valor> fila;
            // One document for each master row; without a master, a single document.
            while (cursor->Siguiente(fila)) {
                conector_->PonerFila(posiciones, fila);
                Documento();
            }
        } else {
            Documento();
        }
    } catch (const ErrorComposicion& e) {
        contexto_->SetErrorCriticoComposicion(Valor::Texto(e.mensaje));
        resumen_.errorCritico = contexto_->GetErrorCriticoComposicion();
    }
    // Counts the documents started, including one cut short by an error.
    resumen_.documentos = documento_;
    Drenar(true);
    salida_.Fin();
    return resumen_;
}

}  // namespace detalle

ResumenEjecucion EjecutarInforme(const Definicion& definicion, const OpcionesEjecucion& opciones, Salida& salida) {
    detalle::Ejecucion e(definicion, opciones, salida);
    // One worker is used when no more were asked for or when there is no master to divide.
    if (opciones.trabajadores <= 1 || !definicion.maestro) return e.Ejecutar();
    const std::string motivo = e.MotivoSinReparto();
    if (motivo.empty()) return detalle::EjecutarRepartido(e, opciones.trabajadores);
    // Falls back to a single worker and gives the reason in the summary's note.
    ResumenEjecucion r = e.Ejecutar();
    r.nota = "the documents ran on one worker: " + motivo;
    return r;
}

}  // namespace ovrin::informe
