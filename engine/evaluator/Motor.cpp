// Engine functions and the execution state.
#include <string>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Operaciones.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"

namespace ovrin {

namespace {

// The names answered from the run's state, in the order they are searched.
constexpr std::string_view kFuncionesMotor[] = {
    "PAGE",     "PAGES", "TOTALPAGES", "LASTPAGE", "PAGEBY",       "TOTALPAGESBY",  "LASTPAGEBY",   "ASKSTRING",
    "PROJECTPATH", "SUM", "PREVIOUS",  "NEXT",     "RECNO",        "RECCOUNT",      "GROUPCHANGED", "ISFIRSTRECORD",
    "ISLASTRECORD",
};

}  // namespace

Valor TEvaluadorFormulas::EstadoEjecucionPorDefecto() {
    Valor r = Valor::NuevoHash();
    ValorHash& h = r.ComoHash();
    h.Asignar("nPaginaActual", Valor::Entero(1));
    h.Asignar("nTotalPaginas", Valor::Entero(1));
    h.Asignar("lTotalPaginasConocido", Valor::Logico(true));
    h.Asignar("lLastPageDisponible", Valor::Logico(true));
    h.Asignar("nIndiceRegistro", Valor::Entero(-1));
    h.Asignar("nTotalRegistros", Valor::Entero(0));
    h.Asignar("hRegistroAnterior", Valor::NuevoHash());
    h.Asignar("hRegistroSiguiente", Valor::NuevoHash());
    h.Asignar("hPaginacionPorClave", Valor::NuevoHash());
    return r;
}

void TEvaluadorFormulas::SetEstadoEjecucion(const Valor& estado) {
    hEstadoEjecucion = ovrin::HashMerge(EstadoEjecucionPorDefecto(), estado.EsHash() ? estado : Valor()).RefHash();
    ClearResolvedVariableCache();
}

bool TEvaluadorFormulas::EsMotor(std::string_view nombre) const {
    char buffer[32];
    std::string largo;
    std::string_view clave = escaner::Normalizar(nombre, buffer, sizeof buffer, largo);
    for (std::string_view f : kFuncionesMotor) {
        if (ovrin::StartsWith(f, clave)) return true;
    }
    return false;
}

bool TEvaluadorFormulas::EsFuncionInternaMotor(const Valor& nombre) {
    std::string almacen;
    return EsMotor(ValorAStringVista(nombre, almacen));
}

Valor TEvaluadorFormulas::ResolverFuncionInternaMotor(const Valor& nombre, const Valor& argumentos,
                                                      const Valor& variables) {
    std::string almacen;
    return MotorVista(ValorAStringVista(nombre, almacen), argumentos.EsArray() ? &argumentos.ComoArray() : nullptr,
                      variables.EsHash() ? variables : vacio_);
}

Valor TEvaluadorFormulas::MotorVista(std::string_view nombre, const ValorArray*, const Valor&) {
    std::string m("[Funcion no implementada: ");
    m.append(nombre).append("]");
    return ErrorTexto(std::move(m));
}

Valor TEvaluadorFormulas::AskString(const Valor&, const Valor&) { return Valor::Texto(""); }
Valor TEvaluadorFormulas::ProjectPath(const Valor&, const Valor&) { return Valor::Texto(""); }
Valor TEvaluadorFormulas::Sum(const Valor&, const Valor&) { return Valor::Entero(0); }
Valor TEvaluadorFormulas::PageBy(const Valor&, const Valor&) { return Valor::Entero(1); }
Valor TEvaluadorFormulas::TotalPagesBy(const Valor&, const Valor&) { return Valor::Entero(1); }
Valor TEvaluadorFormulas::ResolverClavePaginacion(const Valor&, const Valor&) { return Valor::Texto(""); }
Valor TEvaluadorFormulas::PaginasPorClave(const Valor&) { return Valor::NuevoArray(); }
Valor TEvaluadorFormulas::EvaluarExpresionRegistroRelativo(const Valor&, const Valor&, const Valor&) { return Valor(); }
Valor TEvaluadorFormulas::GroupChanged(const Valor&, const Valor&, const Valor&) { return Valor::Logico(true); }

// --- IF, IIF, COND ---------------------------------------------------------------------

Valor TEvaluadorFormulas::ResolverIf(const Valor& formula, const Valor& argumentos, const Valor& variables) {
    return ResolverIIf(formula, argumentos, variables);
}

Valor TEvaluadorFormulas::ResolverIIf(const Valor& formula, const Valor& argumentos, const Valor& variables) {
    std::string almacen;
    return IIfVista(ValorAStringVista(formula, almacen), argumentos.EsArray() ? &argumentos.ComoArray() : nullptr,
                    variables.EsHash() ? variables : vacio_);
}

Valor TEvaluadorFormulas::IIfVista(std::string_view formula, const ValorArray* argumentos, const Valor& variables) {
    auto invalida = [&] {
        std::string m("[Formula IIf no valida: ");
        m.append(formula).append("]");
        return ErrorTexto(std::move(m));
    };
    if (!argumentos || argumentos->Tamano() != 3) return invalida();
    std::string almacen;
    auto texto = [&](std::size_t i) -> std::string_view {
        return ValorAStringVista(argumentos->Elementos()[i], almacen);
    };
    const Motivo m = CondicionVista(texto(0), variables);
    if (m == Motivo::NoValida) return invalida();
    return EvaluarVista(texto(m == Motivo::Cumple ? 1 : 2), variables);
}

}  // namespace ovrin
