// Variable assembly: precedence, order, the cache, data-variable changes and
// local frames.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "context/FakeEvaluador.h"
#include "context/TContextoEjecucion.h"

namespace ovrin::prueba {
namespace {

// Keys as text in the hash's entry order, which the assembly tests compare to check where each
// source lands.
std::vector<std::string> Claves(const Valor& registro) {
    std::vector<std::string> claves;
    for (const auto& [k, v] : registro.ComoHash().Entradas()) claves.emplace_back(ValorAString(k));
    return claves;
}

// One data-variable change: from detail index indice on, nombre takes valor.
Valor Cambio(std::int64_t indice, std::string_view nombre, std::string_view valor) {
    return Hash({{"nIndiceDetalle", N(indice)}, {"hVariables", Hash({{nombre, T(valor)}})}});
}

// The fixture of the report examples: base index 10 and three changes.
struct Informe {
    Ref<FakeConector> conector = Crear<FakeConector>();
    Ref<FakeEvaluador> evaluador = Crear<FakeEvaluador>();
    Valor opciones;
    Ref<TContextoEjecucion> ctx;

    Informe() {
        conector->variables =
            Hash({{"CLIENTE", T("Dulces Prunto")}, {"TOTAL", N(100)}, {"OMEMQUERY.tipodoc", T("VALOR OBSOLETO")}});
        // The fake evaluator answers only the formulas registered here; this handler doubles TOTAL
        // from the set it is passed, so DOBLE_TOTAL gives 200 while TOTAL is 100.
        evaluador->manejadores["TOTAL * 2"] = [](FakeEvaluador&, const ValorHash& v) {
            return N(v.Obtener("TOTAL").ComoEntero() * 2);
        };
        // With base index 10 the change at index 0 is already in force, and the two at index 12
        // wait for a record at 12 or later.
        opciones = Hash({
            {"nRegistroBase", N(10)},
            {"aDataVarChangesRuntime", Lista({Cambio(0, "CABECERA.RUPTURA", "A"), Cambio(12, "CABECERA.RUPTURA", "B"),
                                              Cambio(12, "CABECERA.EXTRA", "X")})},
            {"hUserVars", Hash({{"DOBLE_TOTAL", Hash({{"formula", T("TOTAL * 2")}})}})},
        });
        ctx = Crear<TContextoEjecucion>(conector, evaluador, opciones);
        ctx->Create();
    }

    // nil when the assembled set has no such key.
    Valor Var(std::string_view nombre) {
        const Valor* v = ctx->GetVariables().ComoHash().Buscar(nombre);
        return v ? *v : Valor();
    }
};

// Keys land source by source: connector variables in their own order, then data variables, then
// the "VAR." entries holding formula texts, then the local frames, and last the user variables
// evaluated under their plain names.
TEST(ContextoVariables, AssemblyOrderAndUserVariables) {
    Informe f;
    f.ctx->PushVariablesLocales(Hash({{"LOCAL", N(1)}}));
    const Valor v = f.ctx->GetVariables();
    EXPECT_EQ(Claves(v), (std::vector<std::string>{"CLIENTE", "TOTAL", "OMEMQUERY.tipodoc", "CABECERA.RUPTURA",
                                                   "VAR.DOBLE_TOTAL", "LOCAL", "DOBLE_TOTAL"}));
    EXPECT_EQ(f.Var("CABECERA.RUPTURA").ComoTexto(), "A");  // the change of index 0 holds at base 10
    EXPECT_EQ(f.Var("VAR.DOBLE_TOTAL").ComoTexto(), "TOTAL * 2");
    EXPECT_EQ(f.Var("DOBLE_TOTAL").ComoEntero(), 200);
}

TEST(ContextoVariables, PrecedenceLocalsOverPrefixedOverDataVarsOverConnector) {
    Informe f;
    f.conector->variables.ComoHash().Asignar("cabecera.ruptura", T("del conector"));
    f.conector->variables.ComoHash().Asignar("VAR.DOBLE_TOTAL", T("del conector"));
    f.ctx->PushVariablesLocales(Hash({{"cliente", T("abajo")}, {"Z", N(1)}}));
    // The top frame spells CLIENTE with leading blanks. It still replaces both the lower frame's
    // "cliente" and the connector's "CLIENTE", and its own spelling is the one kept.
    f.ctx->PushVariablesLocales(Hash({{"  CLIENTE", T("arriba")}}));
    const Valor v = f.ctx->GetVariables();
    const ValorHash& h = v.ComoHash();
    EXPECT_EQ(h.Obtener("CABECERA.RUPTURA").ComoTexto(), "A");
    EXPECT_FALSE(h.Contiene("cabecera.ruptura"));            // data variables replace in any case
    EXPECT_EQ(h.Obtener("VAR.DOBLE_TOTAL").ComoTexto(), "TOTAL * 2");  // exact key replaced in place
    EXPECT_EQ(h.Posicion("VAR.DOBLE_TOTAL"), 2);
    EXPECT_EQ(h.Obtener("  CLIENTE").ComoTexto(), "arriba");  // top frame wins over blanks and case
    EXPECT_FALSE(h.Contiene("cliente"));
    EXPECT_FALSE(h.Contiene("CLIENTE"));
    // Z appears only in the lower frame, so it survives the merge.
    EXPECT_EQ(h.Obtener("Z").ComoEntero(), 1);
}

// The connector already has DOBLE_TOTAL, so the user variable of that name is not added; the
// evaluation count staying 0 shows its formula is not even run.
TEST(ContextoVariables, EvaluatedUserVariableNeverOverridesAnotherSource) {
    Informe f;
    f.conector->variables.ComoHash().Asignar("DOBLE_TOTAL", T("del conector"));
    f.evaluador->evaluacionesFormula = 0;
    EXPECT_EQ(f.Var("DOBLE_TOTAL").ComoTexto(), "del conector");
    EXPECT_EQ(f.evaluador->evaluacionesFormula, 0);
}

// PRIMERA gives 41, and SEGUNDA, declared after it, sees it and gives 42. A blank formula or a
// definition without "formula" gives empty text under both names; a definition that is not a
// record is left out entirely.
TEST(ContextoVariables, UserVariablesSeeEarlierOnesBlankFormulasGiveEmptyText) {
    Informe f;
    f.evaluador->manejadores["PRIMERA + 1"] = [](FakeEvaluador&, const ValorHash& v) {
        const Valor* p = v.Buscar(std::string_view("PRIMERA"));
        return p ? N(p->ComoEntero() + 1) : T("sin PRIMERA");
    };
    Valor usuario = Hash({{"PRIMERA", Hash({{"formula", T("41")}})},
                              {"SEGUNDA", Hash({{"formula", T("PRIMERA + 1")}})},
                              {"VACIA", Hash({{"formula", T("   ")}})},
                              {"SIN_FORMULA", Hash({})},
                              {"NO_REGISTRO", T("ignorada")}});
    // The options are edited in place; the empty frame pushed next invalidates the cached set, so
    // the new definitions take effect.
    f.opciones.ComoHash().Asignar("hUserVars", usuario);
    f.ctx->PushVariablesLocales(Valor());  // invalidates
    EXPECT_EQ(f.Var("SEGUNDA").ComoEntero(), 42);
    EXPECT_EQ(f.Var("VACIA").ComoTexto(), "");
    EXPECT_EQ(f.Var("SIN_FORMULA").ComoTexto(), "");
    EXPECT_EQ(f.Var("VAR.SIN_FORMULA").ComoTexto(), "");
    EXPECT_TRUE(f.Var("NO_REGISTRO").EsNil());
    EXPECT_TRUE(f.Var("VAR.NO_REGISTRO").EsNil());
}

// Between invalidations GetVariables hands back the same instance, and evaluating formulas does
// not query the connector again. Popping an empty stack is no invalidation; marking a detail
// record consumed is: it clears the evaluator's resolved cache once, and the next assembly queries
// the connector once.
TEST(ContextoVariables, AssembledOnceBetweenInvalidations) {
    Informe f;
    const Valor primero = f.ctx->GetVariables();
    const int llamadas = f.conector->llamadas;
    for (int i = 0; i < 3; ++i) f.ctx->EvaluarFormula(T("TOTAL"));
    EXPECT_TRUE(f.ctx->GetVariables().MismaInstancia(primero));
    EXPECT_EQ(f.conector->llamadas, llamadas);

    f.ctx->PopVariablesLocales();  // empty stack: nothing happens
    EXPECT_TRUE(f.ctx->GetVariables().MismaInstancia(primero));

    const int limpiezas = f.evaluador->limpiezasCacheResuelta;
    f.ctx->MarcarRegistroDetalleConsumido(N(3));
    EXPECT_EQ(f.evaluador->limpiezasCacheResuelta, limpiezas + 1);
    EXPECT_FALSE(f.ctx->GetVariables().MismaInstancia(primero));
    EXPECT_EQ(f.conector->llamadas, llamadas + 1);
}

// A declared accumulator shows as 0 in the variable set while the accumulator table itself stays
// empty.
TEST(ContextoVariables, AccumulatorsShowAsZeroUntilTheyHaveAValue) {
    Informe f;
    f.opciones.ComoHash().Asignar("hAcumVars", Hash({{"TOTAL_LINEAS", Hash({{"formula", T("X")}})}}));
    f.ctx->PushVariablesLocales(Valor());
    EXPECT_EQ(f.Var("SUM.TOTAL_LINEAS").ComoEntero(), 0);
    EXPECT_TRUE(f.ctx->GetAcumuladores().ComoHash().Vacio());
}

// At base 10 only the index-0 change holds. Pushing index 12 applies both index-12 entries and
// leaves the cursor at 3. After the pop, marking record 12 consumed keeps B in force. Pushing 11
// goes backward, so the list is replayed from the start: only the first entry applies, cursor 1.
TEST(ContextoVariables, DataVariablesFollowTheActiveIndexForwardAndBackward) {
    Informe f;
    EXPECT_EQ(f.Var("CABECERA.RUPTURA").ComoTexto(), "A");
    EXPECT_TRUE(f.Var("CABECERA.EXTRA").EsNil());

    f.ctx->PushRegistroDetalle(Hash({}), N(12), N(20), Valor(), Valor());
    EXPECT_EQ(f.Var("CABECERA.RUPTURA").ComoTexto(), "B");
    EXPECT_EQ(f.Var("CABECERA.EXTRA").ComoTexto(), "X");
    EXPECT_EQ(f.ctx->nDataVarChangeCursor, 3);

    f.ctx->PopRegistroDetalle();
    f.ctx->MarcarRegistroDetalleConsumido(N(12));
    EXPECT_EQ(f.Var("CABECERA.RUPTURA").ComoTexto(), "B");  // last consumed record

    f.ctx->PushRegistroDetalle(Hash({}), N(11), N(20), Valor(), Valor());
    EXPECT_EQ(f.Var("CABECERA.RUPTURA").ComoTexto(), "A");  // replayed from the start
    EXPECT_TRUE(f.Var("CABECERA.EXTRA").EsNil());
    EXPECT_EQ(f.ctx->nDataVarChangeCursor, 1);
    EXPECT_EQ(f.ctx->nDataVarActiveIndex, 11);
}

// Moving forward applies just the newly reached entries to the same cache object instead of
// building a new one.
TEST(ContextoVariables, ForwardMovesApplyOnlyNewlyReachedEntries) {
    Informe f;
    f.ctx->GetVariables();
    const Ref<ValorHash> cache = f.ctx->hDataVarRuntimeCache;
    f.ctx->PushRegistroDetalle(Hash({}), N(12), N(20), Valor(), Valor());
    f.ctx->GetVariables();
    // Same record, advanced in place.
    EXPECT_EQ(f.ctx->hDataVarRuntimeCache.get(), cache.get());
}

// Entries out of index order (5 before 2) mark the list unordered, and the entry that is not a
// record is skipped. Each assembly replays the list in list order over every reached index: at 10
// both apply and "dos" comes last; at 3 only "dos" applies; at 1 neither does.
TEST(ContextoVariables, UnorderedListIsReplayedInListOrderOnEveryAssembly) {
    Informe f;
    f.opciones.ComoHash().Asignar("aDataVarChangesRuntime",
                                  Lista({Cambio(5, "R", "cinco"), Cambio(2, "R", "dos"), T("no es registro")}));
    f.ctx->PushVariablesLocales(Valor());
    EXPECT_EQ(f.Var("R").ComoTexto(), "dos");  // later entry wins, whatever its index
    EXPECT_FALSE(f.ctx->lDataVarChangesOrdered.ComoLogico());
    f.ctx->PushRegistroDetalle(Hash({}), N(3), N(20), Valor(), Valor());
    EXPECT_EQ(f.Var("R").ComoTexto(), "dos");
    f.ctx->PushRegistroDetalle(Hash({}), N(1), N(20), Valor(), Valor());
    EXPECT_TRUE(f.Var("R").EsNil());
}

// An index below -1, here -2, is enough to make the list count as unordered.
TEST(ContextoVariables, IndexBelowMinusOneMakesTheListUnordered) {
    Informe f;
    f.opciones.ComoHash().Asignar("aDataVarChangesRuntime", Lista({Cambio(-2, "R", "x")}));
    f.ctx->PushVariablesLocales(Valor());
    f.ctx->GetVariables();
    EXPECT_FALSE(f.ctx->lDataVarChangesOrdered.ComoLogico());
}

// A new list of the same length is taken as the same list: the value already applied from entry 1
// keeps "A" instead of "NUEVA", and the cursor goes on from entry 2, so OTRA and MAS apply at 12.
// A list of another length is new and is replayed from the start, so after the pop RUPTURA reads
// "NUEVA" and OTRA is gone.
TEST(ContextoVariables, SameLengthListKeepsAppliedValuesAndContinuesFromTheCursor) {
    Informe f;
    f.ctx->GetVariables();  // applies entry 1 ("A"), cursor 1
    f.opciones.ComoHash().Asignar("aDataVarChangesRuntime",
                                  Lista({Cambio(0, "CABECERA.RUPTURA", "NUEVA"), Cambio(12, "OTRA", "o"),
                                         Cambio(12, "MAS", "m")}));
    f.ctx->PushRegistroDetalle(Hash({}), N(12), N(20), Valor(), Valor());
    EXPECT_EQ(f.Var("CABECERA.RUPTURA").ComoTexto(), "A");
    EXPECT_EQ(f.Var("OTRA").ComoTexto(), "o");

    // A different length is a new list.
    f.opciones.ComoHash().Asignar("aDataVarChangesRuntime", Lista({Cambio(0, "CABECERA.RUPTURA", "NUEVA")}));
    f.ctx->PopRegistroDetalle();
    EXPECT_EQ(f.Var("CABECERA.RUPTURA").ComoTexto(), "NUEVA");
    EXPECT_TRUE(f.Var("OTRA").EsNil());
}

// A group break that only changes the values of the data variables writes
// them over the kept prefix; a name those variables share with a connector,
// "VAR." or "SUM." entry must still lose or win as in a set assembled anew.
TEST(ContextoVariables, GroupBreaksChangeDataValuesWhateverTheirNames) {
    // With the group's name alone its values are written in place; with
    // names that meet the "VAR." and "SUM." entries the set is made anew.
    for (const bool chocan : {false, true}) {
        // With chocan, each change also names VAR.DOBLE_TOTAL and SUM.T, yet those keep their own
        // values, "TOTAL * 2" and 9, at every index, forward and back.
        Informe f;
        f.opciones.ComoHash().Asignar("hAcumVars", Hash({{"T", Hash({{"formula", T("X")}})}}));
        const auto cambio = [chocan](std::int64_t indice, const char* valor) {
            Valor variables = Hash({{"GRUPO", T(valor)}});
            if (chocan) {
                variables.ComoHash().Asignar("VAR.DOBLE_TOTAL", T(valor));
                variables.ComoHash().Asignar("SUM.T", T(valor));
            }
            return Hash({{"nIndiceDetalle", N(indice)}, {"hVariables", variables}});
        };
        f.opciones.ComoHash().Asignar("aDataVarChangesRuntime",
                                      Lista({cambio(0, "A"), cambio(12, "B"), cambio(14, "C")}));
        // The context is created again after the options are edited; SUM.T is then set to 9 by
        // hand, so any other value below could only come from a data variable.
        f.ctx->Create();
        f.ctx->ResetAcumuladoresSeleccionados(Lista({T("T")}));
        f.ctx->GetAcumuladores().ComoHash().Asignar("SUM.T", N(9));

        Valor guardado;
        // Worked sequence: 11 is past index 0 only, giving A; 12 gives B; 13 keeps B; 14 gives C;
        // going back to 11 replays the list, giving A; 14 again gives C.
        for (const auto& [indice, esperado] : std::vector<std::pair<int, const char*>>{
                 {11, "A"}, {12, "B"}, {13, "B"}, {14, "C"}, {11, "A"}, {14, "C"}}) {
            f.ctx->PushRegistroDetalle(Hash({{"LINEA", N(indice)}}), N(indice), N(20), Valor(), Valor());
            EXPECT_EQ(f.Var("GRUPO").ComoTexto(), esperado) << indice << chocan;
            EXPECT_EQ(f.Var("VAR.DOBLE_TOTAL").ComoTexto(), "TOTAL * 2") << indice << chocan;
            EXPECT_EQ(f.Var("SUM.T").ComoEntero(), 9) << indice << chocan;
            EXPECT_EQ(f.Var("DOBLE_TOTAL").ComoEntero(), 200) << indice << chocan;
            EXPECT_EQ(f.Var("LINEA").ComoEntero(), indice);
            // The set taken at index 12 must still read B after later records move GRUPO on.
            if (indice == 12) guardado = f.ctx->GetVariables();
            f.ctx->PopRegistroDetalle();
        }
        // A set handed out keeps the values it was given.
        EXPECT_EQ(guardado.ComoHash().Obtener("GRUPO").ComoTexto(), "B");
    }

    // A data variable spelt like a connector variable in another case
    // replaces it, group after group.
    Informe f;
    // The data variable spelt "cliente" stands in for the connector's "CLIENTE"; BuscarSinCaja
    // finds the one entry, whose value must follow the group at each step.
    f.opciones.ComoHash().Asignar("aDataVarChangesRuntime",
                                  Lista({Cambio(0, "cliente", "uno"), Cambio(12, "cliente", "dos")}));
    for (const auto& [indice, esperado] : std::vector<std::pair<int, const char*>>{{11, "uno"}, {12, "dos"}, {11, "uno"}}) {
        f.ctx->PushRegistroDetalle(Hash({}), N(indice), N(20), Valor(), Valor());
        EXPECT_EQ(f.ctx->GetVariables().ComoHash().BuscarSinCaja("CLIENTE")->ComoTexto(), esperado) << indice;
        f.ctx->PopRegistroDetalle();
    }
}

// A text in place of the list counts as no changes, so no data variable appears.
TEST(ContextoVariables, DataVariableListOfWrongKindCountsAsNone) {
    Informe f;
    f.opciones.ComoHash().Asignar("aDataVarChangesRuntime", T("nada"));
    f.ctx->PushVariablesLocales(Valor());
    EXPECT_TRUE(f.Var("CABECERA.RUPTURA").EsNil());
    EXPECT_TRUE(f.ctx->VariablesDataVarRuntime().ComoHash().Vacio());
}

// The local frame's OMEMQUERY.TIPODOC replaces the connector's OMEMQUERY.tipodoc despite the
// different case; after the pop the connector's value is back.
TEST(ContextoVariables, DetailFieldReplacesConnectorVariableSpelledInAnotherCase) {
    Informe f;
    f.ctx->PushVariablesLocales(Hash({{"OMEMQUERY.TIPODOC", T("B")}}));
    const Valor v = f.ctx->GetVariables();
    EXPECT_FALSE(v.ComoHash().Contiene("OMEMQUERY.tipodoc"));
    EXPECT_EQ(v.ComoHash().Obtener("OMEMQUERY.TIPODOC").ComoTexto(), "B");
    f.ctx->PopVariablesLocales();
    EXPECT_EQ(f.Var("OMEMQUERY.tipodoc").ComoTexto(), "VALOR OBSOLETO");
}

// Reassembly reuses the unchanged part of the set; every change a caller makes
// in place, between two invalidations, must still show.
TEST(ContextoVariables, ReassemblySeesChangesMadeInPlace) {
    Informe f;
    const Valor primero = f.ctx->GetVariables();
    // Pushing an empty frame is the invalidation used throughout; the frames stay on the stack,
    // and being empty they add no keys.
    const auto reensamblar = [&] { f.ctx->PushVariablesLocales(Valor()); };

    f.conector->variables.ComoHash().Asignar("TOTAL", N(7));
    reensamblar();
    EXPECT_EQ(f.Var("TOTAL").ComoEntero(), 7);
    EXPECT_EQ(f.Var("DOBLE_TOTAL").ComoEntero(), 14);
    // primero, taken before the change, still reads 100: reassembly does not write into a set
    // already handed out.
    EXPECT_EQ(primero.ComoHash().Obtener("TOTAL").ComoEntero(), 100);  // a set handed out keeps its values

    f.conector->variables.ComoHash().Asignar("NUEVA", T("n"));
    reensamblar();
    EXPECT_EQ(f.Var("NUEVA").ComoTexto(), "n");

    // The same amount with other decimals or another width prints otherwise.
    for (const Valor& igualCantidad : {Valor::Flotante(7.0, 2), Valor::Entero(7, 3), Valor::Entero(7)}) {
        f.conector->variables.ComoHash().Asignar("TOTAL", igualCantidad);
        reensamblar();
        const Valor total = f.Var("TOTAL");
        EXPECT_EQ(total.EsEntero(), igualCantidad.EsEntero());
        EXPECT_EQ(total.Decimales(), igualCantidad.Decimales());
        EXPECT_EQ(total.AnchoTexto(), igualCantidad.AnchoTexto());
    }

    // The formula is edited deep inside the options; VAR.DOBLE_TOTAL shows the new text and
    // DOBLE_TOTAL its result, 1.
    f.opciones.ComoHash().Obtener("hUserVars").ComoHash().Obtener("DOBLE_TOTAL").ComoHash().Asignar("formula", T("1"));
    reensamblar();
    EXPECT_EQ(f.Var("VAR.DOBLE_TOTAL").ComoTexto(), "1");
    EXPECT_EQ(f.Var("DOBLE_TOTAL").ComoEntero(), 1);
    Valor definicion = f.opciones.ComoHash().Obtener("hUserVars").ComoHash().Obtener("DOBLE_TOTAL");
    // A numeric formula shows under "VAR." printed with its own decimals: "5.5" with one, "5.50"
    // with two.
    definicion.ComoHash().Asignar("formula", Valor::Flotante(5.5, 1));
    reensamblar();
    EXPECT_EQ(f.Var("VAR.DOBLE_TOTAL").ComoTexto(), "5.5");
    definicion.ComoHash().Asignar("formula", Valor::Flotante(5.5, 2));
    reensamblar();
    EXPECT_EQ(f.Var("VAR.DOBLE_TOTAL").ComoTexto(), "5.50");
    definicion.ComoHash().Asignar("formula", T("1"));

    // SUM.T reads 0 once declared, 9 once the table holds 9, and is absent once hAcumVars is
    // removed.
    f.opciones.ComoHash().Asignar("hAcumVars", Hash({{"T", Hash({{"formula", T("X")}})}}));
    reensamblar();
    EXPECT_EQ(f.Var("SUM.T").ComoEntero(), 0);
    f.ctx->ResetAcumuladoresSeleccionados(Lista({T("T")}));
    f.ctx->GetAcumuladores().ComoHash().Asignar("SUM.T", N(9));
    reensamblar();
    EXPECT_EQ(f.Var("SUM.T").ComoEntero(), 9);

    f.opciones.ComoHash().Borrar("hAcumVars");
    reensamblar();
    EXPECT_TRUE(f.Var("SUM.T").EsNil());

    // A data variable named like a connector variable stays over it when the
    // connector's values change, spelt alike or in another case.
    for (const char* nombre : {"TOTAL", "total"}) {
        // For both spellings the data variable keeps "datos" over the connector's TOTAL through
        // two connector changes, while CLIENTE, which no data variable names, follows the
        // connector.
        Informe g;
        g.opciones.ComoHash().Asignar("aDataVarChangesRuntime", Lista({Cambio(0, nombre, "datos")}));
        g.opciones.ComoHash().Borrar("hUserVars");  // its formula reads TOTAL as a number
        g.ctx->Create();
        g.ctx->PushRegistroDetalle(Hash({}), N(11), N(20), Valor(), Valor());
        EXPECT_EQ(g.ctx->GetVariables().ComoHash().BuscarSinCaja("TOTAL")->ComoTexto(), "datos") << nombre;
        for (const std::int64_t total : {50, 60}) {
            g.conector->variables.ComoHash().Asignar("TOTAL", N(total));
            g.conector->variables.ComoHash().Asignar("CLIENTE", N(total));
            g.ctx->InvalidarVariables();
            const Valor v = g.ctx->GetVariables();
            EXPECT_EQ(v.ComoHash().BuscarSinCaja("TOTAL")->ComoTexto(), "datos") << nombre;
            EXPECT_EQ(v.ComoHash().Obtener("CLIENTE").ComoEntero(), total) << nombre;
        }
    }
}

// A set nobody holds any more is cut back and reused by the next assembly.
// One context drops every set it gets (so it reuses them), the other keeps
// them all (so it always assembles anew); both must answer alike at every step.
TEST(ContextoVariables, ReusedSetAnswersAsOneAssembledAnew) {
    // g keeps every set it hands out in guardados, so none can be reused and each of its
    // assemblies is fresh; f drops its sets and reuses them. Each step applies one operation to
    // both and compares.
    Informe f, g;
    for (Informe* i : {&f, &g}) {
        i->opciones.ComoHash().Asignar("hAcumVars", Hash({{"T", Hash({{"formula", T("X")}})}}));
        i->ctx->Create();
    }
    // Numbers also print whether integer and how many decimals, so 1 and 1.00 compare as
    // different.
    const auto volcar = [](const Valor& v) {
        std::string r;
        for (const auto& [k, x] : v.ComoHash().Entradas()) {
            r += ValorAString(k) + "=" + ValorAString(x);
            if (x.EsNumero()) r += (x.EsEntero() ? "i" : "f") + std::to_string(x.Decimales());
            r += ";";
        }
        return r;
    };
    std::vector<Valor> guardados;
    int paso = 0;
    const auto ambos = [&](const std::function<void(Informe&)>& op) {
        op(f);
        op(g);
        guardados.push_back(g.ctx->GetVariables());
        EXPECT_EQ(volcar(f.ctx->GetVariables()), volcar(guardados.back())) << "step " << paso;
        ++paso;
    };
    // sumar writes SUM.T straight into the accumulator table and then invalidates.
    const auto sumar = [](std::int64_t n) {
        return [n](Informe& i) {
            i.ctx->GetAcumuladores().ComoHash().Asignar("SUM.T", N(n));
            i.ctx->InvalidarVariables();
        };
    };
    const auto enMarco = [](const char* nombre, Valor valor) {
        // A frame changed in place shows at the next assembly.
        return [nombre, valor](Informe& i) {
            i.ctx->aVariablesLocales->Elementos().back().ComoHash().Asignar(nombre, valor);
            i.ctx->InvalidarVariables();
        };
    };
    ambos([](Informe& i) { i.ctx->PushVariablesLocales(Hash({{"L", N(1)}, {"M", T("a")}})); });
    ambos(sumar(5));  // only the sums move: the frame is kept
    ambos(enMarco("L", Valor::Flotante(1.0, 2)));
    ambos(enMarco("M", T("b")));
    ambos(enMarco("N", N(3)));
    ambos([](Informe& i) { i.ctx->PopVariablesLocales(); });
    ambos([](Informe& i) { i.ctx->PushVariablesLocales(Hash({{"L", N(2)}, {"M", T("b")}})); });
    ambos([](Informe& i) { i.ctx->PushVariablesLocales(Hash({{"cliente", T("otro")}})); });  // merged in any case
    ambos(sumar(6));
    ambos([](Informe& i) { i.ctx->PopVariablesLocales(); });
    ambos(sumar(7));
    ambos([](Informe& i) {
        i.conector->variables.ComoHash().Asignar("TOTAL", N(50));
        i.ctx->InvalidarVariables();
    });
    ambos([](Informe& i) { i.ctx->PopVariablesLocales(); });
    ambos(sumar(8));
}

// The later frame's "x" replaces the earlier "X" and sits where its own frame puts it, just before
// DOBLE_TOTAL, not in X's old place. The second round checks the same after both frames are popped
// and pushed again.
TEST(ContextoVariables, LaterFrameReplacesEarlierFrameInAnyCase) {
    Informe f;
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        f.ctx->PushVariablesLocales(Hash({{"X", N(1)}, {"Y", N(1)}}));
        f.ctx->PushVariablesLocales(Hash({{"x", N(2)}}));
        const Valor v = f.ctx->GetVariables();
        EXPECT_FALSE(v.ComoHash().Contiene("X"));
        EXPECT_EQ(v.ComoHash().Obtener("x").ComoEntero(), 2);
        EXPECT_EQ(Claves(v).back(), "DOBLE_TOTAL");
        EXPECT_EQ(Claves(v)[Claves(v).size() - 2], "x");
        f.ctx->PopVariablesLocales();
        f.ctx->PopVariablesLocales();
    }
}

// With no connector and no evaluator only the "VAR." formula text appears, and GetData gives an
// empty hash rather than nil.
TEST(ContextoVariables, NoConnectorAndNoEvaluator) {
    auto ctx = Crear<TContextoEjecucion>(nullptr, nullptr,
                                         Hash({{"hUserVars", Hash({{"U", Hash({{"formula", T("1")}})}})}}));
    const Valor v = ctx->GetVariables();
    EXPECT_EQ(Claves(v), (std::vector<std::string>{"VAR.U"}));  // user variables need an evaluator
    EXPECT_TRUE(ctx->GetData().EsHash());
    EXPECT_TRUE(ctx->GetData().ComoHash().Vacio());
}

// GetData hands back the connector's data as it is, even a text.
TEST(ContextoVariables, DataPassesThroughUnchanged) {
    Informe f;
    f.conector->datos = T("cualquier cosa");
    EXPECT_EQ(f.ctx->GetData().ComoTexto(), "cualquier cosa");
}

}  // namespace
}  // namespace ovrin::prueba
