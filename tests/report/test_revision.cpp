// Checking a definition's formulas: each formula is checked with the names
// the runner has when it evaluates it, and reported under its JSON path.
#include <gtest/gtest.h>

#include "Definicion.h"
#include "Revision.h"

namespace ovrin::informe {
namespace {

// "PATH CODE" per finding, one line each.
std::string Resumen(const Revision& r) {
    std::string s;
    for (const auto& f : r.formulas) {
        for (const auto& h : f.hallazgos) s += f.ruta + " " + h.codigo + "\n";
    }
    return s;
}

Revision Revisar(const char* texto) {
    const Definicion d = LeerDefinicionTexto(texto, "prueba.json", "");
    return RevisarDefinicion(d, {{"M", {"ID", "FECHA"}}, {"L", {"IMPORTE", "IVA"}}});
}

constexpr const char* kBase = R"json({
  "parameters": {"SERIE": {"type": "text", "default": "A"}, "DESDE": {"type": "date", "default": "2024-01-01"}},
  "sources": {"db": {"type": "sqlite", "path": "x.db"}},
  "master": {"alias": "M", "sql": "s", "params": ["SERIE", "M.ID"]},
  "detail": {"alias": "L", "sql": "s", "params": ["M.ID", "L.IVA"]},
  "variables": {"PRIMERA": "SEGUNDA + 1", "SEGUNDA": "L.IMPORTE * 2", "TERCERA": "PRIMERA + VAR.SEGUNDA"},
  "accumulators": {"T": {"formula": "L.IMPORTE", "condition": "L.IVA = 21"}, "U": "L.IMPORT"},
  "groups": [{"name": "g", "key": "M.ID", "header": {"fields": [{"formula": "L.IMPORTE"}]}}],
  "bands": {
    "reportHeader": {"visible": "TOTAL > 0", "locals": {"TOTAL": "SUM.T"}, "fields": [{"formula": "TOTAL + M.ID + L.IVA"}]},
    "pageFooter": {"fields": [{"formula": "Page() + L.IVA"}]},
    "detail": {"fields": [{"formula": "L.IMPORTE + TOTAL"}, {"barcode": "QR", "content": "Mod(1)"}]}
  }
})json";

TEST(Revision, CadaFormulaConLosNombresDeSuMomento) {
    const Revision r = Revisar(kBase);
    EXPECT_EQ(Resumen(r),
              // A query's parameters run before its own rows exist.
              "/master/params/1 E-VAR\n"
              "/detail/params/1 E-VAR\n"
              // A user variable sees the values of the ones before it only.
              "/variables/PRIMERA E-VAR\n"
              // Accumulators: the amount and the condition apart.
              "/accumulators/T/condition E-OPERAND\n"
              "/accumulators/U E-VAR\n"
              // A band's locals are in force for its fields, not for its
              // condition; the report and page bands run outside any
              // detail record.
              "/bands/reportHeader/visible E-VAR\n"
              "/bands/reportHeader/fields/0/formula E-VAR\n"
              "/bands/detail/fields/0/formula E-VAR\n"
              "/bands/detail/fields/1/content E-FUNC\n"
              "/bands/pageFooter/fields/0/formula E-VAR\n");
    EXPECT_EQ(r.errores, 10);
    EXPECT_EQ(r.avisos, 0);
    EXPECT_EQ(r.revisadas, 18);
    // A query field out of reach is named as such; on a page band it fails
    // only on the pages printed outside a detail record.
    for (const auto& f : r.formulas) {
        const auto& h = f.hallazgos.front();
        if (f.ruta == "/bands/pageFooter/fields/0/formula") {
            EXPECT_TRUE(h.condicional);
            EXPECT_NE(h.mensaje.find("the last page's footer"), std::string::npos) << h.mensaje;
        }
        if (f.ruta == "/master/params/1") {
            EXPECT_FALSE(h.condicional);
            EXPECT_NE(h.mensaje.find("the master query's fields exist once its rows are read"), std::string::npos);
        }
        if (f.ruta == "/bands/reportHeader/visible") {
            EXPECT_FALSE(h.condicional);
        }
    }
}

TEST(Revision, LaCondicionDeUnaBandaHaceCondicionalesSusCampos) {
    const Revision r = Revisar(R"json({
      "bands": {"detail": {"visible": "Page() > 1", "fields": [{"formula": "Mod(1)"}]},
                "reportFooter": {"fields": [{"formula": "Mod(1)"}]}}
    })json");
    ASSERT_EQ(r.formulas.size(), 2u);
    EXPECT_TRUE(r.formulas[0].hallazgos.front().condicional);
    EXPECT_FALSE(r.formulas[1].hallazgos.front().condicional);
}

TEST(Revision, FuenteIlegibleDejaSusNombresSinComprobar) {
    const Definicion d = LeerDefinicionTexto(kBase, "prueba.json", "");
    const Revision r = RevisarDefinicion(d, {{"M", {"ID", "FECHA"}}});
    // L.IMPORT may be a column of the unread query; page footers still run
    // outside the detail records, whatever the query gives.
    EXPECT_EQ(Resumen(r).find("/accumulators/U"), std::string::npos);
    EXPECT_NE(Resumen(r).find("/bands/pageFooter/fields/0/formula E-VAR"), std::string::npos);
    EXPECT_NE(Resumen(r).find("/master/params/1 E-VAR"), std::string::npos);
}

TEST(Revision, LosTiposDeclaradosDanAvisos) {
    const Revision r = Revisar(R"json({
      "parameters": {"DESDE": {"type": "date", "default": "2024-01-01"}, "SERIE": {"type": "text"}},
      "bands": {"detail": {"fields": [{"formula": "DESDE + 30"}, {"formula": "Year(SERIE) == 2024"},
                                      {"formula": "DESDE == '01/01/24'"}, {"formula": "AddDays(DESDE, 30)"}]}}
    })json");
    EXPECT_EQ(Resumen(r),
              "/bands/detail/fields/0/formula W-JOIN\n"
              "/bands/detail/fields/1/formula W-ERRFLOW\n"
              "/bands/detail/fields/2/formula W-DATECMP\n");
}

}  // namespace
}  // namespace ovrin::informe
