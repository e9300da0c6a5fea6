// The script protocol: request forms, argument passing by count and kind,
// answers, and the tables that make every operation reachable by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "Enlace.h"
#include "Json.h"
#include "Reflexion.h"
#include "Script.h"

namespace ovrin::herramienta {
namespace {

// A class of the test's own, to see exactly what reaches a method.
class Sonda : public Objeto {
public:
    std::string_view NombreClase() const noexcept override { return "Sonda"; }
    // The default argument lets ArgumentosAusentesNoSonNil tell an absent argument from an
    // explicit nil. With no argument the default applies and gives "defecto". A nil that is passed
    // comes back unchanged.
    Valor Defecto(const Valor& a = Valor::Texto("defecto")) { return a; }
    // Joins its four arguments with "/" so one text shows how each was converted. g defaults to 7,
    // so three arguments such as ("a", 3.0, true) give "a/3/si/7".
    std::string Tipos(std::string_view s, int n, bool b, std::int64_t g = 7) {
        return std::string(s) + "/" + std::to_string(n) + "/" + (b ? "si" : "no") + "/" + std::to_string(g);
    }
    // Returns true only when a null pointer reaches it. A nil argument arrives as nullptr and an
    // object value as its pointer, so the result shows which conversion happened.
    bool ConObjeto(Sonda* otra) { return otra == nullptr; }
    void Nada() {}
    // Returns the instance itself so the test can check that an object result wraps the same
    // pointer, not another Sonda.
    Sonda* Yo() { return this; }
};

// Calls a bound operation's function on the instance with the given arguments, as the protocol
// would. The vector is taken by value so callers can pass a brace list.
Valor Llamar(FuncionOperacion f, Sonda& s, std::vector<Valor> args) { return f(s, args); }

TEST(Enlace, ArgumentosAusentesNoSonNil) {
    Ref<Sonda> sonda = Crear<Sonda>();
    Sonda& s = *sonda;
    auto op = OVRIN_OPERACION(Sonda, Defecto);
    // An empty argument list lets the C++ default apply.
    EXPECT_EQ(Llamar(op.llamar, s, {}).ComoTexto(), "defecto");
    // An explicit nil fills the parameter, so the default is not used.
    EXPECT_TRUE(Llamar(op.llamar, s, {Valor()}).EsNil());
    // Two arguments for a one-parameter method are rejected with ErrorPeticion instead of the
    // extra being ignored.
    EXPECT_THROW(Llamar(op.llamar, s, {Valor(), Valor()}), ErrorPeticion);
}

TEST(Enlace, ConversionPorTipoDeParametro) {
    Ref<Sonda> sonda = Crear<Sonda>(), otraSonda = Crear<Sonda>();
    Sonda &s = *sonda, &otra = *otraSonda;
    auto tipos = OVRIN_OPERACION(Sonda, Tipos);
    // A float is accepted for the int parameter when it is whole: 3.0 becomes "3". The missing
    // fourth argument takes g's default of 7.
    EXPECT_EQ(Llamar(tipos.llamar, s, {Valor::Texto("a"), Valor::Flotante(3.0), Valor::Logico(true)}).ComoTexto(),
              "a/3/si/7");
    // A fourth argument fills the defaulted g, so 9 replaces 7.
    EXPECT_EQ(Llamar(tipos.llamar, s, {Valor::Texto("a"), Valor::Entero(-1), Valor::Logico(false), Valor::Entero(9)})
                  .ComoTexto(),
              "a/-1/no/9");
    // Each row breaks exactly one rule of conversion or count. The trailing comment names that
    // rule.
    const std::vector<std::vector<Valor>> malos = {
        {Valor::Entero(1), Valor::Entero(1), Valor::Logico(true)},             // text expected
        {Valor::Texto("a"), Valor::Flotante(2.5), Valor::Logico(true)},        // not whole
        {Valor::Texto("a"), Valor::Entero(1LL << 40), Valor::Logico(true)},    // beyond int
        {Valor::Texto("a"), Valor::Texto("1"), Valor::Logico(true)},           // text for a number
        {Valor::Texto("a"), Valor::Entero(1), Valor::Entero(1)},               // number for a logical
        {Valor::Texto("a"), Valor::Entero(1)},                                 // too few
    };
    // Every bad row must throw ErrorPeticion rather than truncate, wrap or coerce the value.
    for (const auto& args : malos) EXPECT_THROW(Llamar(tipos.llamar, s, args), ErrorPeticion);

    auto objeto = OVRIN_OPERACION(Sonda, ConObjeto);
    // Nil converts to a null pointer, so ConObjeto answers true.
    EXPECT_TRUE(Llamar(objeto.llamar, s, {Valor()}).ComoLogico());
    // An object value is unwrapped to its pointer, so ConObjeto sees a non-null pointer and
    // answers false.
    EXPECT_FALSE(Llamar(objeto.llamar, s, {Valor::Objeto(Ref<Objeto>(&otra))}).ComoLogico());
    // A hash is not an object, so it cannot fill a Sonda* parameter.
    EXPECT_THROW(Llamar(objeto.llamar, s, {Valor::NuevoHash()}), ErrorPeticion);

    // A void method answers nil.
    EXPECT_TRUE(Llamar(OVRIN_OPERACION(Sonda, Nada).llamar, s, {}).EsNil());
    Valor yo = Llamar(OVRIN_OPERACION(Sonda, Yo).llamar, s, {});
    // The returned object is the very instance the call was made on, compared by address.
    EXPECT_EQ(yo.ObjetoComo<Sonda>(), &s);
}

// Sends one request line to the session and returns its answer text.
std::string Pedir(Sesion& s, std::string_view linea) { return s.Responder(linea); }

// The "error" of an answer, unescaped.
std::string ErrorDe(std::string_view respuesta) {
    // The answer is parsed back as JSON so escapes in the message are undone before matching.
    // Anything other than an object with a text "error" gives an empty string, and the caller's
    // find then fails.
    ErrorJson e;
    Valor r = LeerJson(respuesta, nullptr, e);
    const Valor* error = r.EsHash() ? r.ComoHash().Buscar("error") : nullptr;
    return error && error->EsTexto() ? std::string(error->ComoTexto()) : "";
}

TEST(Protocolo, LetGetYReferenciasCompartidas) {
    Sesion s;
    // The number keeps its written decimals. get reports text "2.50" and decimals 2 rather than
    // 2.5.
    EXPECT_EQ(Pedir(s, R"({"let": "x", "value": 2.50})"), R"({"ok": true})");
    EXPECT_EQ(Pedir(s, R"({"get": "x"})"),
              R"({"ok": true, "result": 2.50, "kind": "N", "text": "2.50", "decimals": 2, "integer": false})");
    EXPECT_EQ(Pedir(s, R"({"let": "h", "value": {"a": 1}})"), R"({"ok": true})");
    // Both elements are references to the name h, so par is built from the hash bound there.
    EXPECT_EQ(Pedir(s, R"({"let": "par", "value": [{"$ref": "h"}, {"$ref": "h"}]})"), R"({"ok": true})");
    // The library's merge returns a new hash; the bound one is unchanged.
    EXPECT_EQ(Pedir(s, R"({"new": "TEvaluadorFormulas", "as": "ev", "args": [{"$ref": "h"}]})"), R"({"ok": true})");
    // The evaluator's options show {"a": 1}, taken from the hash h passed as the constructor
    // argument.
    EXPECT_EQ(Pedir(s, R"({"on": "ev", "get": "hOpciones"})"),
              R"({"ok": true, "result": {"a": 1}, "kind": "H", "text": ""})");
    // Both $ref entries still resolve to h's {"a": 1} after the constructor used it, so the bound
    // hash was not altered.
    EXPECT_EQ(Pedir(s, R"({"get": "par"})"), R"({"ok": true, "result": [{"a": 1}, {"a": 1}], "kind": "A", "text": ""})");
}

TEST(Protocolo, PeticionesMalformadasContestanSinLanzar) {
    Sesion s;
    // b (an object) and n (a plain number) are bound first. Later cases can then reach the "not an
    // object", "unknown operation" and argument-kind errors.
    Pedir(s, R"({"new": "TBarcodeUtil", "as": "b"})");
    Pedir(s, R"({"let": "n", "value": 1})");
    struct Caso {
        const char* linea;
        const char* error;  // part of the message
    };
    // All cases run in one session. The second line holds the byte \xff, which is not valid UTF-8,
    // so the line is refused as an invalid request.
    const Caso casos[] = {
        {"nope", "invalid request at column 2"},  // "o" is where "null" breaks
        {"{\"let\": \"x\", \"value\": \"\xff\"}", "invalid request"},
        {"[1]", "must be a JSON object"},
        {R"({"hola": 1})", "must be a JSON object"},
        {R"({"new": "TNada", "as": "x"})", "unknown class \"TNada\""},
        {R"({"new": "TBarcodeUtil"})", "\"as\" must be a non-empty string"},
        {R"({"new": "TBarcodeUtil", "as": "c", "args": [1]})", "TBarcodeUtil New: takes 0 arguments, 1 given"},
        {R"({"new": "TBarcodeUtil", "as": "c", "extra": 1})", "unexpected key \"extra\""},
        {R"({"on": "zz", "call": "Crear"})", "unknown name \"zz\""},
        {R"({"on": "n", "call": "Crear"})", "\"n\" is not an object"},
        {R"({"on": "b", "call": "Volar"})", "unknown operation \"Volar\" of TBarcodeUtil"},
        {R"({"on": "b", "get": "hNada"})", "unknown member \"hNada\" of TBarcodeUtil"},
        {R"({"on": "b", "call": "Crear", "args": {"a": 1}})", "\"args\" must be an array"},
        {R"({"on": "b", "call": "EsDigitos", "args": [12]})", "TBarcodeUtil.EsDigitos: argument 1 must be a text"},
        {R"({"on": "b"})", "needs \"call\" or \"get\""},
        {R"({"call": "Volar"})", "unknown function \"Volar\""},
        {R"({"call": "FechaASerial", "args": ["2024"]})", "FechaASerial: argument 1 must be a date"},
        {R"({"call": "Redondear", "args": [1]})", "Redondear: takes 2 arguments, 1 given"},
        {R"({"let": "x"})", "needs a \"value\""},
        {R"({"get": "nada"})", "unknown name \"nada\""},
        {R"({"let": "x", "value": {"$ref": "nada"}})", "unknown name \"nada\""},
    };
    for (const Caso& c : casos) {
        std::string r = Pedir(s, c.linea);
        // rfind at position 0 acts as a prefix test. A malformed request answers with ok false and
        // error at once, with no "raised" key.
        EXPECT_EQ(r.rfind(R"({"ok": false, "error": ")", 0), 0u) << c.linea << " -> " << r;
        // The expected text is only part of the message, so find, not equality, is used.
        EXPECT_NE(ErrorDe(r).find(c.error), std::string::npos) << c.linea << " -> " << r;
    }
    // The session is still usable after all of that.
    EXPECT_EQ(Pedir(s, R"({"on": "b", "call": "EsDigitos", "args": ["12"]})"),
              R"({"ok": true, "result": true, "kind": "L", "text": "1"})");
}

TEST(Protocolo, FallosLanzadosPorElMotor) {
    Sesion s;
    Pedir(s, R"({"new": "TEvaluadorFormulas", "as": "ev"})");
    // Failures thrown inside the engine's own methods are told apart by "raised": true between ok
    // and error. Comparing null with null using ">" is one such failure.
    std::string r = Pedir(s, R"({"on": "ev", "call": "CompararValores", "args": [null, ">", null]})");
    EXPECT_EQ(r.rfind(R"({"ok": false, "raised": true, "error": ")", 0), 0u) << r;
    // An array given as a hash key fails inside HashGet and is reported the same way.
    r = Pedir(s, R"({"on": "ev", "call": "HashGet", "args": [{}, [1]]})");
    EXPECT_EQ(r.rfind(R"({"ok": false, "raised": true, "error": ")", 0), 0u) << r;
}

TEST(Protocolo, RespuestasDeValores) {
    // An integer answers with decimals 0 and integer true alongside its text.
    EXPECT_EQ(Sesion::RespuestaValor(Valor::Entero(5)),
              R"({"ok": true, "result": 5, "kind": "N", "text": "5", "decimals": 0, "integer": true})");
    // Nil is kind U with a null result and empty text.
    EXPECT_EQ(Sesion::RespuestaValor(Valor()), R"({"ok": true, "result": null, "kind": "U", "text": ""})");
    // False has empty text, while the earlier EsDigitos answer shows true as "1".
    EXPECT_EQ(Sesion::RespuestaValor(Valor::Logico(false)), R"({"ok": true, "result": false, "kind": "L", "text": ""})");
    // A text that is not valid UTF-8 is written as {"$bytes": hex} in both result and text. Here
    // the single byte gives "FF".
    EXPECT_EQ(Sesion::RespuestaValor(Valor::Texto("\xff")),
              R"({"ok": true, "result": {"$bytes": "FF"}, "kind": "C", "text": {"$bytes": "FF"}})");
    // An array that contains itself cannot be written as JSON, so RespuestaValor answers with an
    // error instead of recursing.
    Valor ciclo = Valor::NuevoArray();
    ciclo.ComoArray().Agregar(ciclo);
    EXPECT_EQ(Sesion::RespuestaValor(ciclo).rfind(R"({"ok": false, "error": "the result cannot be written)", 0), 0u);
    // Emptying the array removes the element that refers back to it.
    ciclo.ComoArray().Vaciar();
}

// Every operation and member each class offers layout code or its own steps
// is reachable by the name it is known by.
// Output that counts its flushes.
class SalidaContada : public std::stringbuf {
public:
    // Counts calls to sync, that is, each flush of an ostream writing to this buffer.
    int vaciados = 0;

protected:
    // Returning 0 reports a successful flush. The text stays in the stringbuf, so str() still
    // holds every answer.
    int sync() override {
        ++vaciados;
        return 0;
    }
};

// Input that gives one line at a time and says nothing else is waiting, as an
// interactive caller does; before each further line it checks that every
// answer so far has been flushed.
class EntradaInteractiva : public std::streambuf {
public:
    // Serves lineas in order. salida is the output buffer whose flush count is checked before each
    // further line.
    EntradaInteractiva(std::vector<std::string> lineas, SalidaContada& salida)
        : lineas_(std::move(lineas)), salida_(salida) {}
    // Counts the lines after the first that were asked for only once every earlier answer had been
    // flushed. With three lines the most it can reach is 2.
    int respuestasVistasAntesDeCadaLinea = 0;

protected:
    int_type underflow() override {
        // After the last line, eof ends the script's read loop.
        if (siguiente_ >= lineas_.size()) return traits_type::eof();
        // The caller waits for the answer to its last line before it writes.
        if (siguiente_ > 0 && salida_.vaciados >= static_cast<int>(siguiente_)) ++respuestasVistasAntesDeCadaLinea;
        // The newline is added here because the stored lines have none, and the reader needs it to
        // end each request.
        actual_ = lineas_[siguiente_++] + "\n";
        // Exposes this one line as the whole get area. actual_ is a member so its storage outlives
        // this call while the reader consumes it.
        setg(actual_.data(), actual_.data(), actual_.data() + actual_.size());
        // Returns the first character without consuming it, as underflow must.
        return traits_type::to_int_type(actual_[0]);
    }
    // Reporting 0 makes in_avail() say nothing more is waiting once the current line is used up.
    // This is what an interactive caller looks like.
    std::streamsize showmanyc() override { return 0; }

private:
    std::vector<std::string> lineas_;
    SalidaContada& salida_;
    std::size_t siguiente_ = 0;
    std::string actual_;
};

TEST(Protocolo, RespondeAlMomentoPeroVaciaUnaVezPorTanda) {
    const std::string peticion = R"({"call": "TextoANumero", "args": ["1.5"]})";
    {
        // Everything already waiting: the answers go out together.
        std::string todo;
        // 1000 identical requests are all present in the input before the run starts.
        for (int i = 0; i < 1000; ++i) todo += peticion + "\n";
        std::istringstream entrada(todo);
        SalidaContada buf;
        std::ostream salida(&buf);
        EjecutarScript(entrada, salida, 1 << 20);
        const std::string dicho = buf.str();
        // Each request gets exactly one answer line.
        EXPECT_EQ(std::count(dicho.begin(), dicho.end(), '\n'), 1000);
        // With all input already waiting, the answers are flushed in a batch rather than once per
        // line: 1000 answers, at most 2 flushes.
        EXPECT_LE(buf.vaciados, 2);
    }
    {
        // One line at a time: each answer is flushed before the next line.
        SalidaContada buf;
        std::ostream salida(&buf);
        // Three requests given one at a time, sharing buf so the input can see the flush count.
        EntradaInteractiva interactiva({peticion, peticion, peticion}, buf);
        std::istream entrada(&interactiva);
        EjecutarScript(entrada, salida, 1 << 20);
        // Both the second and third lines were read only after the previous answers had been
        // flushed.
        EXPECT_EQ(interactiva.respuestasVistasAntesDeCadaLinea, 2);
        const std::string dicho = buf.str();
        EXPECT_EQ(std::count(dicho.begin(), dicho.end(), '\n'), 3);
    }
}

// Each class named in the table must be found by name, have a constructor entry, and offer every
// listed operation and member.
TEST(Tablas, CadaClaseOfreceTodasSusOperaciones) {
    struct Clase {
        const char* nombre;
        std::vector<std::string_view> operaciones;
        std::vector<std::string_view> miembros;
    };
    const Clase clases[] = {
        {"TEvaluadorFormulas",
         {"Init", "Create", "End", "SetOpciones", "SetFuncFormulas", "SetEstadoEjecucion",
          "ClearResolvedVariableCache", "Evaluar", "EvaluarTexto", "ResolverTexto", "EvaluarFormula",
          "EsResultadoError", "GetLastError", "ResetLastError", "CompileFormulaPlan", "EvaluateFormulaPlan",
          "CompileSimpleAccumulatorPlan", "SimpleAccumulatorFalseIsZero", "EvaluateSimpleAccumulatorCondition",
          "EvaluateSimpleAccumulatorValue", "CumpleCondicion", "EvaluarCondicion", "PlanFormula",
          "BuildExecutablePlan", "EvaluateFormulaPlanInternal", "BuildSimpleAccumulatorConditions",
          "BuildSimpleAccumulatorOperand", "EvaluateSimpleAccumulatorOperand", "FormulaPlanTruthy",
          "ResolveVariableValue", "ResolverIf", "ResolverIIf", "SepararArgumentos", "SepararPorSuma",
          "SepararPorResta", "SepararPorOperadoresAritmeticos", "EvaluarOperacionAritmetica",
          "SepararPorOperadorLogico", "SepararTopLevel", "ResolverArgumentoFuncion", "ValorVariable",
          "SepararComparacion", "CompararValores", "ValorBooleanoCondicion", "ContieneLiteralTextoEnPartes",
          "EsFuncionInternaMotor", "ResolverFuncionInternaMotor", "AskString", "ProjectPath", "Sum", "PageBy",
          "TotalPagesBy", "ResolverClavePaginacion", "PaginasPorClave", "EvaluarExpresionRegistroRelativo",
          "GroupChanged", "EsLlamadaFuncion", "NormalizarNombreFuncion", "EstadoEjecucionPorDefecto",
          "QuitarParentesisExternos", "ParentesisExternosEnvuelvenTodo", "ValorATexto", "EsConstante",
          "ValorConstante", "VariableNoEncontrada", "ValorAString", "EsNumerico", "ArgAt", "HashHasKey", "HashGet",
          "HashMerge", "HashMergeVariables", "StartsWith", "EndsWith", "EsLiteralTextoCompleto", "IsIdentifier",
          "ErrorValue"},
         {"hOpciones", "hConstantes", "hVariablesResolviendo", "hEstadoEjecucion", "hFormulaPlanCache",
          "hExecutablePlanCache", "hResolvedVariableCache", "oFuncFormulas", "cLastError", "lCreated"}},
        {"TFuncFormulas",
         {"Init", "Create", "End", "Ejecutar", "Abs", "AddDays", "AllTrim", "At", "RAt", "StrPos", "Barcode", "Chr",
          "Contains", "CToD", "Date", "DateYMD", "DateDifference", "Dow", "DToC", "DToS", "Empty", "Exp10",
          "qx_MemoRead", "Hour", "Int", "IsNull", "Left", "Len", "LoadFile", "Lower", "LTrim", "Max", "Month", "Now",
          "NULL", "Right", "RGB", "Round", "RTrim", "SToD", "Str", "StrTran", "SubStr", "Transform", "Upper", "Val",
          "Year", "ValorAString", "ArgAt", "EsNumerico", "NormalizarComponenteColor", "ResolverRutaFichero",
          "FechaDesdeValor", "FechaDesdeTextoSerial", "FechaDesdeTextoVisible", "FechaValida",
          "FormatearFechaVisible", "FormatearFechaVisibleLarga", "LongitudTexto", "SubTexto",
          "ContarDecimalesMascara", "MascaraUsaMiles", "ExtraerPlantillaNumericaTransform",
          "AjustarAnchoMascaraNumerica", "AplicarSeparadorMiles", "EsMascaraFecha", "FormatearFechaConMascara",
          "NumeroATexto", "MaxArray", "ExtraerNumeroInicial"},
         {"hFunciones", "hTransformPlanCache", "lCreated"}},
        {"TContextoEjecucion",
         {"Init", "Create", "End", "SetConectorDatos", "SetEvaluador", "SetOpciones", "GetVariables", "GetData",
          "PushVariablesLocales", "PopVariablesLocales", "SetEstadoPagina", "PushRegistroDetalle",
          "PopRegistroDetalle", "ResetAcumuladores", "GetAcumuladores", "MarcarRegistroDetalleConsumido",
          "GetRegistrosDetalleConsumidosRuntime", "GetContinuacionTabla", "SetContinuacionTabla",
          "ClearContinuacionTabla", "GetContinuacionesTabla", "ResetAcumuladoresSeleccionados", "AcumularDetalle",
          "EvaluarTexto", "EvaluarFormula", "EvaluarFormulaConEstado", "CompilarPlanFormula", "EvaluarPlanFormula",
          "EvaluarPlanFormulaConEstado", "CumpleCondicion", "CumpleCondicionConEstado", "EvaluarCondicion",
          "EvaluarCondicionConEstado", "SetErrorCriticoComposicion", "HasErrorCriticoComposicion",
          "GetErrorCriticoComposicion", "CapaActiva", "DescartarObjeto", "AddAviso", "GetAvisos", "GetDescartados",
          "GetOpciones", "GetModoEjecucion", "EsModoDisenador", "TieneProgreso", "InformarRegistroExaminado",
          "InformarPaginaGenerada", "ResetEstadoEjecucion", "SincronizarEstadoEvaluador", "VariablesConector",
          "VariablesDataVarRuntime", "ResetDataVarRuntimeCache", "DataConector", "HashHasKey", "HashGet",
          "HashMerge", "HashMergeVariables", "InvalidarVariables", "StartsWith", "ValorAString", "EsNumerico",
          "PrepareAccumulatorRuntimePlans"},
         {"oConectorDatos", "oEvaluador", "aAvisos", "aDescartados", "hOpciones", "aVariablesLocales",
          "hAcumuladores", "hAccumulatorFormulaPlans", "aAccumulatorRuntimePlans", "hVariablesCache",
          "hDataVarRuntimeCache", "nDataVarChangeCursor", "nDataVarActiveIndex", "nDataVarChangesCount",
          "lDataVarChangesOrdered", "nPaginaActual", "nTotalPaginas", "nIndiceRegistro", "nTotalRegistros",
          "hRegistroAnterior", "hRegistroSiguiente", "lEvaluatorStateSynchronized", "nUltimoRegistroConsumido",
          "hContinuacionesTabla", "cErrorCriticoComposicion", "lCreated"}},
        {"TBarcodeUtil",
         {"Crear", "NormalizarTipo", "CrearEAN13", "DigitoControlEAN13", "CrearEAN8", "DigitoControlEAN8",
          "CrearCode128", "Code128Bits", "DigitRun", "PatternBits", "Ean13Bits", "Ean8Bits", "Error", "ValorAString",
          "EsDigitos", "SoloLetrasNumerosAscii"},
         {}},
        {"TFakeConectorDatos", {"GetVariables", "GetData"}, {"hVariables", "hData"}},
    };
    // BuscarClase returns null for an unknown name, so the ASSERT stops that class before its
    // operations are looked up through a null pointer.
    for (const Clase& c : clases) {
        const TablaClase* t = BuscarClase(c.nombre);
        ASSERT_NE(t, nullptr) << c.nombre;
        EXPECT_NE(t->construir, nullptr);
        for (auto op : c.operaciones) EXPECT_NE(t->BuscarOperacion(op), nullptr) << c.nombre << "." << op;
        for (auto m : c.miembros) EXPECT_NE(t->BuscarMiembro(m), nullptr) << c.nombre << "." << m;
    }
    // Free functions are looked up on their own with BuscarFuncion. Each name must resolve to an
    // entry.
    for (std::string_view f :
         {"ZELTOUNESCAPEFORMULALITERAL", "QZCOLORCONSTANTS", "ZELTOQRMATRIX", "ZELTODATAMATRIX", "RecortarAmbos",
          "RecortarIzquierda", "RecortarDerecha", "EsTextoEnBlanco", "AMayusculas", "AMinusculas", "LongitudUtf8",
          "SubTextoUtf8", "PosicionEnTexto", "UltimaPosicionEnTexto", "ReemplazarOcurrencias", "CompararOrden",
          "TextoANumero", "NumeroATextoFijo", "NumeroConCeros", "ParteEntera", "Redondear", "FechaDesdePartes",
          "FechaASerial", "FechaDesdeSerial", "FechaATextoPantalla", "MarcaATextoPantalla", "DiaDeSemana",
          "AnioDeFecha", "MesDeFecha", "FechaHoy", "HoraActual", "MarcaADias"})
        EXPECT_NE(BuscarFuncion(f), nullptr) << f;
}

}  // namespace
}  // namespace ovrin::herramienta
