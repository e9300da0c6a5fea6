// The native compiled forms against the reference path: the same values,
// the same last error, the same visible caches, on first and later
// evaluations.
#include <gtest/gtest.h>

#include "Ayuda.h"
#include "evaluator/internal/Nativo.h"

namespace ovrin {
namespace {

using namespace prueba;

const char* const kFormulas[] = {
    "TOTAL * 2", "PRECIO * 2", "10 / 3 * 3", "TOTAL", "omemquery.iva", "OMEMQUERY.IVA == 10", "TOTAL + 1",
    "IF(VAR.isNulo,SubStr(OMEMQUERY.concepto,VAR.posNULO+3),Transform(OMEMQUERY.iva,\"@E 99\")+\"% \"+"
    "OMEMQUERY.concepto)",
    "IIf(TOTAL - 100 == 0, 'cero', 'otro')", "IIf(NOPE - 1, 'a', 'b')", "IIf(NOPE, 'a', 'b')", "IIf(1, 2)",
    "IF(1 - 1, 'a', 'b') + IIf(1, 2)", "COND(, 1, 2 - 0)", "NOPE .OR. 1 == 2", "NOPE .OR. 1 - 1 == 2",
    "NOT NOPE", "NOT (NOPE - 1)", "!TOTAL - 100", ".not. isNULL(OMEMQUERY.cantidad) .AND. OMEMQUERY.cantidad==0",
    "@DOBLE", "@NADA", "@LINEAS * 2", "VAR.DOBLE", "var.doble", "VAR.A", "VAR.MALA + 1", "VAR.MALA - 1",
    "x y", "a = b", "2 * -3", "'5' * 2", "5 / 0", "D1 - D2", "D1 - 'x'", "Upper('a') + Lower(\"B\")",
    "Left('abc')", "Left('abc') - 1", "Foo(1)", "Foo(1) - 2", "Len()", "AllTrim(, 1)", "mid$('abcdef', 2, 3)",
    "Transform(PRECIO * 3, '@E 999.99')", "Page() + 1", "Page() - 1", "Pag()", "Recno() * 2",
    "Sum(TOTAL_LINEA)", "Sum(TOTAL_LINEA * 2)", "PageBy('A-1') - 0", "TotalPagesBy(CLAVE)",
    "Previous(OMEMQUERY.tipodoc)", "GroupChanged(OMEMQUERY.tipodoc) .AND. 1 - 1 == 0",
    "AskString('Nombre', , 'nadie', 3)", "ProjectPath(.T.)", "qz.color.red + CRLF", "QZ.COLOR.PURPLE - 1",
    "NULL", "TRUE .AND. 'x'", "(((TOTAL)))", "((TOTAL) - (1))", "((1 + 2) * (3 - 1)) / 4", "'a' + 1 - 1",
    "1.5 + 1.5", "0.1 + 0.25 - 0.05", "-5 - -3", "a .or. b", "'[x]' == '[x]'", "TOTAL > 50 .AND. TOTAL < 200",
    "TOTAL >= '100'", "'abc' >= 'ab' .AND. 'ab' < 'abc'", "Upper(IIf(TOTAL - 1 > 0, 'si', 'no'))",
    "IIf(IIf(1 - 0, .T., .F.), Page(), Pages())", "Str(TOTAL)", "SubStr('abc', NOPE - 1)",
    "VAR.CADENA0", "(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+1))))))))))",
    "GroupChanged(GRANDE)", "GroupChanged(GRANDE) .AND. GRANDE - 1 > 0", "GRANDE == 9007199254740993",
    " ( TOTAL ) ",
    // Arithmetic on operands read in place: 64-bit edges, mixed kinds,
    // division, texts, numbers too long for their text form, missing and
    // case-insensitive names.
    "9223372036854775807 - -1", "-9223372036854775807 - 1", "-9223372036854775807 - 2", "3037000499 * 3037000499",
    "3037000500 * 3037000500", "GRANDE * GRANDE", "GRANDE - 1 - GRANDE", "TOTAL / 0", "TOTAL / 3 - PRECIO",
    "PRECIO * 3 - 0.25", "TOTAL * 2 + OMEMQUERY.IVA / 4 - TOTAL", "TOTAL / 8 * 1.5", "TOTAL - '5'",
    "TOTAL * OMEMQUERY.CONCEPTO", "OMEMQUERY.CONCEPTO - TOTAL", "12345678901234567890123 - TOTAL",
    "TOTAL * 99999999999999999999", "TOTAL * 92233720368547758", "NOPE * 2", "TOTAL - NOPE",
    "omemquery.iva * 2 - omemquery.cantidad", "(TOTAL) * (2) - ((PRECIO))", "D1 - D2 - 1", "SUM.LINEAS * 2",
    "VAR.DOBLE - TOTAL", "TRUE - 1", "NULL * 2",
};

Valor Variables() {
    Valor v = Hash({{"TOTAL", N(100)},
                    {"PRECIO", Valor::Flotante(20.5, 1)},
                    {"OMEMQUERY.IVA", N(10)},
                    {"OMEMQUERY.CONCEPTO", T("ARTICULO PRUEBA")},
                    {"OMEMQUERY.CANTIDAD", N(1)},
                    {"OMEMQUERY.tipodoc", T("B")},
                    {"VAR.isNulo", T(".not. isNULL(OMEMQUERY.cantidad) .AND. OMEMQUERY.cantidad==0")},
                    {"VAR.posNULO", T("(At(\" x \",OMEMQUERY.concepto)-1)")},
                    {"VAR.DOBLE", T("TOTAL * 2")},
                    {"VAR.A", T("VAR.A + 1")},
                    {"VAR.MALA", T("NO_EXISTE")},
                    {"VAR.CLAVE", T("'A-1'")},
                    {"SUM.LINEAS", N(7)},
                    {"D1", T("15/01/24")},
                    {"D2", T("10/01/24")},
                    {"GRANDE", N(9007199254740993)}});
    // A chain of user variables, deeper than plans go.
    for (int i = 0; i < 40; ++i) {
        v.ComoHash().Asignar("VAR.CADENA" + std::to_string(i), T("VAR.CADENA" + std::to_string(i + 1) + " + 1"));
    }
    v.ComoHash().Asignar("VAR.CADENA40", T("0"));
    return v;
}

Ref<TEvaluadorFormulas> Nuevo(bool nativo) {
    auto ev = Crear<TEvaluadorFormulas>();
    ev->Create();
    prueba_interna::UsarNativo(*ev, nativo);
    ev->SetOpciones(Hash({{"aRegistrosDetalleRuntime",
                           Lista({Hash({{"TOTAL_LINEA", N(5)}}), Hash({{"TOTAL_LINEA", Valor::Flotante(20.5, 1)}})})},
                          {"detectarCircularidad", L(true)},
                          {"cProjectFilePath", T("/srv/a.qzr")}}));
    ev->SetEstadoEjecucion(Hash({{"nPaginaActual", N(2)},
                                 {"nIndiceRegistro", N(3)},
                                 {"hRegistroAnterior", Hash({{"OMEMQUERY.TIPODOC", T("A")},
                                                             {"GRANDE", Valor::Flotante(9007199254740992.0, 0)}})},
                                 {"hPaginacionPorClave", Hash({{"A-1", Lista({N(1), N(2)})}})}}));
    return ev;
}

TEST(Nativo, DaLoMismoQueLaViaDeReferencia) {
    // Native forms from the first evaluation, and, as by default, from the
    // second one on (the first taking the reference path).
    auto nativo = Nuevo(true);
    auto escalonado = Nuevo(true);
    prueba_interna::DiferirNativo(*escalonado);
    auto referencia = Nuevo(false);
    const Valor vars = Variables();
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        for (const char* f : kFormulas) {
            referencia->ResetLastError();
            const std::string esperado = Mostrar(referencia->EvaluarFormula(T(f), vars));
            const std::string errorValor = referencia->cLastError;
            const bool cumple = referencia->CumpleCondicion(T(f), vars);
            const std::string errorCondicion = referencia->cLastError;
            for (TEvaluadorFormulas* ev : {nativo.get(), escalonado.get()}) {
                const char* cual = ev == nativo.get() ? " nativo" : " escalonado";
                ev->ResetLastError();
                EXPECT_EQ(Mostrar(ev->EvaluarFormula(T(f), vars)), esperado) << f << cual << " (vuelta " << vuelta << ")";
                EXPECT_EQ(ev->cLastError, errorValor) << f << cual;
                EXPECT_EQ(ev->hFormulaPlanCache->Tamano(), referencia->hFormulaPlanCache->Tamano()) << f << cual;
                EXPECT_EQ(ev->hExecutablePlanCache->Tamano(), referencia->hExecutablePlanCache->Tamano()) << f << cual;
                EXPECT_EQ(ev->CumpleCondicion(T(f), vars), cumple) << f << cual;
                EXPECT_EQ(ev->cLastError, errorCondicion) << f << cual;
            }
        }
        // Later rounds see cleared user variables, as after a page change.
        nativo->ClearResolvedVariableCache();
        escalonado->ClearResolvedVariableCache();
        referencia->ClearResolvedVariableCache();
    }
    // Plans handed out and evaluated one by one answer the same as well.
    for (const char* f : kFormulas) {
        Valor p = nativo->CompileFormulaPlan(T(f));
        Valor q = referencia->CompileFormulaPlan(T(f));
        ASSERT_EQ(p.EsNil(), q.EsNil()) << f;
        if (p.EsNil()) continue;
        EXPECT_EQ(Mostrar(nativo->EvaluateFormulaPlan(p, vars)), Mostrar(referencia->EvaluateFormulaPlan(q, vars)))
            << f;
        EXPECT_EQ(nativo->cLastError, referencia->cLastError) << f;
        // An IIF's parts, as the accumulators evaluate them one by one.
        for (const char* parte : {"condition", "true", "false"}) {
            const Valor* a = p.ComoHash().Buscar(std::string_view(parte));
            const Valor* b = q.ComoHash().Buscar(std::string_view(parte));
            if (!a || !b) continue;
            EXPECT_EQ(Mostrar(nativo->EvaluateFormulaPlan(*a, vars)),
                      Mostrar(referencia->EvaluateFormulaPlan(*b, vars)))
                << f << " " << parte;
            EXPECT_EQ(nativo->cLastError, referencia->cLastError) << f << " " << parte;
        }
    }
}

// By default a formula met once keeps no native form, and one evaluated a
// second time is made native whole, however deep its parts go.
TEST(Nativo, LaSegundaEvaluacionHaceNativaLaFormulaEntera) {
    auto nativo = Nuevo(true);
    auto escalonado = Nuevo(true);
    prueba_interna::DiferirNativo(*escalonado);
    const Valor vars = Variables();
    const Valor f = T("1 - (2 - (3 - (4 - (5 - TOTAL))))");
    const std::string esperado = Mostrar(nativo->Evaluar(f, vars));
    EXPECT_EQ(Mostrar(escalonado->Evaluar(f, vars)), esperado);
    EXPECT_EQ(escalonado->FormasCompiladas(), 1u);  // its entry only
    EXPECT_EQ(Mostrar(escalonado->Evaluar(f, vars)), esperado);
    EXPECT_EQ(escalonado->FormasCompiladas(), nativo->FormasCompiladas());
    EXPECT_GT(nativo->FormasCompiladas(), 5u);
}

// A function switched off in the library is named in its error as the call
// wrote it (normalised), whichever path calls it and however often.
TEST(Nativo, FuncionApagadaSeNombraIgualEnAmbasVias) {
    auto nativo = Nuevo(true);
    auto referencia = Nuevo(false);
    nativo->oFuncFormulas->ApagarFuncion("UPPER");
    referencia->oFuncFormulas->ApagarFuncion("UPPER");
    const Valor vars = Variables();
    for (const char* f : {"upper('a')", "Upper('a') + 'b'", "IIF(.T., Upper('a'), 1)"}) {
        const std::string esperado = Mostrar(referencia->Evaluar(T(f), vars));
        EXPECT_NE(esperado.find("[Funcion no implementada: UPPER]"), std::string::npos) << f;
        for (int vez = 0; vez < 3; ++vez) {
            EXPECT_EQ(Mostrar(nativo->Evaluar(T(f), vars)), esperado) << f << " " << vez;
            EXPECT_EQ(nativo->cLastError, referencia->cLastError) << f;
        }
    }
}

// Chains nested around the nesting limit: a part read in place near the
// limit answers as the full path would, on first and later evaluations.
TEST(Nativo, CadenasAlLimiteDeAnidamiento) {
    auto nativo = Nuevo(true);
    auto referencia = Nuevo(false);
    const Valor vars = Variables();
    for (int n = 190; n <= 205; ++n) {
        for (const char* hoja : {"TOTAL", "7", "NOPE", "TOTAL * 2 + PRECIO / 4 - OMEMQUERY.IVA"}) {
            std::string f = hoja;
            for (int i = 0; i < n; ++i) f = "1 - (" + f + ")";
            const std::string esperado = Mostrar(referencia->Evaluar(T(f), vars));
            for (int vuelta = 0; vuelta < 3; ++vuelta) {
                EXPECT_EQ(Mostrar(nativo->Evaluar(T(f), vars)), esperado) << n << " " << hoja << " " << vuelta;
                EXPECT_EQ(nativo->cLastError, referencia->cLastError) << n << " " << hoja;
            }
        }
    }
}

// A sum of chains, read straight from its operands once they are native,
// keeps answering as the full path does while the operands change kind
// under it: numbers of every sort, numeric and other texts, dates, user
// variables' formulas, missing names.
TEST(Nativo, CalculosConOperandosQueCambian) {
    auto nativo = Nuevo(true);
    auto referencia = Nuevo(false);
    // Chains that fail before their last operand: what follows them must
    // still read its own operands.
    const Valor formulas[] = {T("A * 2 + B / 4 - C"), T("A - B * C"),        T("A + B + C"),
                              T("(A - 1) * B - -C"),  T("VAR.X * 2 - A"),    T("A * B * C + D"),
                              T("A - B - C + D"),     T("A * B * C - D * E"), T("A * B / C * 2 + D + E")};
    // Rows with every name first: the forms are made on them, and the rows
    // after find them made.
    const Valor filas[] = {
        Hash({{"A", N(1)}, {"B", N(2)}, {"C", N(3)}, {"D", N(4)}, {"E", N(5)}}),
        Hash({{"A", T("abc")}, {"B", N(2)}, {"C", N(3)}, {"D", N(4)}, {"E", N(5)}}),
        Hash({{"A", T("15/01/24")}, {"B", T("x")}, {"C", N(3)}, {"D", N(4)}, {"E", N(5)}}),
        Hash({{"A", N(1)}, {"B", N(2)}, {"C", N(3)}, {"D", T("uno")}, {"E", N(5)}}),
        Hash({{"A", N(10)}, {"B", N(6)}, {"C", N(3)}, {"VAR.X", N(5)}}),
        Hash({{"A", Valor::Flotante(10.25, 2)}, {"B", Valor::Flotante(1e300, 0)}, {"C", N(-3)}}),
        Hash({{"A", N(9223372036854775807)}, {"B", N(-9223372036854775807)}, {"C", N(2)}}),
        Hash({{"A", T("12")}, {"B", T("x")}, {"C", N(3)}}),
        Hash({{"A", T("15/01/24")}, {"B", N(6)}, {"C", T("10/01/24")}}),
        Hash({{"A", T("abc")}, {"B", T("def")}, {"C", T("")}}),
        Hash({{"A", N(10)}, {"C", N(3)}}),
        Hash({{"A", N(10)}, {"B", N(6)}, {"C", N(3)}, {"VAR.X", T("A * 2")}}),
        Hash({{"a", N(1)}, {"b", Valor::Flotante(0.1, 1)}, {"c", Valor::Flotante(0.2, 1)}}),
        Hash({{"A", L(true)}, {"B", Valor()}, {"C", N(3)}}),
    };
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        for (const Valor& fila : filas) {
            for (const Valor& f : formulas) {
                // Each formula twice on a row: the second finds its form made.
                for (int vez = 0; vez < 2; ++vez) {
                    referencia->ResetLastError();
                    nativo->ResetLastError();
                    EXPECT_EQ(Mostrar(nativo->Evaluar(f, fila)), Mostrar(referencia->Evaluar(f, fila)))
                        << f.ComoTexto() << " " << Mostrar(fila);
                    EXPECT_EQ(nativo->cLastError, referencia->cLastError) << f.ComoTexto() << " " << Mostrar(fila);
                }
            }
        }
    }
}

TEST(Nativo, SeRehaceCuandoCambianLasCaches) {
    auto ev = Nuevo(true);
    const Valor vars = Hash({{"TOTAL", N(100)}});
    EXPECT_EQ(Mostrar(ev->EvaluarFormula(T("TOTAL * 2"), vars)), "N:200");
    // A caller that empties the caches sees them fill again.
    ev->hFormulaPlanCache = Crear<ValorHash>();
    ev->hExecutablePlanCache = Crear<ValorHash>();
    EXPECT_EQ(Mostrar(ev->EvaluarFormula(T("TOTAL * 2"), vars)), "N:200");
    EXPECT_EQ(ev->hFormulaPlanCache->Tamano(), 3u);  // the text, "TOTAL" and "2"
    EXPECT_EQ(ev->hExecutablePlanCache->Tamano(), 3u);
    // A constant added by hand is seen.
    ev->hConstantes->Asignar("IVA_GENERAL", N(21));
    EXPECT_EQ(Mostrar(ev->EvaluarFormula(T("@X + IVA_GENERAL"), vars)), "C:[Expresion no valida: @X]21");
    ev->End();
    EXPECT_EQ(Mostrar(ev->EvaluarFormula(T("TOTAL * 2"), vars)), "N:200");
    EXPECT_EQ(Mostrar(ev->EvaluarFormula(T("Upper('a')"), vars)), "C:[Funcion no implementada: UPPER]");
}

}  // namespace
// Freeing the compiled forms changes no answer: they are made again.
TEST(NativoMemoria, LiberarFormasCompiladasNoCambiaRespuestas) {
    auto ev = Crear<TEvaluadorFormulas>();
    ev->Create();
    const Valor vars = Hash({{"A", N(4)}, {"B", T("x")}});
    const char* formulas[] = {"A * 2 + 1", "IIF(A > 3, Upper(B), 'no')", "B + Str(A)", "A == 4 .AND. B == 'x'"};
    std::vector<std::string> antes;
    for (const char* f : formulas) antes.push_back(Mostrar(ev->Evaluar(T(f), vars)));
    ev->LiberarFormasCompiladas();
    for (std::size_t i = 0; i < std::size(formulas); ++i) EXPECT_EQ(Mostrar(ev->Evaluar(T(formulas[i]), vars)), antes[i]);
}

// A bound keeps a long-lived evaluator fed endless distinct formulas small,
// and answers stay the same across the moments it frees its forms.
TEST(NativoMemoria, ElLimiteAcotaLasFormasCompiladas) {
    auto ev = Crear<TEvaluadorFormulas>();
    ev->Create();
    ev->SetLimiteFormasCompiladas(100);
    const Valor vars = Hash({{"A", N(4)}});
    std::size_t mayor = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::string f = "A * " + std::to_string(i) + " + 1";
        ASSERT_EQ(Mostrar(ev->Evaluar(T(f), vars)), "N:" + std::to_string(4 * i + 1)) << f;
        mayor = std::max(mayor, ev->FormasCompiladas());
    }
    // Each formula brings a few texts of its own (its operands) before the
    // next entry frees them.
    EXPECT_LE(mayor, 110u);
    ev->SetLimiteFormasCompiladas(0);
    for (int i = 0; i < 500; ++i) ev->Evaluar(T("A + " + std::to_string(i)), vars);
    EXPECT_GE(ev->FormasCompiladas(), 500u);
}

}  // namespace ovrin

namespace ovrin {

// Layouts hand the same formula values over and over, and the evaluator
// finds their forms by the value: every change of the forms behind it
// (freed, caches replaced, a bound, more formulas than it remembers) must
// still give the answers of a fresh evaluation.
TEST(NativoMemoria, LasMismasFormulasTrasCadaCambioDeLasFormas) {
    auto ev = Crear<TEvaluadorFormulas>();
    ev->Create();
    const Valor vars = Hash({{"A", N(4)}});
    std::vector<Valor> formulas;
    std::vector<std::string> esperados;
    for (int i = 0; i < 300; ++i) {
        formulas.push_back(T("(A * " + std::to_string(i) + " + 1)"));
        esperados.push_back("N:" + std::to_string(4 * i + 1));
        // Texts short enough to live inside the value are found by their
        // bytes: these differ only in their last ones.
        formulas.push_back(T("A+10000000" + std::to_string(100 + i)));
        esperados.push_back("N:" + std::to_string(4 + 10000000100 + i));
    }
    formulas.push_back(T("(                    )"));
    esperados.push_back("C:");
    formulas.push_back(T("( )"));
    esperados.push_back("C:");
    auto todas = [&](const char* momento) {
        for (std::size_t i = 0; i < formulas.size(); ++i)
            ASSERT_EQ(Mostrar(ev->Evaluar(formulas[i], vars)), esperados[i]) << momento << " " << i;
    };
    todas("first");
    todas("again");
    ev->LiberarFormasCompiladas();
    todas("freed");
    ev->hFormulaPlanCache = Crear<ValorHash>();
    ev->hExecutablePlanCache = Crear<ValorHash>();
    todas("caches replaced");
    ev->SetLimiteFormasCompiladas(50);
    todas("bound");
    todas("bound again");

    // New caches and a new constant: the formula's plan is made again, and
    // now reads the constant.
    const Valor conConstante = T("A + IVA_GENERAL_DE_PRUEBA");
    EXPECT_EQ(Mostrar(ev->Evaluar(conConstante, vars)), "C:4[Variable no encontrada: IVA_GENERAL_DE_PRUEBA]");
    ev->hFormulaPlanCache = Crear<ValorHash>();
    ev->hExecutablePlanCache = Crear<ValorHash>();
    ev->hConstantes->Asignar("IVA_GENERAL_DE_PRUEBA", N(21));
    EXPECT_EQ(Mostrar(ev->Evaluar(conConstante, vars)), "N:25");
}

}  // namespace ovrin

namespace ovrin {

// A plan evaluated again with the same inputs may answer from memory; every
// change a formula could see must still reach its answer, as it reaches a
// fresh evaluator's.
TEST(NativoMemoria, LoRecordadoSigueACadaCambio) {
    auto ev = Crear<TEvaluadorFormulas>();
    ev->Create();
    const Valor formulas[] = {T("Upper(NOMBRE) + '-' + Str(CANTIDAD)"), T("Transform(IMPORTE, '@E 999.99')"),
                              T("IIF(CANTIDAD > 1, nombre, Str(IMPORTE))"), T("NOMBRE == 'ana' .AND. CANTIDAD > 2"),
                              T("'=' + IMPORTE + CANTIDAD"),
                              // Plans that read "VAR." names are not remembered whole, their
                              // library calls are; one of them fails every time.
                              T("Upper(NOMBRE) + Str(IMPORTE) + VAR.SUFIJO"),
                              T("Transform(IMPORTE, '@E 999.99') + VAR.SUFIJO"), T("Alltrim(IMPORTE) + VAR.SUFIJO"),
                              T("Str(CANTIDAD, VAR.SUFIJO)")};
    Valor vars = Hash({{"NOMBRE", T("ana")},
                       {"CANTIDAD", N(3)},
                       {"IMPORTE", Valor::Flotante(12.5, 2)},
                       {"VAR.SUFIJO", T("!")}});
    auto comparar = [&](const char* momento) {
        for (const Valor& f : formulas) {
            auto fresco = Crear<TEvaluadorFormulas>();
            fresco->Create();
            fresco->oFuncFormulas->hTransformPlanCache = ev->oFuncFormulas->hTransformPlanCache->Copiar();
            if (ev->oFuncFormulas->Apagadas() != 0) fresco->oFuncFormulas->ApagarFuncion("UPPER");
            for (int vez = 0; vez < 3; ++vez) {
                ev->ResetLastError();
                EXPECT_EQ(Mostrar(ev->EvaluarFormula(f, vars)), Mostrar(fresco->EvaluarFormula(f, vars)))
                    << momento << ": " << f.ComoTexto();
                EXPECT_EQ(ev->cLastError, fresco->cLastError) << momento << ": " << f.ComoTexto();
            }
        }
    };
    comparar("first");
    vars.ComoHash().Asignar("CANTIDAD", N(1));  // in place
    comparar("a value changed in place");
    vars.ComoHash().Asignar("IMPORTE", Valor::Flotante(12.5, 1));  // the same amount, printed otherwise
    comparar("the decimals changed");
    vars.ComoHash().Asignar("CANTIDAD", T("1"));  // the same digits as a text
    comparar("the kind changed");
    vars = Hash({{"nombre", T("eva")},
                 {"CANTIDAD", N(3)},
                 {"IMPORTE", N(7)},
                 {"VAR.SUFIJO", T("!")}});  // another set, names in another case
    comparar("another set");
    vars.ComoHash().Asignar("nombre", T("ema"));
    comparar("a text of the same length");
    Valor otraPlantilla = Hash({{"cMask", T("9999.999")}, {"nDecimals", N(3)}, {"cDecimal", T(",")},
                                {"cThousands", T("")}, {"lDateMask", L(false)}});
    ev->oFuncFormulas->hTransformPlanCache->Asignar("@E 999.99", otraPlantilla);  // a mask plan stored from outside
    comparar("a mask plan replaced");
    ev->oFuncFormulas->ApagarFuncion("UPPER");
    comparar("a function switched off");
    vars.ComoHash().Borrar(std::string_view("nombre"));  // gone: the error is written each time
    comparar("a name gone");
}

}  // namespace ovrin

namespace ovrin {

// A plan's variable node remembers where its name led in the set it read;
// every change of that set's keys must lead it where a fresh look-up would.
TEST(Nativo, CadaCambioDeClavesLlevaDondeUnaBusquedaNueva) {
    auto ev = Crear<TEvaluadorFormulas>();
    ev->Create();
    const Valor formula = T("Upper(nombre) + ' ' + Str(Len(Otro))");
    auto ver = [&](const Valor& vars, const char* momento) {
        auto fresco = Crear<TEvaluadorFormulas>();
        fresco->Create();
        for (int vez = 0; vez < 2; ++vez)
            EXPECT_EQ(Mostrar(ev->EvaluarFormula(formula, vars)), Mostrar(fresco->EvaluarFormula(formula, vars)))
                << momento;
    };
    Valor vars = Hash({{"NOMBRE", T("ana")}, {"OTRO", T("xy")}});
    ver(vars, "in another case");
    vars.ComoHash().Asignar("OTRO", T("xyz"));
    ver(vars, "a value written");
    vars.ComoHash().Asignar("nombre", T("eva"));
    ver(vars, "the exact name added after");
    vars.ComoHash().Borrar(std::string_view("nombre"));
    ver(vars, "the exact name removed");
    vars.ComoHash().Truncar(1);
    ver(vars, "cut off");
    vars.ComoHash() = Hash({{"Otro", T("q")}, {" nombre ", T("spaced")}}).ComoHash();
    ver(vars, "replaced by another record");
    for (int i = 0; i < 20; ++i) vars.ComoHash().Asignar("X" + std::to_string(i), N(i));  // indexed from here on
    ver(vars, "grown past the index threshold");
    vars.ComoHash().Vaciar();
    ver(vars, "emptied");
    ver(Hash({{"nombre", T("otra")}, {"otro", T("set")}}), "another set");
}

}  // namespace ovrin

namespace ovrin {

// Conditions handed over again and again as the same values answer as the
// reference path answers them afresh, the last error included.
TEST(Nativo, CondicionesRepetidasComoLaViaDeReferencia) {
    auto nativo = Nuevo(true);
    auto referencia = Nuevo(false);
    const Valor vars = Variables();
    const char* condiciones[] = {"     .T.          ", "                 ", "   .f.     ", "((TOTAL > 50 .AND. TOTAL < 200))",
                                 "NOPE_NOPE_NOPE == 1", "'abc' == 'abc' .AND. 1 > 0", "OMEMQUERY.IVA == 10",
                                 "  ( OMEMQUERY.IVA )  ", "Upper('x') == 'X' .OR. NOPE"};
    std::vector<Valor> guardadas;
    for (const char* c : condiciones) guardadas.push_back(T(c));
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        for (std::size_t i = 0; i < guardadas.size(); ++i) {
            nativo->ResetLastError();
            referencia->ResetLastError();
            EXPECT_EQ(nativo->CumpleCondicion(guardadas[i], vars), referencia->CumpleCondicion(T(condiciones[i]), vars))
                << condiciones[i];
            EXPECT_EQ(nativo->cLastError, referencia->cLastError) << condiciones[i];
            EXPECT_EQ(Mostrar(nativo->EvaluarCondicion(guardadas[i], vars).ComoHash().Obtener("cMotivo")),
                      Mostrar(referencia->EvaluarCondicion(T(condiciones[i]), vars).ComoHash().Obtener("cMotivo")))
                << condiciones[i];
            // The same value as a formula between its uses as a condition.
            EXPECT_EQ(Mostrar(nativo->EvaluarFormula(guardadas[i], vars)),
                      Mostrar(referencia->EvaluarFormula(T(condiciones[i]), vars)))
                << condiciones[i];
        }
    }
}

}  // namespace ovrin
