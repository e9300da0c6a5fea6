// A run whose documents are laid out by several workers at once. Each worker
// has its own evaluator, function library, context, connector and data
// connections, takes the next master row, lays its document out into a
// recording and hands it back. Whichever worker hands back the next document
// to write writes it, and any that wait behind it, to the run's output, one
// writer at a time and strictly in document order, so the output and the
// summary are those of a run on one thread. (A writer thread of its own would
// be one thread more than the cores the workers are sized for, woken at every
// document.) Documents number their pages from 1 each,
// so a document needs nothing from the one before it once MotivoSinReparto
// has found no value that carries over.
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "internal/Ejecucion.h"
#include "values/ValorArray.h"

namespace ovrin::informe::detalle {

namespace {

// One call a worker made on its output, kept until the writer replays it.
struct Evento {
    enum class Tipo : std::uint8_t { InicioDocumento, InicioPagina, Banda, FinPagina, FinDocumento };
    Tipo tipo = Tipo::Banda;
    std::int64_t documento = 0, pagina = 0, total = 0;
    int lineas = 0;
    BandaImpresa banda;
};

// What a document printed: its bytes, when the output gives workers copies
// that make them (Salida::CopiaEnMemoria), else the calls it made. Once
// written it goes back to the worker that filled it, which writes over it
// next time, reusing its room (and freeing the recorded values on its own
// thread).
struct Impreso {
    std::string bytes;
    std::vector<Evento> eventos;
};

// A finished document: what it printed and its share of the summary; a
// failure stops the run after it, as it would have stopped a run on one
// thread.
struct DocumentoHecho {
    Impreso impreso;
    bool enBytes = false;
    std::size_t usados = 0;  // the first `usados` events are this document's
    std::size_t trabajador = 0;
    ResumenEjecucion resumen;
    std::exception_ptr fallo;
    bool critico = false;  // resumen.errorCritico is set
};

// A band whose field holds a container the worker's context may still change
// (a live record handed back by a formula) keeps a copy of it as it was, as a
// writer called at once would have seen it.
Valor Congelado(const Valor& v) {
    if (v.EsHash()) return Valor::Hash(v.ComoHash().CopiarProfundo());
    if (v.EsArray()) return Valor::Array(v.ComoArray().CopiarProfundo());
    return v;
}

class Grabadora final : public Salida {
public:
    Grabadora(bool texto, bool simbolos) : texto_(texto), simbolos_(simbolos) {}
    void Destino(DocumentoHecho* hecho) { hecho_ = hecho; }

    void InicioDocumento(std::int64_t d) override { Anotar(Evento::Tipo::InicioDocumento).documento = d; }
    void InicioPagina(std::int64_t d, std::int64_t p, std::int64_t t) override {
        Evento& e = Anotar(Evento::Tipo::InicioPagina);
        e.documento = d;
        e.pagina = p;
        e.total = t;
    }
    void Banda(const BandaImpresa& b) override {
        Evento& e = Anotar(Evento::Tipo::Banda);
        e.banda = b;
        for (CampoImpreso& c : e.banda.campos) c.valor = Congelado(c.valor);
    }
    bool NecesitaTexto() const override { return texto_; }
    bool NecesitaSimbolos() const override { return simbolos_; }
    void FinPagina(int lineas) override { Anotar(Evento::Tipo::FinPagina).lineas = lineas; }
    void FinDocumento() override { Anotar(Evento::Tipo::FinDocumento); }

private:
    const bool texto_;
    const bool simbolos_;
    DocumentoHecho* hecho_ = nullptr;

    // Each kind of event sets the fields it uses; a reused one keeps others.
    Evento& Anotar(Evento::Tipo t) {
        std::vector<Evento>& v = hecho_->impreso.eventos;
        if (hecho_->usados == v.size()) v.emplace_back();
        Evento& e = v[hecho_->usados++];
        e.tipo = t;
        return e;
    }
};

void Reproducir(const DocumentoHecho& hecho, Salida& s) {
    if (hecho.enBytes) {
        s.EscribirBytes(hecho.impreso.bytes);
        return;
    }
    for (std::size_t k = 0; k < hecho.usados; ++k) {
        const Evento& e = hecho.impreso.eventos[k];
        switch (e.tipo) {
            case Evento::Tipo::InicioDocumento: s.InicioDocumento(e.documento); break;
            case Evento::Tipo::InicioPagina: s.InicioPagina(e.documento, e.pagina, e.total); break;
            case Evento::Tipo::Banda: s.Banda(e.banda); break;
            case Evento::Tipo::FinPagina: s.FinPagina(e.lineas); break;
            case Evento::Tipo::FinDocumento: s.FinDocumento(); break;
        }
    }
}

// A document's share added to the run's summary: counts summed, failures by
// place (the first message seen stays), warnings once each, in document
// order as a run on one thread would have met them.
void Sumar(ResumenEjecucion& total, std::map<std::string, std::size_t>& indice, ResumenEjecucion&& parte) {
    total.paginas += parte.paginas;
    total.registros += parte.registros;
    total.bandas += parte.bandas;
    total.descartados += parte.descartados;
    for (FalloFormula& f : parte.fallos) {
        auto [it, nuevo] = indice.try_emplace(f.ruta, total.fallos.size());
        if (nuevo) total.fallos.push_back(std::move(f));
        else total.fallos[it->second].veces += f.veces;
    }
    for (std::string& a : parte.avisos)
        if (std::find(total.avisos.begin(), total.avisos.end(), a) == total.avisos.end())
            total.avisos.push_back(std::move(a));
    if (!parte.errorCritico.empty()) total.errorCritico = std::move(parte.errorCritico);
}

}  // namespace

class Reparto {
public:
    Reparto(Ejecucion& principal, int trabajadores)
        : p_(principal), trabajadores_(trabajadores),
          // Finished documents wait for the writer; a bounded window keeps
          // memory flat however many documents the run has.
          ventana_(2 * static_cast<std::int64_t>(trabajadores)), devueltos_(static_cast<std::size_t>(trabajadores)),
          copias_(static_cast<std::size_t>(trabajadores)), progresos_(static_cast<std::size_t>(trabajadores)) {}

    ResumenEjecucion Ejecutar();

private:
    Ejecucion& p_;
    const int trabajadores_;
    const std::int64_t ventana_;

    std::unique_ptr<datos::Cursor> maestro_;  // read by the workers, under m_
    std::vector<std::string> columnas_;

    std::mutex m_;
    std::condition_variable hayHueco_;
    int esperando_ = 0;           // workers waiting for room in the window
    std::int64_t siguiente_ = 1;  // the next document to hand out
    std::int64_t escrito_ = 1;    // the next document to write
    std::int64_t ultimo_ = -1;    // documents in the run, once the master is exhausted
    bool parar_ = false;          // a document failed: hand out no more
    bool escribiendo_ = false;    // a worker is writing finished documents
    bool cerrado_ = false;        // a document ended the run: nothing more is written
    std::map<std::int64_t, DocumentoHecho> hechos_;
    // Written documents' room, back to the worker that filled it.
    std::vector<std::vector<Impreso>> devueltos_;
    // Each worker's copy of the output, when it has them; made before the
    // workers start.
    std::vector<std::unique_ptr<Salida>> copias_;

    // Kept by the writing worker only (one at a time, under escribiendo_).
    ResumenEjecucion resumen_;
    std::map<std::string, std::size_t> indiceFallos_;
    std::exception_ptr fallo_;
    std::int64_t documentos_ = 0;

    std::mutex mProgreso_;
    std::vector<Progreso> progresos_;

    void Trabajador(std::size_t numero);
    // The next master row under the lock, or 0 when there is none (or the
    // run stops); a read that fails becomes document n's failure. Hands the
    // worker room of its own back when a document it filled has been written.
    std::int64_t Tomar(std::vector<Valor>& fila, std::size_t numero, Impreso& espacio);
    // Hands document n back, and writes whatever is next in order unless
    // another worker is writing already.
    void Entregar(std::int64_t n, DocumentoHecho&& hecho);
    void Parar();
    OpcionesEjecucion OpcionesTrabajador(std::size_t numero);
};

OpcionesEjecucion Reparto::OpcionesTrabajador(std::size_t numero) {
    OpcionesEjecucion o = p_.opc_;
    o.trabajadores = 1;
    if (p_.opc_.progreso) {
        // Each worker counts its own; the caller sees the sum, one call at a
        // time.
        o.progreso = [this, numero](const Progreso& suyo) {
            std::lock_guard<std::mutex> cierre(mProgreso_);
            progresos_[numero] = suyo;
            Progreso suma;
            for (const Progreso& x : progresos_) {
                suma.registros += x.registros;
                suma.paginas += x.paginas;
                suma.documentos += x.documentos;
            }
            p_.opc_.progreso(suma);
        };
    }
    return o;
}

std::int64_t Reparto::Tomar(std::vector<Valor>& fila, std::size_t numero, Impreso& espacio) {
    std::unique_lock<std::mutex> cierre(m_);
    ++esperando_;
    hayHueco_.wait(cierre, [&] { return parar_ || ultimo_ >= 0 || siguiente_ - escrito_ < ventana_; });
    --esperando_;
    if (auto& mias = devueltos_[numero]; !mias.empty()) {
        espacio = std::move(mias.back());
        mias.pop_back();
    }
    if (parar_ || ultimo_ >= 0) return 0;
    const std::int64_t n = siguiente_++;
    try {
        if (maestro_->Siguiente(fila)) return n;
        ultimo_ = n - 1;
    } catch (...) {
        // The read's failure is document n's, written after the ones before.
        DocumentoHecho hecho;
        hecho.trabajador = numero;
        hecho.fallo = std::current_exception();
        // No other worker reads the master after its failure.
        parar_ = true;
        hayHueco_.notify_all();
        cierre.unlock();
        Entregar(n, std::move(hecho));
        return 0;
    }
    hayHueco_.notify_all();
    return 0;
}

void Reparto::Parar() {
    std::lock_guard<std::mutex> cierre(m_);
    parar_ = true;
    hayHueco_.notify_all();
}

void Reparto::Entregar(std::int64_t n, DocumentoHecho&& hecho) {
    std::unique_lock<std::mutex> cierre(m_);
    if (hecho.fallo || hecho.critico) {
        // No more documents are handed out; those already out still finish.
        parar_ = true;
        hayHueco_.notify_all();
    }
    hechos_[n] = std::move(hecho);
    if (escribiendo_) return;  // the writer takes this one when it comes to it
    escribiendo_ = true;
    for (;;) {
        auto it = hechos_.find(escrito_);
        if (it == hechos_.end() || cerrado_) break;
        DocumentoHecho siguiente = std::move(it->second);
        hechos_.erase(it);
        // Written outside the lock: the other workers go on meanwhile.
        cierre.unlock();
        try {
            Reproducir(siguiente, p_.salida_);
            Sumar(resumen_, indiceFallos_, std::move(siguiente.resumen));
            documentos_ = escrito_;
            if (siguiente.fallo) fallo_ = siguiente.fallo;
        } catch (...) {
            fallo_ = std::current_exception();
        }
        const bool fin = fallo_ || siguiente.critico;
        cierre.lock();
        ++escrito_;
        devueltos_[siguiente.trabajador].push_back(std::move(siguiente.impreso));
        if (fin) {
            // Later documents are not written: a run on one thread stops here.
            cerrado_ = true;
            parar_ = true;
            hayHueco_.notify_all();
            hechos_.clear();
            break;
        }
        if (esperando_ > 0) hayHueco_.notify_all();
    }
    escribiendo_ = false;
}

void Reparto::Trabajador(std::size_t numero) {
    const OpcionesEjecucion opciones = OpcionesTrabajador(numero);
    Grabadora grabadora(p_.salida_.NecesitaTexto(), p_.salida_.NecesitaSimbolos());
    Salida* const copia = copias_[numero].get();
    std::unique_ptr<Ejecucion> e;
    std::vector<std::size_t> posiciones;
    std::vector<Valor> fila;
    Impreso espacio;
    while (const std::int64_t n = Tomar(fila, numero, espacio)) {
        DocumentoHecho hecho;
        hecho.trabajador = numero;
        hecho.impreso = std::move(espacio);
        hecho.enBytes = copia != nullptr;
        if (!copia) grabadora.Destino(&hecho);
        try {
            if (!e) {
                // Set up on the worker's own thread, with its own connections.
                e = std::make_unique<Ejecucion>(p_.def_, opciones, copia ? *copia : static_cast<Salida&>(grabadora));
                e->AbrirFuentes();
                posiciones = e->conector_->DeclararColumnas(p_.def_.maestro->alias, columnas_);
            }
            e->conector_->PonerFila(posiciones, fila);
            e->documento_ = n - 1;
            try {
                e->Documento();
            } catch (const ErrorComposicion& x) {
                e->contexto_->SetErrorCriticoComposicion(Valor::Texto(x.mensaje));
                e->resumen_.errorCritico = e->contexto_->GetErrorCriticoComposicion();
                e->Drenar(true);
                hecho.critico = true;
            }
            hecho.resumen = e->TomarResumen();
        } catch (...) {
            hecho.fallo = std::current_exception();
        }
        // What a failed document printed before its failure is written too.
        if (copia) copia->TomarBytes(hecho.impreso.bytes);
        grabadora.Destino(nullptr);
        const bool fin = hecho.fallo || hecho.critico;
        Entregar(n, std::move(hecho));
        if (fin) break;
    }
}

ResumenEjecucion Reparto::Ejecutar() {
    if (p_.contexto_->HasErrorCriticoComposicion()) return p_.Ejecutar();
    p_.AbrirFuentes();
    // The master query and its parameters are read once, here, as a run on
    // one thread reads them.
    maestro_ = p_.Abrir(*p_.def_.maestro, "master");
    columnas_ = maestro_->Columnas();
    p_.Drenar(true);

    Sumar(resumen_, indiceFallos_, p_.TomarResumen());
    for (auto& c : copias_) c = p_.salida_.CopiaEnMemoria();
    std::vector<std::thread> hilos;
    hilos.reserve(static_cast<std::size_t>(trabajadores_));
    try {
        for (int i = 0; i < trabajadores_; ++i) hilos.emplace_back(&Reparto::Trabajador, this, static_cast<std::size_t>(i));
    } catch (...) {
        // Threads that did start stop after the document in hand.
        Parar();
        for (auto& h : hilos) h.join();
        throw;
    }
    for (auto& h : hilos) h.join();
    if (fallo_) std::rethrow_exception(fallo_);
    ResumenEjecucion resumen = std::move(resumen_);
    resumen.documentos = documentos_;
    p_.salida_.Fin();
    return resumen;
}

ResumenEjecucion EjecutarRepartido(Ejecucion& principal, int trabajadores) {
    Reparto r(principal, trabajadores);
    return r.Ejecutar();
}

}  // namespace ovrin::informe::detalle
