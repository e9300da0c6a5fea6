// `ovrin run --format pdf` on the example invoice, read back the way a
// person would read the paper: the words where pdftotext finds them on each
// page, and every QR code decoded from the page rasterised by pdftoppm. The
// expected invoices are worked out from the database on their own.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "LecturaImagen.h"

namespace {

using ovrin::prueba::CarpetaTemporal;
using ovrin::prueba::Comillas;

// Millimetres on the page in the points pdftotext reports.
constexpr double kPt = 72 / 25.4;

struct Palabra {
    std::string texto;
    double x0, y0, x1, y1;
};

struct Pagina {
    double ancho = 0, alto = 0;
    std::vector<Palabra> palabras;

    // Every word equal to `t`.
    std::vector<const Palabra*> Todas(const std::string& t) const {
        std::vector<const Palabra*> r;
        for (const auto& p : palabras)
            if (p.texto == t) r.push_back(&p);
        return r;
    }
    // The words of the line whose middle is at `y`, left to right.
    std::string Linea(double y) const {
        std::vector<const Palabra*> r;
        for (const auto& p : palabras)
            if (std::abs((p.y0 + p.y1) / 2 - y) < 2) r.push_back(&p);
        std::sort(r.begin(), r.end(), [](auto a, auto b) { return a->x0 < b->x0; });
        std::string s;
        for (auto p : r) s += (s.empty() ? "" : " ") + p->texto;
        return s;
    }
};

std::string Desescapar(std::string s) {
    const std::pair<const char*, const char*> kEntidades[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [e, c] : kEntidades)
        for (std::size_t p; (p = s.find(e)) != std::string::npos;) s.replace(p, std::string(e).size(), c);
    return s;
}

double Atributo(const std::string& linea, const std::string& nombre) {
    const auto p = linea.find(nombre + "=\"");
    return p == std::string::npos ? 0 : std::stod(linea.substr(p + nombre.size() + 2));
}

std::vector<Pagina> Palabras(const std::string& pdf) {
    std::vector<Pagina> paginas;
    FILE* f = popen(("pdftotext -bbox " + Comillas(pdf) + " -").c_str(), "r");
    if (!f) return paginas;
    std::string todo;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) todo.append(buf, n);
    pclose(f);
    std::istringstream lineas(todo);
    for (std::string l; std::getline(lineas, l);) {
        if (l.find("<page ") != std::string::npos) {
            paginas.push_back({Atributo(l, "width"), Atributo(l, "height"), {}});
        } else if (l.find("<word ") != std::string::npos && !paginas.empty()) {
            const auto a = l.find('>') + 1, b = l.rfind("</word>");
            paginas.back().palabras.push_back({Desescapar(l.substr(a, b - a)), Atributo(l, "xMin"), Atributo(l, "yMin"),
                                               Atributo(l, "xMax"), Atributo(l, "yMax")});
        }
    }
    return paginas;
}

struct Factura {
    std::string numero, cliente;
    std::vector<long long> importes;  // cents, by line
    long long total = 0;              // cents
};

// 1234567 cents as the mask "@E 9,999,999.99" prints it: "12.345,67".
std::string Euros(long long c) {
    std::string e = std::to_string(c / 100);
    for (int i = static_cast<int>(e.size()) - 3; i > 0; i -= 3) e.insert(static_cast<std::size_t>(i), ".");
    char d[8];
    std::snprintf(d, sizeof d, ",%02lld", c % 100);
    return e + d;
}

std::vector<Factura> Facturas(const std::string& db) {
    sqlite3* c = nullptr;
    std::vector<Factura> r;
    if (sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return r;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c,
                       "SELECT f.id, f.serie || '-' || printf('%06d', f.numero), c.nombre FROM facturas f "
                       "JOIN clientes c ON c.id = f.cliente_id WHERE f.serie = 'A' ORDER BY f.numero",
                       -1, &s, nullptr);
    std::vector<long long> ids;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ids.push_back(sqlite3_column_int64(s, 0));
        r.push_back({reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                     reinterpret_cast<const char*>(sqlite3_column_text(s, 2)), {}, 0});
    }
    sqlite3_finalize(s);
    sqlite3_prepare_v2(c, "SELECT importe, iva FROM lineas WHERE factura_id = ? ORDER BY linea", -1, &s, nullptr);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        sqlite3_bind_int64(s, 1, ids[i]);
        std::map<int, long long> bases;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const long long centimos = std::llround(sqlite3_column_double(s, 0) * 100);
            r[i].importes.push_back(centimos);
            bases[sqlite3_column_int(s, 1)] += centimos;
        }
        sqlite3_reset(s);
        // Each rate's tax rounded to the cent, halves away from zero.
        for (const auto& [tipo, base] : bases) r[i].total += base + (base * tipo + 50) / 100;
    }
    sqlite3_finalize(s);
    sqlite3_close(c);
    return r;
}

std::string DatosDePago(const Factura& f) {
    char total[32];
    std::snprintf(total, sizeof total, "%lld.%02lld", f.total / 100, f.total % 100);
    return "BCD\n002\n1\nSCT\n\nOVRIN DEMO SL\nES9121000418450200051332\nEUR" + std::string(total) + "\n\n\nFactura " +
           f.numero;
}

int Ovrin(const std::string& args, std::string* error = nullptr) {
    CarpetaTemporal t;
    const std::string orden = std::string("'") + OVRIN_BINARIO + "' " + args + " 2> " + Comillas(t / "err");
    const int st = std::system(orden.c_str());
    if (error) {
        std::ifstream f(t / "err");
        error->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(RunPdf, FacturaDeEjemploImpresa) {
    CarpetaTemporal t;
    const std::string pdf = t / "facturas.pdf";
    std::string error;
    ASSERT_EQ(Ovrin("run casos/factura/factura-pdf.json --format pdf -o " + Comillas(pdf), &error), 0) << error;
    EXPECT_EQ(error, "");
    const std::vector<Factura> facturas = Facturas("casos/factura/factura.db");
    const std::vector<Pagina> paginas = Palabras(pdf);
    ASSERT_EQ(facturas.size(), 4u);
    ASSERT_FALSE(paginas.empty());

    std::size_t p = 0;
    bool continuada = false;
    std::vector<double> fondo(paginas.size(), 0);  // foot of each page's last table row
    for (const Factura& f : facturas) {
        SCOPED_TRACE("invoice " + f.numero);
        const std::size_t primera = p;
        std::size_t linea = 0;
        // Pages of this invoice: the number under "FACTURA", top right.
        for (; p < paginas.size(); ++p) {
            const Pagina& pg = paginas[p];
            bool cabecera = false;
            for (const Palabra* w : pg.Todas(f.numero)) cabecera = cabecera || (w->x0 > pg.ancho / 2 && w->y1 < 45 * kPt);
            if (!cabecera) break;
            SCOPED_TRACE("page " + std::to_string(p + 1));
            // The customer, in the address box on the right of the first
            // page, above the table.
            if (p == primera) {
                bool enCaja = false;
                for (const Palabra* w : pg.Todas(f.cliente.substr(0, f.cliente.find(' '))))
                    enCaja = enCaja || (w->x0 > (18 + 95) * kPt && w->y1 < 90 * kPt);
                EXPECT_TRUE(enCaja) << f.cliente;
            }
            // The lines, in order down the table, each with its amount at
            // the right edge of its row.
            double y = 0;
            while (linea < f.importes.size()) {
                const std::string recno = std::to_string(linea + 1);
                const Palabra* fila = nullptr;
                for (const Palabra* w : pg.Todas(recno))
                    if (w->x1 < (18 + 10) * kPt && w->y0 > y) fila = fila ? fila : w;
                if (!fila) break;
                const std::string texto = pg.Linea((fila->y0 + fila->y1) / 2);
                EXPECT_EQ(texto.substr(texto.rfind(' ') + 1), Euros(f.importes[linea])) << texto;
                y = fila->y1;
                ++linea;
            }
            // A table that goes on repeats its titles.
            if (y > 0) {
                EXPECT_EQ(pg.Todas("Descripción").size(), 1u);
            }
            if (p > primera && y > 0) continuada = true;
            fondo[p] = y;
        }
        const std::size_t total = p - primera;
        ASSERT_GT(total, 0u) << "no page shows the invoice";
        EXPECT_EQ(linea, f.importes.size()) << "lines missing";
        for (std::size_t k = 0; k < total; ++k) {
            // "Página N de M", bottom right.
            const Pagina& pg = paginas[primera + k];
            const std::string pie = "Página " + std::to_string(k + 1) + " de " + std::to_string(total);
            const auto marcas = pg.Todas("Página");
            ASSERT_EQ(marcas.size(), 1u);
            const std::string linea = pg.Linea((marcas[0]->y0 + marcas[0]->y1) / 2);
            EXPECT_EQ(linea.substr(linea.rfind("Página")), pie);
            EXPECT_GT(marcas[0]->y0, pg.alto - 20 * kPt);
            EXPECT_GT(marcas[0]->x0, pg.ancho * 0.6);
            // The total on the last page only, on the right, below the lines.
            const auto totales = pg.Todas(Euros(f.total));
            const bool ultima = k + 1 == total;
            bool totalALaDerecha = false;
            for (const Palabra* w : totales)
                totalALaDerecha = totalALaDerecha || (w->x0 > pg.ancho / 2 && w->y0 > fondo[primera + k]);
            EXPECT_EQ(totalALaDerecha, ultima);
        }
    }
    EXPECT_EQ(p, paginas.size()) << "pages that belong to no invoice";
    EXPECT_TRUE(continuada) << "no invoice's table went on to a second page";

    // Every QR code on every page holds its invoice's payment data; there is
    // one per invoice, on its last page.
    const auto imagenes = ovrin::prueba::PaginasPdf(pdf, 150);
    ASSERT_EQ(imagenes.size(), paginas.size());
    std::vector<std::string> leidos;
    for (const auto& img : imagenes)
        for (const auto& r : ovrin::prueba::DecodificarTodos(img, ZXing::BarcodeFormat::QRCode)) leidos.push_back(r.text());
    std::vector<std::string> esperados;
    for (const Factura& f : facturas) esperados.push_back(DatosDePago(f));
    EXPECT_EQ(leidos, esperados);
}

// Faults of a PDF run: a font that is not installed falls back and is
// reported once however often it is used; a barcode whose content fails
// prints its error value in place and is listed; both make the exit status 1
// unless errors are allowed.
TEST(RunPdf, FuenteQueFaltaYBarcodeQueFalla) {
    CarpetaTemporal t;
    const std::string db = std::filesystem::absolute("casos/factura/factura.db").string();
    std::ofstream(t / "malo.json") << R"({"sources": {"db": {"type": "sqlite", "path": ")" << db << R"("}},
 "detail": {"alias": "L", "sql": "SELECT linea AS N, codigo AS C FROM lineas WHERE factura_id = 3 ORDER BY linea"},
 "page": {"size": "A5", "lines": 30},
 "bands": {"detail": {"fields": [
   {"name": "n", "formula": "L.N", "box": {"x": 0, "y": 0, "width": 10}, "font": {"family": "Ovrin Sin Fuente"}},
   {"name": "c", "formula": "L.C", "box": {"x": 12, "y": 0, "width": 30}, "font": {"family": "Ovrin Sin Fuente", "bold": true}},
   {"name": "ean", "barcode": "EAN13", "content": "'4006381333930'", "box": {"x": 45, "y": 0, "width": 60}}]}}})";
    const std::string pdf = t / "malo.pdf";
    std::string error;
    EXPECT_EQ(Ovrin("run " + Comillas(t / "malo.json") + " --format pdf -o " + Comillas(pdf), &error), 1);
    const std::string aviso = "warning: font \"Ovrin Sin Fuente\" is not installed";
    ASSERT_NE(error.find(aviso), std::string::npos) << error;
    EXPECT_EQ(error.find(aviso, error.find(aviso) + 1), std::string::npos) << "reported more than once:\n" << error;
    EXPECT_NE(error.find("field ean: '4006381333930' -> [Digito de control EAN-13 no valido.] (9 times)"),
              std::string::npos)
        << error;
    const auto paginas = Palabras(pdf);
    ASSERT_EQ(paginas.size(), 1u);
    EXPECT_EQ(paginas[0].Todas("[Digito").size(), 9u);
    EXPECT_EQ(Ovrin("run " + Comillas(t / "malo.json") + " --format pdf --allow-errors -o " + Comillas(pdf)), 0);
}

// Without --format, the output file's name picks it.
TEST(RunPdf, ElNombreDelFicheroEligeElFormato) {
    CarpetaTemporal t;
    const std::string db = std::filesystem::absolute("casos/factura/factura.db").string();
    std::ofstream(t / "r.json") << R"({"sources": {"db": {"type": "sqlite", "path": ")" << db << R"("}},
 "detail": {"alias": "L", "sql": "SELECT linea AS N FROM lineas WHERE factura_id = 3 ORDER BY linea"},
 "bands": {"detail": {"fields": [{"name": "n", "formula": "L.N", "column": 0, "width": 4}]}}})";
    const std::pair<const char*, const char*> kCasos[] = {{"a.pdf", "%PDF-"}, {"b.JSONL", "{"}, {"c.txt", "1\n2\n"}};
    for (const auto& [nombre, comienzo] : kCasos) {
        EXPECT_EQ(Ovrin("run " + Comillas(t / "r.json") + " -o " + Comillas(t / nombre)), 0) << nombre;
        std::ifstream f(t / nombre, std::ios::binary);
        std::string inicio(std::string_view(comienzo).size(), '\0');
        f.read(inicio.data(), static_cast<std::streamsize>(inicio.size()));
        EXPECT_EQ(inicio, comienzo) << nombre;
    }
}

}  // namespace
