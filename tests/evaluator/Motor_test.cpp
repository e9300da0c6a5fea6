// Engine functions answered from the execution state and the options.
#include <gtest/gtest.h>

#include "Ayuda.h"
#include "values/ErrorOvrin.h"

namespace ovrin {
namespace {

using namespace prueba;

class Motor : public ::testing::Test {
protected:
    Ref<TEvaluadorFormulas> ev = Crear<TEvaluadorFormulas>();
    // Evaluates a formula and renders the result with Mostrar, which the expectations show as a
    // kind letter and the value: N for numbers, L for logicals, C for text and U for nil. The
    // fixture never calls Create.
    std::string E(std::string_view formula, const Valor& vars = Valor()) {
        return Mostrar(ev->Evaluar(T(formula), vars));
    }
};

// The default state has nine entries in a fixed order, from nPaginaActual to hPaginacionPorClave.
// With it, the page functions answer 1, LastPage is true, and the record functions give 0 or
// false. Names match in any case and with blanks before the brackets. An unknown name such as Pag
// comes back as error text rather than as an exception.
TEST_F(Motor, EstadoPorDefecto) {
    Valor e = ev->EstadoEjecucionPorDefecto();
    ASSERT_EQ(e.ComoHash().Tamano(), 9u);
    EXPECT_EQ(ValorAString(e.ComoHash().Entradas()[0].first), "nPaginaActual");
    EXPECT_EQ(ValorAString(e.ComoHash().Entradas()[8].first), "hPaginacionPorClave");
    struct Caso {
        std::string_view formula, esperado;
    } casos[] = {
        {"Page()", "N:1"},          {"Pages()", "N:1"},           {"TotalPages()", "N:1"},
        {"LastPage()", "L:true"},   {"Recno()", "N:0"},           {"Reccount()", "N:0"},
        {"IsFirstRecord()", "L:false"}, {"IsLastRecord()", "L:false"}, {"page ( )", "N:1"},
        {"Pag()", "C:[Funcion no implementada: PAG]"},
        {"Rec()", "C:[Funcion no implementada: REC]"},
        {"GroupChanged(X)", "L:true"},
        {"Previous(X)", "U:"},
    };
    for (const auto& c : casos) EXPECT_EQ(E(c.formula), c.esperado) << c.formula;
    // With no library engine functions still answer, also after End.
    ev->End();
    EXPECT_EQ(E("Page()"), "N:1");
    EXPECT_EQ(E("LastPage()"), "L:true");
}

// At page 5 of 5, LastPage follows lLastPageDisponible, and at page 4 of 5 it is false. When
// lTotalPaginasConocido is false the records decide: index 19 of 20 is the last record, so
// LastPage is true even at page 1 of 9. Recno is the index plus one (11 gives 12), and Reccount is
// the total. A page of 3.7 reads as 3. The Str case shows a total of -2 read as 1, appended after
// Str's not-implemented text.
TEST_F(Motor, PaginasYRegistros) {
    struct Caso {
        Valor estado;
        std::string_view formula, esperado;
    } casos[] = {
        {Hash({{"nPaginaActual", N(5)}, {"nTotalPaginas", N(5)}, {"lLastPageDisponible", L(false)}}), "LastPage()",
         "L:false"},
        {Hash({{"nPaginaActual", N(5)}, {"nTotalPaginas", N(5)}, {"lLastPageDisponible", L(true)}}), "LastPage()",
         "L:true"},
        {Hash({{"nPaginaActual", N(4)}, {"nTotalPaginas", N(5)}}), "LastPage()", "L:false"},
        {Hash({{"lTotalPaginasConocido", L(false)}, {"nIndiceRegistro", N(19)}, {"nTotalRegistros", N(20)},
               {"nPaginaActual", N(1)}, {"nTotalPaginas", N(9)}}),
         "LastPage()", "L:true"},
        {Hash({{"lTotalPaginasConocido", Valor()}, {"nIndiceRegistro", N(3)}, {"nTotalRegistros", N(20)}}),
         "LastPage()", "L:false"},
        {Hash({{"nIndiceRegistro", N(11)}, {"nTotalRegistros", N(20)}}), "Recno()", "N:12"},
        {Hash({{"nIndiceRegistro", N(11)}, {"nTotalRegistros", N(20)}}), "Reccount()", "N:20"},
        {Hash({{"nIndiceRegistro", N(0)}, {"nTotalRegistros", N(1)}}), "IsFirstRecord() .AND. IsLastRecord()",
         "L:true"},
        {Hash({{"nPaginaActual", Valor::Flotante(3.7, 1)}, {"nTotalPaginas", N(-2)}}), "Str(Page()) + Pages()",
         "C:[Funcion no implementada: STR]1"},
        {Hash({{"nPaginaActual", Valor::Flotante(3.7, 1)}}), "Page()", "N:3"},
    };
    for (const auto& c : casos) {
        ev->SetEstadoEjecucion(c.estado);
        EXPECT_EQ(E(c.formula), c.esperado) << c.formula;
    }
    // Keys are found in any case (in a state set without the defaults).
    ev->hEstadoEjecucion = Hash({{"NPAGINAACTUAL", N(7)}}).RefHash();
    EXPECT_EQ(E("Page()"), "N:7");
    // A state entry of the wrong kind is an argument error.
    ev->SetEstadoEjecucion(Hash({{"nPaginaActual", T("5")}}));
    // The error is thrown rather than returned as text, for a number entry and for a logical entry
    // alike.
    EXPECT_THROW(ev->Evaluar(T("Page()"), Valor()), ErrorOvrin);
    ev->SetEstadoEjecucion(Hash({{"lLastPageDisponible", N(1)}}));
    EXPECT_THROW(ev->Evaluar(T("LastPage()"), Valor()), ErrorOvrin);
}

// The given entries are merged over the nine defaults. The override keeps the count and "extra"
// adds one, giving 10. A state that is not a hash leaves just the defaults.
TEST_F(Motor, SetEstadoEjecucionMezclaConLosDefectos) {
    ev->SetEstadoEjecucion(Hash({{"nPaginaActual", N(3)}, {"extra", T("x")}}));
    EXPECT_EQ(ev->hEstadoEjecucion->Tamano(), 10u);
    EXPECT_EQ(Mostrar(HashGet(Valor::Hash(ev->hEstadoEjecucion), T("nPaginaActual"))), "N:3");
    EXPECT_EQ(Mostrar(HashGet(Valor::Hash(ev->hEstadoEjecucion), T("extra"))), "C:x");
    ev->SetEstadoEjecucion(T("no es un hash"));
    EXPECT_EQ(ev->hEstadoEjecucion->Tamano(), 9u);
}

// SetEstadoEjecucion must give exactly what HashMerge gives for the defaults and the state, entry
// by entry and in the same order. That holds even for a state with two spellings of one key, extra
// keys and entries of the wrong kind.
TEST_F(Motor, SetEstadoEjecucionEsLaMezclaDeLosDefectosConElEstado) {
    Valor anterior = Hash({{"X", N(1)}});
    Valor siguiente = Hash({});
    const Valor estados[] = {
        Hash({}),
        // The context's shape: eight keys, lLastPageDisponible left out.
        Hash({{"nPaginaActual", N(2)}, {"nTotalPaginas", N(3)}, {"lTotalPaginasConocido", L(true)},
              {"nIndiceRegistro", N(4)}, {"nTotalRegistros", N(9)}, {"hRegistroAnterior", anterior},
              {"hRegistroSiguiente", siguiente}, {"hPaginacionPorClave", Hash({})}}),
        // Keys out of order, extras among them, a spelling that is not exact.
        Hash({{"zeta", T("z")}, {"hPaginacionPorClave", N(7)}, {"NPAGINAACTUAL", N(8)}, {"nPaginaActual", N(5)},
              {"lLastPageDisponible", L(false)}, {"alfa", Valor()}}),
    };
    auto entradas = [](const Valor& h) {
        std::string r;
        for (const auto& [k, v] : h.ComoHash().Entradas()) r += Mostrar(k) + "=" + Mostrar(v) + ";";
        return r;
    };
    for (const Valor& estado : estados) {
        const std::string antes = entradas(estado);
        ev->SetEstadoEjecucion(estado);
        const Valor esperado = HashMerge(ev->EstadoEjecucionPorDefecto(), estado);
        const auto& obtenidas = ev->hEstadoEjecucion->Entradas();
        const auto& esperadas = esperado.ComoHash().Entradas();
        ASSERT_EQ(obtenidas.size(), esperadas.size());
        for (std::size_t i = 0; i < esperadas.size(); ++i) {
            EXPECT_EQ(Mostrar(obtenidas[i].first), Mostrar(esperadas[i].first)) << i;
            const Valor& v = obtenidas[i].second;
            EXPECT_EQ(Mostrar(v), Mostrar(esperadas[i].second)) << Mostrar(obtenidas[i].first);
            // A given record is the caller's own; a default one is new.
            if (const Valor* dado = estado.ComoHash().Buscar(obtenidas[i].first)) {
                if (dado->EsHash()) {
                    EXPECT_TRUE(v.MismaInstancia(*dado)) << Mostrar(obtenidas[i].first);
                }
            } else if (v.EsHash()) {
                EXPECT_TRUE(v.ComoHash().Vacio());
            }
        }
        EXPECT_EQ(entradas(estado), antes);  // the state is not changed
    }
    // Two states never share a default record.
    ev->SetEstadoEjecucion(Hash({}));
    // Y is written into the first call's default record. The second call's record is still empty,
    // and Previous(Y) finds nothing.
    Valor primero = HashGet(Valor::Hash(ev->hEstadoEjecucion), T("hRegistroAnterior"));
    primero.ComoHash().Asignar("Y", N(1));
    ev->SetEstadoEjecucion(Hash({}));
    EXPECT_TRUE(HashGet(Valor::Hash(ev->hEstadoEjecucion), T("hRegistroAnterior")).ComoHash().Vacio());
    EXPECT_EQ(E("Previous(Y)"), "U:");
}

// The setters change the evaluator and answer it, so that calls chain.
TEST_F(Motor, LosSettersDevuelvenElEvaluador) {
    EXPECT_EQ(&ev->SetOpciones(Hash({})), ev.get());
    EXPECT_EQ(&ev->SetEstadoEjecucion(Hash({{"nPaginaActual", N(3)}})), ev.get());
    EXPECT_EQ(&ev->ClearResolvedVariableCache(), ev.get());
    EXPECT_EQ(&ev->ResetLastError(), ev.get());
    IEvaluador& comoRol = *ev;
    // The same calls chain through the IEvaluador interface. Neither a nil options value nor the
    // chain disturbs the state set above, so Page() is still 3.
    EXPECT_EQ(&comoRol.SetOpciones(Valor()).ClearResolvedVariableCache().ResetLastError(), &comoRol);
    EXPECT_EQ(E("Page()"), "N:3");
}

// A key's pages come either from a hash holding aPaginas or from a list. PaginasPorClave sorts
// them, drops duplicates and zero, and truncates fractions: 3, 1, 3, 0, 2.7 gives 1|2|3. Keys
// match in any case. PageBy is the current page's position in that list, counting from 1, and a
// page not in the list gives 1. TotalPagesBy is the list's length, and LastPageBy tells whether
// the page is the last one. A key with no pages gives 1 for both.
TEST_F(Motor, PaginacionPorClave) {
    auto estado = [&](std::int64_t pagina, const Valor& paginas) {
        ev->SetEstadoEjecucion(Hash({{"nPaginaActual", N(pagina)}, {"hPaginacionPorClave", paginas}}));
    };
    Valor porClave = Hash({{"A-1", Hash({{"aPaginas", Lista({N(1), N(2)})}})},
                           {"B", Lista({N(3), N(1), N(3), N(0), Valor::Flotante(2.7, 1)})},
                           {"true", Lista({N(4), N(6)})}});
    estado(2, porClave);
    EXPECT_EQ(E("PageBy('A-1')"), "N:2");
    EXPECT_EQ(E("TotalPagesBy('A-1')"), "N:2");
    EXPECT_EQ(E("LastPageBy('A-1')"), "L:true");
    EXPECT_EQ(E("PageBy('Z')"), "N:1");
    EXPECT_EQ(E("TotalPagesBy('Z')"), "N:1");
    EXPECT_EQ(Unir(ev->PaginasPorClave(T("B"))), "1|2|3");
    EXPECT_EQ(Unir(ev->PaginasPorClave(T("a-1"))), "1|2");
    EXPECT_EQ(E("PageBy(1 == 1)"), "N:1");  // the key "true"; page 2 is not in it
    estado(6, porClave);
    // A logical key reads as the text "true". Page 6 is second in 4, 6, so PageBy gives 2.
    EXPECT_EQ(E("PageBy(.T.)"), "N:2");
    estado(3, porClave);
    EXPECT_EQ(E("PageBy('A-1')"), "N:1");
    EXPECT_EQ(E("LastPageBy('A-1')"), "L:false");
    // An unknown bare name in the key falls back to the user variable.
    estado(2, porClave);
    Valor vars = Hash({{"VAR.CLAVE", T("'A-1'")}, {"GRUPO", T("B")}});
    // CLAVE is not a variable, which leaves the not-found text in cLastError. The key is then read
    // from VAR.CLAVE, and its stored "'A-1'" comes back as A-1 without the quotes. GRUPO is a
    // variable in its own right. A blank key gives empty text.
    EXPECT_EQ(ValorAString(ev->ResolverClavePaginacion(T("CLAVE"), vars)), "A-1");
    EXPECT_EQ(ev->cLastError, "[Variable no encontrada: CLAVE]");
    EXPECT_EQ(E("TotalPagesBy(CLAVE)", vars), "N:2");
    EXPECT_EQ(E("TotalPagesBy(GRUPO)", vars), "N:3");
    EXPECT_EQ(ValorAString(ev->ResolverClavePaginacion(T("  "), vars)), "");
}

// Sum walks the detail records in the options and skips entries that are not hashes and values
// that are not numbers, so 5 + 20.5 = 25.5. With nIndiceRegistro at 0 only the first record
// counts; at 1 the first two count, so the doubled sum is (5 + 20.5) × 2 = 51. With no argument
// the sum is 0.
TEST_F(Motor, SumaSobreLosRegistrosDeDetalle) {
    Valor registros = Lista({Hash({{"TOTAL_LINEA", N(5)}}), Hash({{"TOTAL_LINEA", Valor::Flotante(20.5, 1)}}),
                             T("no es un registro"), Hash({{"TOTAL_LINEA", T("x")}})});
    ev->SetOpciones(Hash({{"aRegistrosDetalleRuntime", registros}}));
    EXPECT_EQ(E("Sum(TOTAL_LINEA)"), "N:25.5");
    ev->SetEstadoEjecucion(Hash({{"nIndiceRegistro", N(0)}}));
    EXPECT_EQ(E("Sum(TOTAL_LINEA)"), "N:5");
    ev->SetEstadoEjecucion(Hash({{"nIndiceRegistro", N(1)}}));
    EXPECT_EQ(E("Sum(TOTAL_LINEA * 2)"), "N:51");
    EXPECT_EQ(E("Sum()"), "N:0");
    // The record's spelling wins over nothing; the variables' key matches
    // first when both spell the name differently.
    Valor vars = Hash({{"total_linea", N(100)}});
    ev->SetEstadoEjecucion(Hash({}));
    EXPECT_EQ(E("Sum(TOTAL_LINEA)", vars), "N:25.5");
    // The variable's 100 is added once for each of the three hash records, giving 300, and the
    // text entry is still skipped.
    EXPECT_EQ(E("Sum(total_linea)", vars), "N:300");
    // Without records: the formula once.
    ev->SetOpciones(Hash({}));
    // Without records the formula is evaluated once. 2.50 keeps its two decimals, and a text
    // counts as 0.
    EXPECT_EQ(E("Sum(2.50)"), "N:2.50");
    EXPECT_EQ(E("Sum('x')"), "N:0");
}

TEST_F(Motor, RegistrosVecinosYCambioDeGrupo) {
    Valor vars = Hash({{"OMEMQUERY.tipodoc", T("B")}, {"X", T("A")}});
    ev->SetEstadoEjecucion(Hash({{"hRegistroAnterior",
                                  Hash({{"LINEAS_FACTURA.CODCLI", T("C001")}, {"OMEMQUERY.TIPODOC", T("A")},
                                        {"X", T("AB")}})},
                                 {"hRegistroSiguiente", Hash({{"LINEAS_FACTURA.CODCLI", T("C003")}})},
                                 {"nIndiceRegistro", N(3)}}));
    // Previous and Next read the neighbouring records, with keys found in any case, so "tipodoc"
    // finds TIPODOC while the bare name still gives the current variable. GroupChanged compares
    // the current value with the previous record's: "A" against "AB" is a change, equal values are
    // not, and an empty call gives false.
    EXPECT_EQ(E("Previous(LINEAS_FACTURA.CODCLI)", vars), "C:C001");
    EXPECT_EQ(E("Next(LINEAS_FACTURA.CODCLI)", vars), "C:C003");
    EXPECT_EQ(E("Previous(OMEMQUERY.tipodoc)", vars), "C:A");
    EXPECT_EQ(E("OMEMQUERY.tipodoc", vars), "C:B");
    EXPECT_EQ(E("Previous()", vars), "U:");
    EXPECT_EQ(E("GroupChanged(X)", vars), "L:true");  // "A" now, "AB" before
    EXPECT_EQ(E("GroupChanged(LINEAS_FACTURA.CODCLI)", Hash({{"LINEAS_FACTURA.CODCLI", T("C001")}})), "L:false");
    EXPECT_EQ(E("GroupChanged()", vars), "L:false");
    EXPECT_EQ(E("GroupChanged(NADA)", vars), "L:false");  // the same error text both times
    ev->SetEstadoEjecucion(Hash({{"nIndiceRegistro", N(0)}}));
    // At index 0, with the defaults' empty previous record, GroupChanged is true.
    EXPECT_EQ(E("GroupChanged(X)", vars), "L:true");
    ev->SetEstadoEjecucion(Hash({{"nIndiceRegistro", N(2)}, {"hRegistroAnterior", Hash({{"X", N(1)}})}}));
    // A number before and a text now throws, while nil now against a text before just counts as a
    // change.
    EXPECT_THROW(ev->Evaluar(T("GroupChanged(X)"), vars), ErrorOvrin);
    ev->SetEstadoEjecucion(Hash({{"nIndiceRegistro", N(2)}, {"hRegistroAnterior", Hash({{"N", T("a")}})}}));
    EXPECT_EQ(E("GroupChanged(N)", Hash({{"N", Valor()}})), "L:true");  // nil now, a text before
    // Numbers differ exactly when their values do, integer or floating.
    struct Caso {
        Valor ahora, antes;
        bool cambia;
    } casos[] = {
        {N(1), Valor::Flotante(1.0, 2), false},
        {Valor::Flotante(2.5, 1), Valor::Flotante(2.5, 3), false},
        {N(9007199254740993), Valor::Flotante(9007199254740992.0, 0), true},
        {N(INT64_MAX), Valor::Flotante(9223372036854775808.0, 0), true},
        {N(INT64_MIN), Valor::Flotante(-9223372036854775808.0, 0), false},
        {Valor::Fecha(2460325), Valor::Fecha(2460325), false},
        {Valor::Marca(2460325, 1), Valor::Marca(2460325, 2), true},
        {L(true), L(true), false},
        {T("a"), T("a"), false},
        {Valor(), Valor(), false},
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. It still differs from 2^53, so the
    // integer is not turned into a double for the comparison. INT64_MAX differs from 2^63, but
    // INT64_MIN equals -2^63 exactly. Two Marca values with the same first part differ when their
    // second parts do.
    for (const auto& c : casos) {
        ev->SetEstadoEjecucion(Hash({{"nIndiceRegistro", N(2)}, {"hRegistroAnterior", Hash({{"V", c.antes}})}}));
        EXPECT_EQ(E("GroupChanged(V)", Hash({{"V", c.ahora}})), c.cambia ? "L:true" : "L:false")
            << Mostrar(c.ahora) << " / " << Mostrar(c.antes);
    }
    ev->SetEstadoEjecucion(Hash({{"nIndiceRegistro", N(2)}, {"hRegistroAnterior", Hash({{"V", Valor::NuevoHash()}})}}));
    // Hashes on both sides throw rather than being compared.
    EXPECT_THROW(ev->Evaluar(T("GroupChanged(V)"), Hash({{"V", Valor::NuevoHash()}})), ErrorOvrin);
}

// ProjectPath gives the directory of cProjectFilePath with a "/" after it, and gives the full path
// only for a true logical argument; 'no' is not one. With cProjectPath, its trailing backslashes
// are trimmed before the "/" is added, and cProjectFileName is appended for the full path. A file
// name with no directory gives empty text.
TEST_F(Motor, RutaDelProyectoYPreguntas) {
    const std::string sep(1, '/');
    ev->SetOpciones(Hash({{"cProjectFilePath", T("/srv/informes/factura.qzr")}}));
    EXPECT_EQ(E("ProjectPath()"), "C:/srv/informes" + sep);
    EXPECT_EQ(E("ProjectPath(.T.)"), "C:/srv/informes/factura.qzr");
    EXPECT_EQ(E("ProjectPath('no')"), "C:/srv/informes" + sep);
    ev->SetOpciones(Hash({{"cProjectPath", T("C:\\datos\\\\")}, {"cProjectFileName", T("a.qzr")}}));
    EXPECT_EQ(E("ProjectPath()"), "C:C:\\datos" + sep);
    EXPECT_EQ(E("ProjectPath(1 == 1)"), "C:C:\\datos" + sep + "a.qzr");
    ev->SetOpciones(Hash({{"cProjectFilePath", T("factura.qzr")}}));
    EXPECT_EQ(E("ProjectPath()"), "C:");

    ev->SetOpciones(Hash({}));
    // With no stored answer, AskString cuts the default 'nadie' to the length in its fourth
    // argument, 3 characters. Answers come from HASKSTRINGVALUES under the uppercased prompt, so
    // "Lucia" is cut to "Luc". A length that is not a number leaves the answer whole, and
    // NO_SE_EVALUA records no error.
    EXPECT_EQ(E("AskString('Nombre', , 'nadie', 3)"), "C:nad");
    EXPECT_EQ(E("AskString('Nombre')"), "C:");
    ev->SetOpciones(Hash({{"HASKSTRINGVALUES", Hash({{"NOMBRE", T("Lucia")}})}}));
    EXPECT_EQ(E("AskString('Nombre', , 'nadie', 3)"), "C:Luc");
    EXPECT_EQ(E("AskString('Nombre', NO_SE_EVALUA, 'nadie', 'x')"), "C:Lucia");
    EXPECT_EQ(ev->cLastError, "");
}

// Only the chosen branch is evaluated, so Undefined() and 'b' - 1 are never reached. IF and COND
// behave like IIf, with 0 false and other numbers true, and two arguments give the error text with
// the formula. A failing condition expression gives that text too. A bare unknown NOPE picks the
// first branch, and an empty condition picks the second.
TEST_F(Motor, CondicionalesPerezosos) {
    struct Caso {
        std::string_view formula, esperado;
    } casos[] = {
        {"IIf(.T., 1, Undefined())", "N:1"},
        {"IIf(1, 2)", "C:[Formula IIf no valida: IIf(1, 2)]"},
        {"IF(1 - 1, 'a', 'b')", "C:b"},
        {"COND(2 - 1, 'a', 'b')", "C:a"},
        {"IIf(NOPE - 1, 'a', 'b')", "C:[Formula IIf no valida: IIf(NOPE - 1, 'a', 'b')]"},
        {"IIf(NOPE, 'a', 'b')", "C:a"},
        {"IIf(, 'a', 'b')", "C:b"},
        {"IIf(, 'a', 'b' - 1)", "C:a"},
    };
    for (const auto& c : casos) EXPECT_EQ(E(c.formula), c.esperado) << c.formula;
    ev->ResetLastError();
    // Called directly with the condition .F., the NO_1 branch is not taken, and cLastError stays
    // empty.
    ev->ResolverIIf(T("f"), Lista({T(".F."), T("NO_1"), T("'b'")}), Valor());
    EXPECT_EQ(ev->cLastError, "");
}

}  // namespace
}  // namespace ovrin
