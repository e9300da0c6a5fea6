// Report runs over a real SQLite file: page breaks and page N of M, groups
// and accumulators, exact decimals, bound parameters, failures in place.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Definicion.h"
#include "Ejecutor.h"
#include "Salida.h"
#include "values/ErrorOvrin.h"

namespace ovrin::informe {
namespace {

namespace fs = std::filesystem;

// Each test gets a folder of its own under the temporary directory, named by the run's random seed
// and the test's name, holding a fresh d.db; the second client's name carries quotes, a semicolon
// and SQL text, and the third client has no lines.
class Informe : public ::testing::Test {
protected:
    fs::path carpeta_;

    void SetUp() override {
        carpeta_ = fs::temp_directory_path() /
                   ("ovrin_informe_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first drops whatever an earlier run with the same seed and name left behind.
        fs::remove_all(carpeta_);
        fs::create_directories(carpeta_);
        Sql(R"j(
            CREATE TABLE clientes (id INTEGER PRIMARY KEY, nombre TEXT);
            CREATE TABLE lineas (cliente TEXT, n INTEGER, concepto TEXT, importe DECIMAL(10,2), tipo TEXT);
            INSERT INTO clientes VALUES (1, 'Ana'), (2, 'O''Brien"; DROP TABLE lineas; --'), (3, 'Nadie');
            INSERT INTO lineas VALUES
              ('Ana', 1, 'uno', 10.10, 'A'), ('Ana', 2, 'dos', 0.20, 'A'), ('Ana', 3, 'tres', 5.05, 'B'),
              ('Ana', 4, 'cuatro', 1.00, 'B'), ('Ana', 5, 'cinco', 2.50, 'B'),
              ('O''Brien"; DROP TABLE lineas; --', 1, 'seis', 3.33, 'A');
        )j");
    }
    void TearDown() override { fs::remove_all(carpeta_); }

    // Opens and closes a connection on each call, so every script is done before the report's own
    // connections read the file. The error text is copied before sqlite3_free releases it; a
    // failing ASSERT leaves only this helper.
    void Sql(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((carpeta_ / "d.db").c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        const std::string mensaje = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << mensaje;
    }

    // The definition's common part: clients as documents, their lines as
    // detail records.
    static std::string Def(const std::string& resto, const std::string& detalleSql =
                                      "SELECT n AS N, concepto AS CONCEPTO, importe AS IMPORTE, tipo AS TIPO "
                                      "FROM lineas WHERE cliente = ? ORDER BY n") {
        // resto must be JSON members with no leading comma, and detalleSql lands inside a JSON
        // string, so it must hold no unescaped double quote; the detail's ? is bound to the
        // master's NOMBRE.
        return R"j({"sources": {"db": {"type": "sqlite", "path": "d.db"}},
                   "master": {"alias": "M", "sql": "SELECT id AS ID, nombre AS NOMBRE FROM clientes ORDER BY id"},
                   "detail": {"alias": "L", "sql": ")j" +
               detalleSql + R"j(", "params": ["M.NOMBRE"]},)j" + resto + "}";
    }

    std::string Ejecutar(const std::string& definicion, ResumenEjecucion& resumen, bool jsonl = false,
                         std::size_t enMemoria = 50000) {
        // The folder is the base for relative paths, so "d.db" names the file SetUp wrote.
        const informe::Definicion d = LeerDefinicionTexto(definicion, "r.json", carpeta_.string());
        std::ostringstream o;
        auto salida = jsonl ? CrearSalidaJsonl(o) : CrearSalidaTexto(o);
        OpcionesEjecucion opciones;
        // The test that passes 2, fewer than the first client's five lines, expects the same
        // report read again from the source.
        opciones.registrosEnMemoria = enMemoria;
        resumen = EjecutarInforme(d, opciones, *salida);
        // The output is destroyed before the stream is read, so anything it writes while being
        // destroyed is in the result.
        salida.reset();
        return o.str();
    }
};

// TOTAL sums each document's lines, PAGINA starts again on each page, and TIPO_A adds only type A
// lines and starts again when the group changes. With 8 lines a page the first page footer shows
// 10.10 + 0.20 + 5.05 = 15.35 and the second 1.00 + 2.50 = 3.50, while the B footer shows 0 since
// no B line is of type A.
const char* const kPaginado = R"j(
  "accumulators": {"TOTAL": "L.IMPORTE", "PAGINA": {"formula": "L.IMPORTE", "reset": "page"},
                   "TIPO_A": {"formula": "L.IMPORTE", "condition": "L.TIPO == 'A'", "reset": "group:tipo"}},
  "page": {"lines": 8},
  "groups": [{"name": "tipo", "key": "L.TIPO", "repeatHeader": true,
              "header": {"fields": [{"text": "Tipo"}, {"formula": "L.TIPO"}]},
              "footer": {"fields": [{"text": "fin"}, {"formula": "L.TIPO"}, {"formula": "SUM.TIPO_A", "width": 6, "align": "right"}]}}],
  "bands": {
    "pageHeader": {"fields": [{"formula": "M.NOMBRE"}]},
    "detail": {"fields": [{"formula": "Recno()", "width": 2, "align": "right"}, {"formula": "L.CONCEPTO", "width": 6},
                          {"formula": "L.IMPORTE", "mask": "@E 99.99", "width": 6, "align": "right"},
                          {"formula": "SUM.TOTAL", "width": 6, "align": "right"}]},
    "reportFooter": {"visible": "SUM.TOTAL > 0", "fields": [{"text": "Total"}, {"formula": "SUM.TOTAL"}]},
    "pageFooter": {"fields": [{"formula": "'p' + LTrim(Str(Page())) + '/' + LTrim(Str(TotalPages()))"}, {"formula": "SUM.PAGINA"}]}
  })j";

TEST_F(Informe, PagesGroupsAndAccumulatorsInText) {
    ResumenEjecucion r;
    const std::string texto = Ejecutar(Def(kPaginado), r);
    // Page 1 of Ana: header, group A, two lines, group A footer, group B
    // header, one line; the table continues on page 2 with B's header again.
    const std::string esperado =
        "Ana\n"
        "Tipo A\n"
        " 1 uno     10,10  10.10\n"
        " 2 dos      0,20  10.30\n"
        "fin A  10.30\n"
        "Tipo B\n"
        " 3 tres     5,05  15.35\n"
        "p1/2 15.35\n"
        "\fAna\n"
        "Tipo B\n"
        " 4 cuatro   1,00  16.35\n"
        " 5 cinco    2,50  18.85\n"
        "fin B      0\n"
        "Total 18.85\n"
        "\n"
        "p2/2 3.50\n"
        "\fO'Brien\"; DROP TABLE lineas; --\n"
        "Tipo A\n"
        " 1 seis     3,33   3.33\n"
        "fin A   3.33\n"
        "Total 3.33\n"
        "\n"
        "\n"
        "p1/1 3.33\n"
        "\fNadie\n"
        "\n"
        "\n"
        "\n"
        "\n"
        "\n"
        "\n"
        "p1/1 0\n";
    // Each page is padded with blank lines to its 8, so the page footer takes the last line, and a
    // form feed opens every later page. The mask prints 10,10 with a comma while an unmasked sum
    // prints 10.10; the third client, with no lines, still gets its header, footer and page.
    EXPECT_EQ(texto, esperado);
    // Three documents on four pages, the first client's taking two; the six records are every
    // client's lines.
    EXPECT_EQ(r.documentos, 3);
    EXPECT_EQ(r.paginas, 4);
    EXPECT_EQ(r.registros, 6);
    EXPECT_EQ(r.descartados, 1);  // Nadie's report footer
    EXPECT_TRUE(r.fallos.empty());
    EXPECT_TRUE(r.errorCritico.empty());
}

TEST_F(Informe, ReadingAgainFromTheSourceGivesTheSameReport) {
    ResumenEjecucion enMemoria, releida;
    const std::string a = Ejecutar(Def(kPaginado), enMemoria);
    const std::string b = Ejecutar(Def(kPaginado), releida, false, 2);
    EXPECT_EQ(a, b);
    EXPECT_EQ(releida.paginas, enMemoria.paginas);
}

TEST_F(Informe, ExactDecimalsOverManyRows) {
    // 3001 times 0.07 drifts in binary floating point; read exactly it is 210.07.
    std::string sql = "CREATE TABLE muchas (importe DECIMAL(10,2)); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 3001) INSERT INTO muchas SELECT 0.07 FROM c;";
    // The recursive CTE counts i from 1 to 3001 and inserts one row of 0.07 for each.
    Sql(sql);
    ResumenEjecucion r;
    const std::string salida = Ejecutar(R"j({"sources": {"db": {"type": "sqlite", "path": "d.db"}},
        "detail": {"alias": "L", "sql": "SELECT importe AS IMPORTE FROM muchas"},
        "accumulators": {"T": "L.IMPORTE"},
        "bands": {"reportFooter": {"fields": [{"name": "t", "formula": "SUM.T"}, {"name": "n", "formula": "Reccount()"}]}}})j",
                                        r, true);
    EXPECT_NE(salida.find("\"fields\":{\"t\":210.07,\"n\":0}"), std::string::npos) << salida;
}

// The second client's name would close the SQL string and drop the lines table if pasted into the
// query; bound as a parameter it only matches its one line, 'seis', printed as document 2.
TEST_F(Informe, AQuotedMasterValueIsBoundNotSpliced) {
    ResumenEjecucion r;
    const std::string salida =
        Ejecutar(Def(R"j("bands": {"detail": {"fields": [{"name": "c", "formula": "L.CONCEPTO"}]}})j"), r, true);
    EXPECT_NE(salida.find("{\"document\":2,\"page\":1,\"pages\":1,\"band\":\"detail\",\"record\":1,\"fields\":{\"c\":\"seis\"}}"),
              std::string::npos)
        << salida;
    // The table the value names is still there: a second run finds Ana's lines.
    const std::string otra =
        Ejecutar(Def(R"j("bands": {"detail": {"fields": [{"name": "c", "formula": "L.CONCEPTO"}]}})j"), r, true);
    // "cinco" is the first client's fifth line, so the lines table still holds its rows on this
    // second run.
    EXPECT_NE(otra.find("\"c\":\"cinco\""), std::string::npos);
}

// The visible condition names NO_HAY, which no record has, so it fails on each of the 6 lines and
// is listed once with its count.
TEST_F(Informe, AFailingFormulaPrintsInPlaceAndIsListedOnce) {
    ResumenEjecucion r;
    const std::string salida = Ejecutar(
        Def(R"j("bands": {"detail": {"visible": "L.N > NO_HAY", "fields": [{"name": "x", "formula": "L.CONCEPTO + NOEXISTE"}]}})j"),
        r);
    ASSERT_EQ(r.fallos.size(), 1u);
    // A condition that fails hides its band; the detail never prints.
    EXPECT_EQ(r.fallos[0].ruta, "/bands/detail/visible");
    EXPECT_EQ(r.fallos[0].veces, 6);
    EXPECT_NE(r.fallos[0].mensaje.find("NO_HAY"), std::string::npos);

    const std::string otra = Ejecutar(
        Def(R"j("bands": {"detail": {"fields": [{"name": "x", "formula": "L.CONCEPTO + NOEXISTE"}]}})j"), r);
    ASSERT_EQ(r.fallos.size(), 1u);
    EXPECT_EQ(r.fallos[0].ruta, "/bands/detail/fields/0/formula");
    EXPECT_EQ(r.fallos[0].campo, "x");
    EXPECT_EQ(r.fallos[0].veces, 6);
    // A failing field formula prints its message in the field's place, and the failure carries the
    // field's name as well as its path.
    EXPECT_NE(otra.find("[Variable no encontrada: NOEXISTE]"), std::string::npos) << otra;
}

// An output that keeps each band's barcode records, drawn or not.
class Barras final : public Salida {
public:
    explicit Barras(bool simbolos) : simbolos_(simbolos) {}
    // The run asks the output through this whether barcode symbols are to be encoded; the test
    // below runs once each way.
    bool NecesitaSimbolos() const override { return simbolos_; }
    // Keeps a copy of each barcode field of every band, failed ones included; c.campo points at
    // the field in the definition.
    void Banda(const BandaImpresa& b) override {
        for (const CampoImpreso& c : b.campos)
            if (!c.campo->barcode.empty()) campos.push_back(c);
    }
    std::vector<CampoImpreso> campos;

private:
    const bool simbolos_;
};

TEST_F(Informe, ABarcodeTooLongFailsAlikeWhetherItsSymbolIsDrawnOrNot) {
    // The second line's content is past what a QR Code holds.
    const std::string def = Def(R"j("bands": {"detail": {"fields": [
        {"name": "qr", "barcode": "QR", "content": "IIF(L.N == 2, Str(L.N, 300), L.CONCEPTO)"}]}})j");
    ResumenEjecucion r;
    for (const bool jsonl : {false, true}) {
        const std::string salida = Ejecutar(def, r, jsonl);
        ASSERT_EQ(r.fallos.size(), 1u);
        EXPECT_EQ(r.fallos[0].ruta, "/bands/detail/fields/0/content");
        EXPECT_EQ(r.fallos[0].veces, 1);
        EXPECT_NE(salida.find("QR admite hasta 271 bytes en esta version."), std::string::npos) << salida;
    }
    const informe::Definicion d = LeerDefinicionTexto(def, "r.json", carpeta_.string());
    for (const bool simbolos : {false, true}) {
        Barras barras(simbolos);
        // Six lines give six barcode fields, one per detail record.
        r = EjecutarInforme(d, OpcionesEjecucion{}, barras);
        ASSERT_EQ(barras.campos.size(), 6u);
        EXPECT_EQ(r.fallos.size(), 1u);
        for (std::size_t i = 0; i < barras.campos.size(); ++i) {
            const CampoImpreso& c = barras.campos[i];
            // Only index 1, the first client's second line, is marked failed, whether symbols are
            // drawn or not.
            EXPECT_EQ(c.error, i == 1) << i;
            // Only an output that draws symbols gets the encoder's record.
            EXPECT_EQ(c.barcode.EsHash(), simbolos) << i;
            if (simbolos) {
                // When symbols are drawn, only the failing record's encoder result holds an
                // "error" member.
                EXPECT_EQ(c.barcode.ComoHash().Buscar("error") != nullptr, i == 1) << i;
            }
        }
    }
}

TEST_F(Informe, ABandTallerThanThePageStopsTheRun) {
    ResumenEjecucion r;
    // The page's 4 lines cannot hold the detail's 3 together with the page footer's 2, so the run
    // stops with a critical error naming the band, its path and its height.
    Ejecutar(Def(R"j("page": {"lines": 4}, "bands": {"pageFooter": {"height": 2}, "detail": {"height": 3}})j"), r);
    EXPECT_NE(r.errorCritico.find("band detail (/bands/detail, 3 lines) does not fit"), std::string::npos)
        << r.errorCritico;
}

// A run reads one state of its data: a line written for the third client
// while the first is being printed does not reach the third's document,
// even when the details come through a connection of their own.
TEST_F(Informe, ARunReadsOneSnapshotOfItsData) {
    // In WAL mode a reader keeps the state it began with while another connection commits, which
    // this test relies on.
    Sql("PRAGMA journal_mode=WAL;");
    // Two sources over one file, so the details come through a second connection.
    const std::string definicion = R"j({"sources": {"db": {"type": "sqlite", "path": "d.db"},
                                                    "lineas": {"type": "sqlite", "path": "d.db"}},
        "master": {"source": "db", "alias": "M", "sql": "SELECT id AS ID, nombre AS NOMBRE FROM clientes ORDER BY id"},
        "detail": {"source": "lineas", "alias": "L", "params": ["M.NOMBRE"],
                   "sql": "SELECT concepto AS CONCEPTO FROM lineas WHERE cliente = ? ORDER BY n"},
        "bands": {"detail": {"fields": [{"formula": "M.NOMBRE"}, {"formula": "L.CONCEPTO"}]}}})j";
    const informe::Definicion d = LeerDefinicionTexto(definicion, "r.json", carpeta_.string());
    std::ostringstream o;
    auto salida = CrearSalidaJsonl(o);
    OpcionesEjecucion opciones;
    bool escrito = false;
    // escrito keeps the insert to the first progress call.
    opciones.progreso = [&](const Progreso&) {
        if (!escrito) Sql("INSERT INTO lineas VALUES ('Nadie', 1, 'tarde', 1.00, 'A');");
        escrito = true;
    };
    const ResumenEjecucion r = EjecutarInforme(d, opciones, *salida);
    EXPECT_TRUE(escrito);
    EXPECT_TRUE(r.fallos.empty());
    EXPECT_EQ(o.str().find("tarde"), std::string::npos) << o.str();
    // A run that starts afterwards sees it.
    std::ostringstream despues;
    auto otra = CrearSalidaJsonl(despues);
    EjecutarInforme(d, {}, *otra);
    EXPECT_NE(despues.str().find("tarde"), std::string::npos) << despues.str();
}

// The detail query names a table that does not exist; the run throws instead of returning a
// summary, and the message names the detail query and the missing table.
TEST_F(Informe, AFailingQueryNamesTheQuery) {
    ResumenEjecucion r;
    try {
        Ejecutar(Def(R"j("bands": {})j", "SELECT nada FROM ninguna WHERE x = ?"), r);
        ADD_FAILURE() << "ran";
    } catch (const ErrorOvrin& e) {
        EXPECT_NE(e.Descripcion().find("detail"), std::string::npos) << e.Descripcion();
        EXPECT_NE(e.Descripcion().find("ninguna"), std::string::npos) << e.Descripcion();
    }
}

TEST_F(Informe, UserVariablesDataVariablesLocalsAndSumReachTheFormulas) {
    ResumenEjecucion r;
    const std::string salida = Ejecutar(Def(R"j(
        "variables": {"DOBLE": "L.IMPORTE * 2"},
        "dataVarChanges": [{"fromRecord": 0, "variables": {"TRAMO": "bajo"}},
                           {"fromRecord": 3, "variables": {"TRAMO": "alto"}}],
        "bands": {
          "reportHeader": {"locals": {"DOC": "M.NOMBRE + '!'"},
                           "fields": [{"name": "todo", "formula": "Sum(L.IMPORTE)"}, {"name": "doc", "formula": "DOC"}]},
          "detail": {"fields": [{"name": "d", "formula": "DOBLE"}, {"name": "t", "formula": "TRAMO"},
                                {"name": "hasta", "formula": "Sum(L.IMPORTE)"}, {"name": "p", "formula": "Previous(L.N)"},
                                {"name": "s", "formula": "Next(L.N)"}, {"name": "u", "formula": "IsLastRecord()"}]}})j"),
                                        r, true);
    // A document without records has nothing to sum over: the engine
    // evaluates the formula once, without a record, and it fails.
    ASSERT_EQ(r.fallos.size(), 1u);
    EXPECT_EQ(r.fallos[0].ruta, "/bands/reportHeader/fields/0/formula");
    EXPECT_EQ(r.fallos[0].veces, 1);
    // In the report header Sum() gives the document's whole total, 18.85, while in the detail it
    // runs up: 10.10 at record 1, 16.35 at 4, 18.85 at 5. Previous is null on the first record and
    // Next on the last, where IsLastRecord turns true; TRAMO reads "bajo" at record 1 and "alto"
    // at records 4 and 5.
    for (const char* linea : {
             R"j("band":"reportHeader","fields":{"todo":18.85,"doc":"Ana!"}})j",
             R"j("record":1,"fields":{"d":20.20,"t":"bajo","hasta":10.10,"p":null,"s":2,"u":false}})j",
             R"j("record":4,"fields":{"d":2,"t":"alto","hasta":16.35,"p":3,"s":5,"u":false}})j",
             R"j("record":5,"fields":{"d":5,"t":"alto","hasta":18.85,"p":4,"s":null,"u":true}})j",
         }) {
        EXPECT_NE(salida.find(linea), std::string::npos) << linea << "\n" << salida;
    }
}

TEST(Jsonl, TextsAreEscapedAndBrokenUtf8Repaired) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> casos[] = {
        {"plain ~\x7F", "\"plain ~\x7F\""},
        {"a\"b\\c", R"("a\"b\\c")"},
        {std::string("\n\r\t\x01\x1F", 5), R"("\n\r\t\u0001\u001f")"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"\xC0\x80", "\"" + fffd + fffd + "\""},                  // overlong
        {"\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},       // surrogate
        {"x\xE2\x82", "\"x" + fffd + fffd + "\""},                // cut short
        {"\xF5\x80\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},  // past U+10FFFF
    };
    for (const auto& [texto, json] : casos) {
        std::string s;
        EscribirTextoJson(texto, s);
        EXPECT_EQ(s, json) << texto;
    }
}

TEST(Jsonl, ABandsFixedPartsAreWrittenAlikeForEveryRecord) {
    Banda banda;
    banda.nombre = "de\"talle";
    Campo literal, barras, valor;
    literal.nombre = "t";
    literal.texto = "\"x\"";
    barras.nombre = "qr";
    barras.formula = "L.C";
    barras.barcode = "QR";
    valor.nombre = "v\\";
    valor.formula = "L.V";
    std::ostringstream o;
    {
        auto salida = CrearSalidaJsonl(o);
        BandaImpresa b;
        b.banda = &banda;
        b.documento = 1;
        b.pagina = 2;
        b.totalPaginas = 3;
        // A registro of 0 prints as record 1 and 1 as 2; the -1 set further down leaves "record"
        // out.
        for (std::int64_t r = 0; r < 2; ++r) {
            b.registro = r;
            // A literal prints its text, the barcode field prints as an object with its type and
            // content, and the value field prints its value.
            b.campos = {CampoImpreso{&literal, Valor(), "\"x\"", Valor(), false},
                        CampoImpreso{&barras, Valor::Texto("c" + std::to_string(r)), "", Valor(), r == 1},
                        CampoImpreso{&valor, Valor::Entero(r), "", Valor(), false}};
            // With the field's error flag set, this text is written as the barcode's "error".
            if (r == 1) b.campos[1].texto = "[no cabe]";
            salida->Banda(b);
        }
        // The same band with fewer fields, as a band without its barcode.
        b.registro = -1;
        // Dropping the barcode field must not shift the other fields' names: the third line holds
        // only t and the value field.
        b.campos.erase(b.campos.begin() + 1);
        salida->Banda(b);
        // Another definition's band and fields at the same addresses.
        banda.nombre = "otra";
        // Band and fields keep their addresses, yet the last line must show the new names, and the
        // value field, now with no formula and a text, prints "z" as text.
        literal.nombre = "u";
        literal.texto = "y";
        valor.formula.clear();
        valor.texto = "z";
        b.campos[1].texto = "z";
        salida->Banda(b);
        salida->Fin();
    }
    EXPECT_EQ(o.str(),
              R"({"document":1,"page":2,"pages":3,"band":"de\"talle","record":1,"fields":{"t":"\"x\"","qr":{"barcode":"QR","content":"c0"},"v\\":0}})"
              "\n"
              R"({"document":1,"page":2,"pages":3,"band":"de\"talle","record":2,"fields":{"t":"\"x\"","qr":{"barcode":"QR","content":"c1","error":"[no cabe]"},"v\\":1}})"
              "\n"
              R"({"document":1,"page":2,"pages":3,"band":"de\"talle","fields":{"t":"\"x\"","v\\":1}})"
              "\n"
              R"({"document":1,"page":2,"pages":3,"band":"otra","fields":{"u":"y","v\\":"z"}})"
              "\n");
}

// "yes" reads as true but "si" is refused; 2024-02-29 is a leap day and 2023-02-29 is not; a
// number may not use an exponent, an integer may not have a fraction, and hour 25 is refused;
// "3.50" keeps its two decimals.
TEST(Parametros, ReadByTheirType) {
    EXPECT_EQ(LeerParametro("P", "integer", "-12").ComoEntero(), -12);
    EXPECT_EQ(LeerParametro("P", "number", "3.50").Decimales(), 2);
    EXPECT_TRUE(LeerParametro("P", "date", "2024-02-29").EsFecha());
    EXPECT_TRUE(LeerParametro("P", "timestamp", "2024-02-29 10:11:12.5").EsMarca());
    EXPECT_TRUE(LeerParametro("P", "boolean", "yes").ComoLogico());
    EXPECT_EQ(LeerParametro("P", "text", "a'b").ComoTexto(), "a'b");
    for (auto [tipo, texto] : {std::pair{"integer", "1.5"}, {"number", "1e3"}, {"date", "2023-02-29"}, {"date", "24-1-1"},
                               {"timestamp", "2024-01-01 25:00"}, {"boolean", "si"}}) {
        EXPECT_THROW(LeerParametro("P", tipo, texto), ErrorParametro) << tipo << " " << texto;
    }
}

TEST_F(Informe, MasterFromCsvAndDetailsFromJsonLines) {
    // The filter binds a master value holding a quote and a semicolon.
    std::ofstream(carpeta_ / "clientes.csv", std::ios::binary)
        << "ID;NOMBRE;ALTA\r\n1;Ana;2024-01-05\r\n2;\"O'Brien\"\"; x\";2024-02-01\r\n3;Nadie;\r\n";
    // The CSV above uses ; with CRLF line ends and a quoted name whose doubled quote reads as one;
    // this JSONL file has a blank line between records, and the third client's empty ALTA reads as
    // null.
    std::ofstream(carpeta_ / "lineas.jsonl", std::ios::binary)
        << "{\"CLIENTE\": \"Ana\", \"IMPORTE\": 10.10}\n"
           "{\"CLIENTE\": \"O'Brien\\\"; x\", \"IMPORTE\": 3.33}\n\n"
           "{\"CLIENTE\": \"Ana\", \"IMPORTE\": 0.20}\n";
    ResumenEjecucion r;
    const std::string salida = Ejecutar(R"j({
        "sources": {"c": {"type": "csv", "path": "clientes.csv", "delimiter": ";", "columns": {"ALTA": "date"}},
                    "l": {"type": "jsonl", "path": "lineas.jsonl"}},
        "master": {"source": "c", "alias": "M"},
        "detail": {"source": "l", "alias": "L", "filter": ["CLIENTE"], "params": ["M.NOMBRE"]},
        "accumulators": {"T": "L.IMPORTE"},
        "bands": {"detail": {"fields": [{"name": "i", "formula": "L.IMPORTE"}]},
                  "reportFooter": {"fields": [{"name": "n", "formula": "M.NOMBRE"}, {"name": "a", "formula": "M.ALTA"},
                                              {"name": "t", "formula": "SUM.T"}]}}})j",
                                        r, true);
    // The first client's lines in file order are 10.10 then 0.20, so record 2 is 0.20 and the
    // total 10.30; the second client's line is matched on CLIENTE despite its quote and semicolon.
    for (const char* linea : {
             R"j({"document":1,"page":1,"pages":1,"band":"detail","record":2,"fields":{"i":0.20}})j",
             R"j("band":"reportFooter","fields":{"n":"Ana","a":"2024-01-05","t":10.30}})j",
             R"j({"document":2,"page":1,"pages":1,"band":"detail","record":1,"fields":{"i":3.33}})j",
             R"j("band":"reportFooter","fields":{"n":"O'Brien\"; x","a":"2024-02-01","t":3.33}})j",
             R"j("band":"reportFooter","fields":{"n":"Nadie","a":null,"t":0}})j",
         }) {
        EXPECT_NE(salida.find(linea), std::string::npos) << linea << "\n" << salida;
    }
}

}  // namespace
}  // namespace ovrin::informe
