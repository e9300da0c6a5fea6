// The layout of one document: bands placed on pages of a fixed number of
// lines, group headers and footers where the group key changes, the page
// footer on the last lines of each page.
#include "internal/Pasada.h"

#include "values/Ayudantes.h"
#include "values/ValorArray.h"

namespace ovrin::informe::detalle {

namespace {

// Key under which this pass records a detail table's continuation across a page break; the value
// is built once and shared.
const Valor& ClaveContinuacion() {
    static const Valor clave = Valor::Texto("detail");
    return clave;
}

// True only for a non-null logical value holding true.
bool EsVerdadero(const Valor* v) { return v && v->EsLogico() && v->ComoLogico(); }

}  // namespace

Pasada::Pasada(Ejecucion& e, bool imprimir, FilasDetalle& filas, std::int64_t total, std::int64_t totalPaginas)
    : e_(e), c_(*e.contexto_), imprimir_(imprimir), filas_(filas), total_(total), totalPaginas_(totalPaginas),
      progreso_(static_cast<bool>(e.opc_.progreso)) {
    const int pie = e_.piePagina_.banda->presente ? e_.piePagina_.banda->alto : 0;
    limite_ = e_.def_.lineasPagina - pie;
    claves_.assign(e_.def_.grupos.size(), Valor());
    abiertos_.assign(e_.def_.grupos.size(), false);
    paginasPorClave_ = Valor::NuevoHash();
    impresa_.documento = e_.documento_;
}

// Pushes the record with its index, a total, and its neighbours, passing a neighbour only when it
// is a hash.
void Pasada::Empujar(const Valor& registro, std::int64_t indice, const Valor& anterior, const Valor& siguiente) {
    // Until the count is known, the total is as far as the look-ahead sees,
    // so IsLastRecord() holds exactly on the last record.
    const std::int64_t total = total_ >= 0 ? total_ : indice + (siguiente.EsHash() ? 2 : 1);
    c_.PushRegistroDetalle(registro, Valor::Entero(indice), Valor::Entero(total), anterior.EsHash() ? anterior : Valor(),
                           siguiente.EsHash() ? siguiente : Valor());
    indice_ = indice;
}

// Collects, on the non-printing pass only and only when the layout uses them, the pages on which
// each key of group g appears, keyed by the key's text.
void Pasada::AnotarPagina(std::size_t g) {
    if (imprimir_ || !e_.usaPaginasPorClave_) return;
    const std::string clave = ValorAString(claves_[g]);
    ValorHash& mapa = paginasPorClave_.ComoHash();
    Valor* entrada = mapa.Buscar(clave);
    if (!entrada) {
        auto registro = Crear<ValorHash>();
        registro->Asignar("aPaginas", Valor::NuevoArray());
        entrada = &mapa.Asignar(clave, Valor::Hash(registro));
    }
    auto& paginas = entrada->ComoHash().Buscar("aPaginas")->ComoArray().Elementos();
    // A page is appended only when it differs from the last one stored, so pages 3, 3, 4 are kept
    // as [3, 4].
    if (paginas.empty() || paginas.back().ComoEntero() != pagina_) paginas.push_back(Valor::Entero(pagina_));
}

// A present band with no condition is always visible; otherwise the condition's result decides,
// and an evaluation error is logged without changing that result.
bool Pasada::Visible(const BandaCompilada& b) {
    if (!b.banda->presente) return false;
    if (b.condicion.EsNil()) return true;
    const Valor r = c_.EvaluarCondicionConEstado(b.condicion);
    const ValorHash& h = r.ComoHash();
    if (EsVerdadero(h.Buscar("lError")))
        e_.RegistrarFallo(b.banda->ruta + "/visible", *b.banda, "", b.banda->condicion,
                          ValorAString(*h.Buscar("cError")));
    if (EsVerdadero(h.Buscar("lVisible"))) return true;
    // A hidden band's reason is handed to the context as a discarded object.
    c_.DescartarObjeto(Valor(), *h.Buscar("cMotivo"));
    return false;
}

// Starts a page: page state and page-reset accumulators first, then the page header, then, after a
// break inside a detail table, the headers of open groups marked to repeat.
void Pasada::IniciarPagina() {
    c_.SetEstadoPagina(Valor::Entero(pagina_), Valor::Entero(TotalParaPagina()));
    c_.ResetAcumuladoresSeleccionados(e_.reinicioPagina_);
    linea_ = 0;
    if (imprimir_) e_.salida_.InicioPagina(e_.documento_, pagina_, TotalParaPagina());
    if (Visible(e_.cabPagina_)) {
        if (imprimir_) Imprimir(e_.cabPagina_);
        linea_ += e_.cabPagina_.banda->alto;
    }
    // A table that broke across pages carries its open groups' headers over.
    if (!c_.GetContinuacionTabla(ClaveContinuacion()).ComoHash().Vacio()) {
        // Setting this before the repeated headers lets the first of them be placed without
        // Colocar breaking the page again.
        lineasCabecera_ = linea_;
        for (std::size_t g = 0; g < abiertos_.size(); ++g) {
            if (!abiertos_[g]) continue;
            AnotarPagina(g);
            if (e_.def_.grupos[g].repetirCabecera) Emitir(e_.cabGrupo_[g]);
        }
        c_.ClearContinuacionTabla(ClaveContinuacion());
    }
    // Lines up to here hold only headers; Colocar never breaks a page that holds nothing else.
    lineasCabecera_ = linea_;
}

void Pasada::TerminarPagina() {
    const BandaCompilada& pie = e_.piePagina_;
    if (Visible(pie)) {
        // The footer always sits on the page's last lines, however little of the page was filled.
        linea_ = limite_;
        if (imprimir_) Imprimir(pie);
    }
    if (imprimir_) {
        e_.salida_.FinPagina(e_.def_.lineasPagina);
        if (progreso_) c_.InformarPaginaGenerada(Valor::Entero(pagina_));
    }
}

void Pasada::SaltoPagina() {
    // Recording the current record as a continuation makes the next IniciarPagina repeat the open
    // group headers; with indice_ below zero, as during the report footer, nothing is recorded.
    if (indice_ >= 0) c_.SetContinuacionTabla(ClaveContinuacion(), Valor::Entero(indice_), Valor::Entero(0));
    TerminarPagina();
    ++pagina_;
    IniciarPagina();
}

void Pasada::Colocar(const BandaCompilada& b) {
    const int alto = b.banda->alto;
    if (linea_ + alto <= limite_) return;
    if (linea_ > lineasCabecera_) SaltoPagina();
    if (linea_ + alto > limite_) {
        throw ErrorComposicion{"band " + b.banda->nombre + " (" + b.banda->ruta + ", " + std::to_string(alto) +
                               " lines) does not fit on a " + std::to_string(e_.def_.lineasPagina) +
                               "-line page with its headers and footer"};
    }
}

// Evaluates the band's locals, then its fields, and passes the filled impresa_ to the output;
// impresa_ is reused, so every field is reset here.
void Pasada::Imprimir(const BandaCompilada& b) {
    TEvaluadorFormulas& ev = *e_.evaluador_;
    const bool conLocales = !b.locales.empty();
    if (conLocales) {
        // Locals are evaluated in order into one frame, which is pushed only after all of them are
        // evaluated and popped once the fields are done.
        auto marco = Crear<ValorHash>();
        for (std::size_t i = 0; i < b.locales.size(); ++i) {
            const Valor v = c_.EvaluarFormula(b.locales[i].second);
            if (!ev.cLastError.empty())
                e_.RegistrarFallo(b.banda->ruta + "/locals/" + std::string(b.locales[i].first.ComoTexto()), *b.banda, "",
                                  b.banda->locales[i].second, ev.cLastError);
            marco->Asignar(b.locales[i].first, v);
        }
        c_.PushVariablesLocales(Valor::Hash(marco));
    }
    impresa_.banda = b.banda;
    impresa_.pagina = pagina_;
    impresa_.totalPaginas = TotalParaPagina();
    impresa_.registro = indice_;
    impresa_.linea = linea_;
    impresa_.campos.resize(b.campos.size());
    const bool texto = e_.salida_.NecesitaTexto();
    const bool simbolos = e_.salida_.NecesitaSimbolos();
    for (std::size_t i = 0; i < b.campos.size(); ++i) {
        const CampoCompilado& cc = b.campos[i];
        CampoImpreso& ci = impresa_.campos[i];
        ci.campo = cc.campo;
        ci.error = false;
        ci.barcode = Valor();
        if (cc.formula.EsNil()) {
            ci.valor = Valor();
            ci.texto = cc.campo->texto;
            continue;
        }
        ci.valor = c_.EvaluarPlanFormula(cc.plan, cc.formula);
        ci.error = !ev.cLastError.empty();
        // Text is formed only when the output wants text, the field failed, or a barcode needs it.
        if (texto || ci.error || !cc.campo->barcode.empty()) ci.texto = ValorAString(ci.valor);
        if (!ci.error && !cc.campo->barcode.empty()) {
            std::string fallo;
            // When the output draws symbols the barcode is built and its "error" member read;
            // otherwise the value is only checked.
            if (simbolos) {
                ci.barcode = e_.barcode_->Crear(ci.valor, cc.tipoBarras);
                const Valor* f = ci.barcode.EsHash() ? ci.barcode.ComoHash().Buscar("error") : nullptr;
                if (f) fallo = ValorAString(*f);
            } else {
                fallo = e_.barcode_->Comprobar(ci.valor, cc.tipoBarras);
            }
            if (!fallo.empty()) {
                ci.error = true;
                ci.texto.assign(1, '[');
                ci.texto += fallo;
                ci.texto += ']';
            } else {
                // A barcode field of type "qr" with text "42" becomes "[qr 42]"; a failure becomes
                // the message in brackets.
                ci.texto = "[" + cc.campo->barcode + " " + ci.texto + "]";
            }
        }
        // The evaluator's own error is logged when there is one, else the bracketed barcode
        // failure.
        if (ci.error)
            e_.RegistrarFallo(cc.ruta, *b.banda, cc.campo->nombre, cc.campo->formula,
                              ev.cLastError.empty() ? ci.texto : ev.cLastError);
    }
    if (conLocales) c_.PopVariablesLocales();
    e_.salida_.Banda(impresa_);
    ++e_.resumen_.bandas;
}

// The line count advances on both passes, so page breaks, and thus page numbers, fall in the same
// places whether printing or not.
void Pasada::Emitir(const BandaCompilada& b) {
    if (!Visible(b)) return;
    Colocar(b);
    if (imprimir_) Imprimir(b);
    linea_ += b.banda->alto;
}

// Walks the records with one record of look-ahead and two of look-back, placing report header,
// group headers and footers, details, and report footer in that order.
void Pasada::Ejecutar() {
    IniciarPagina();
    Emitir(e_.cabInforme_);
    const std::size_t grupos = claves_.size();
    Valor anteriorAnterior, anterior, actual, siguiente;
    bool hay = filas_.Siguiente(actual);
    if (hay && !filas_.Siguiente(siguiente)) siguiente = Valor();
    std::vector<Valor> nuevas(grupos);
    std::int64_t i = 0;
    for (; hay; ++i) {
        if (i > 0) c_.PopRegistroDetalle();
        Empujar(actual, i, anterior, siguiente);
        // The outermost group whose key changed closes every group inside it.
        std::size_t nivel = grupos;
        for (std::size_t g = 0; g < grupos; ++g) {
            nuevas[g] = c_.EvaluarFormula(e_.claveGrupo_[g]);
            if (!e_.evaluador_->cLastError.empty())
                e_.RegistrarFallo("/groups/" + std::to_string(g) + "/key", *e_.cabGrupo_[g].banda, "",
                                  e_.def_.grupos[g].clave, e_.evaluador_->cLastError);
            // On the first record every group counts as changed; with groups country then city, a
            // record with the same country and a new city gives level 1.
            if (nivel == grupos && (i == 0 || !MismoValor(nuevas[g], claves_[g]))) nivel = g;
        }
        if (i > 0 && nivel < grupos) {
            // Footers show the group's last record, before the new one counts.
            c_.PopRegistroDetalle();
            Empujar(anterior, i - 1, anteriorAnterior, actual);
            // Footers close from the innermost group outward, down to the changed level.
            for (std::size_t g = grupos; g-- > nivel;) {
                Emitir(e_.pieGrupo_[g]);
                abiertos_[g] = false;
            }
            // The current record is restored before the new headers are emitted.
            c_.PopRegistroDetalle();
            Empujar(actual, i, anterior, siguiente);
        }
        // Headers open from the changed level inward, each after its group's accumulators are
        // reset.
        for (std::size_t g = nivel; g < grupos; ++g) {
            claves_[g] = nuevas[g];
            c_.ResetAcumuladoresSeleccionados(e_.reinicioGrupo_[g]);
            AnotarPagina(g);
            Emitir(e_.cabGrupo_[g]);
            abiertos_[g] = true;
        }
        const BandaCompilada& det = e_.detalle_;
        const bool visible = Visible(det);
        // Placing before accumulating means a page break here ends the old page before this record
        // is added.
        if (visible) Colocar(det);
        // The printing pass accumulates when any accumulator is defined; the other pass only when
        // the layout uses them.
        if (imprimir_ ? !e_.def_.acumuladores.empty() : e_.maquetaUsaAcumuladores_) c_.AcumularDetalle();
        if (visible) {
            if (imprimir_) Imprimir(det);
            linea_ += det.banda->alto;
        }
        c_.MarcarRegistroDetalleConsumido(Valor::Entero(i));
        if (progreso_) c_.InformarRegistroExaminado(Valor::Entero(i));
        e_.Drenar(imprimir_);
        // The window shifts one record; siguiente is cleared first so a failed read leaves it nil,
        // which ends the loop one step later.
        anteriorAnterior = std::move(anterior);
        anterior = std::move(actual);
        actual = std::move(siguiente);
        hay = actual.EsHash();
        siguiente = Valor();
        if (hay && !filas_.Siguiente(siguiente)) siguiente = Valor();
    }
    registros_ = i;
    if (i > 0) {
        // After the last record every group is closed, innermost first.
        for (std::size_t g = grupos; g-- > 0;) {
            Emitir(e_.pieGrupo_[g]);
            abiertos_[g] = false;
        }
        c_.PopRegistroDetalle();
    }
    // Clearing the index keeps breaks during the report footer from recording a continuation.
    indice_ = -1;
    Emitir(e_.pieInforme_);
    TerminarPagina();
    e_.Drenar(imprimir_);
}

}  // namespace ovrin::informe::detalle
