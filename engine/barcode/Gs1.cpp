// GS1 element strings: the application identifier table, the value checks
// and the separators.
#include "barcode/internal/Gs1.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ovrin::barras {

namespace {

// GS1 General Specifications, the application identifier table (section 3.2).
// An entry covers the AIs desde..hasta (same number of digits). Values have
// `minimo`..`maximo` characters of which the first `numericos` must be
// digits (the others from the 82-character set); `control` leading digits
// end in a modulo 10 check digit (0: none); `fecha` marks a YYMMDD date.
struct AiGs1 {
    std::string_view desde, hasta;
    std::uint8_t minimo, maximo, numericos, control;
    bool fecha;
};
constexpr std::array<AiGs1, 89> kAis{{
    // AIs          min max digits check date    meaning
    {"00", "00", 18, 18, 18, 18, false},        // SSCC
    {"01", "01", 14, 14, 14, 14, false},        // GTIN
    {"02", "02", 14, 14, 14, 14, false},        // GTIN of contained items
    {"10", "10", 1, 20, 0, 0, false},           // batch or lot
    {"11", "13", 6, 6, 6, 0, true},             // production, due, packaging date
    {"15", "17", 6, 6, 6, 0, true},             // best before, sell by, expiry date
    {"20", "20", 2, 2, 2, 0, false},            // variant
    {"21", "21", 1, 20, 0, 0, false},           // serial number
    {"22", "22", 1, 20, 0, 0, false},           // consumer product variant
    {"235", "235", 1, 28, 0, 0, false},         // third-party serial extension
    {"240", "241", 1, 30, 0, 0, false},         // additional product id, customer part number
    {"242", "242", 1, 6, 6, 0, false},          // made-to-order variation
    {"243", "243", 1, 20, 0, 0, false},         // packaging component number
    {"250", "251", 1, 30, 0, 0, false},         // secondary serial, reference to source entity
    {"253", "253", 13, 30, 13, 13, false},      // GDTI
    {"254", "254", 1, 20, 0, 0, false},         // GLN extension
    {"255", "255", 13, 25, 25, 13, false},      // GCN
    {"30", "30", 1, 8, 8, 0, false},            // variable count
    {"3100", "3169", 6, 6, 6, 0, false},        // trade measures (metric)
    {"3200", "3299", 6, 6, 6, 0, false},        // trade measures (imperial)
    {"3300", "3379", 6, 6, 6, 0, false},        // logistic measures
    {"3400", "3579", 6, 6, 6, 0, false},        // logistic and trade measures
    {"3600", "3699", 6, 6, 6, 0, false},        // trade and logistic measures
    {"37", "37", 1, 8, 8, 0, false},            // count of trade items
    {"3900", "3909", 1, 15, 15, 0, false},      // amount payable, local currency
    {"3910", "3919", 4, 18, 18, 0, false},      // amount payable with ISO currency
    {"3920", "3929", 1, 15, 15, 0, false},      // amount payable, single item
    {"3930", "3939", 4, 18, 18, 0, false},      // amount payable, single item, ISO currency
    {"3940", "3943", 4, 4, 4, 0, false},        // percentage discount of a coupon
    {"3950", "3955", 6, 6, 6, 0, false},        // amount payable per unit of measure
    {"400", "400", 1, 30, 0, 0, false},         // customer's purchase order
    {"401", "401", 1, 30, 0, 0, false},         // GINC
    {"402", "402", 17, 17, 17, 17, false},      // GSIN
    {"403", "403", 1, 30, 0, 0, false},         // routing code
    {"410", "417", 13, 13, 13, 13, false},      // GLNs: ship to, bill to, ... party
    {"420", "420", 1, 20, 0, 0, false},         // ship-to postal code
    {"421", "421", 4, 12, 3, 0, false},         // ship-to postal code with country
    {"422", "422", 3, 3, 3, 0, false},          // country of origin
    {"423", "423", 3, 15, 15, 0, false},        // countries of initial processing
    {"424", "424", 3, 3, 3, 0, false},          // country of processing
    {"425", "425", 3, 15, 15, 0, false},        // countries of disassembly
    {"426", "426", 3, 3, 3, 0, false},          // country of full process chain
    {"427", "427", 1, 3, 0, 0, false},          // country subdivision of origin
    {"7001", "7001", 13, 13, 13, 0, false},     // NATO stock number
    {"7002", "7002", 1, 30, 0, 0, false},       // meat carcass classification
    {"7003", "7003", 10, 10, 10, 0, false},     // expiration date and time
    {"7004", "7004", 1, 4, 4, 0, false},        // active potency
    {"7005", "7005", 1, 12, 0, 0, false},       // catch area
    {"7006", "7006", 6, 6, 6, 0, true},         // first freeze date
    {"7007", "7007", 6, 12, 12, 0, false},      // harvest date
    {"7008", "7008", 1, 3, 0, 0, false},        // species for fishery purposes
    {"7009", "7009", 1, 10, 0, 0, false},       // fishing gear type
    {"7010", "7010", 1, 2, 0, 0, false},        // production method
    {"7020", "7022", 1, 20, 0, 0, false},       // refurbishment lot, functional status, revision status
    {"7023", "7023", 1, 30, 0, 0, false},       // GIAI of an assembly
    {"7030", "7039", 4, 30, 3, 0, false},       // approval number of processor
    {"7040", "7040", 4, 4, 1, 0, false},        // GS1 UIC with extension
    {"710", "716", 1, 20, 0, 0, false},         // national healthcare reimbursement numbers
    {"7240", "7240", 1, 20, 0, 0, false},       // protocol id
    {"8001", "8001", 14, 14, 14, 0, false},     // roll products
    {"8002", "8002", 1, 20, 0, 0, false},       // cellular mobile telephone id
    {"8003", "8003", 14, 30, 14, 0, false},     // GRAI
    {"8004", "8004", 1, 30, 0, 0, false},       // GIAI
    {"8005", "8005", 6, 6, 6, 0, false},        // price per unit of measure
    {"8006", "8006", 18, 18, 18, 14, false},    // ITIP
    {"8007", "8007", 1, 34, 0, 0, false},       // IBAN
    {"8008", "8008", 8, 12, 12, 0, false},      // date and time of production
    {"8009", "8009", 1, 50, 0, 0, false},       // optically readable sensor indicator
    {"8010", "8010", 1, 30, 0, 0, false},       // CPID
    {"8011", "8011", 1, 12, 12, 0, false},      // CPID serial number
    {"8012", "8012", 1, 20, 0, 0, false},       // software version
    {"8013", "8013", 1, 25, 0, 0, false},       // GMN
    {"8017", "8018", 18, 18, 18, 18, false},    // GSRN provider, recipient
    {"8019", "8019", 1, 10, 10, 0, false},      // service relation instance number
    {"8020", "8020", 1, 25, 0, 0, false},       // payment slip reference number
    {"8026", "8026", 18, 18, 18, 14, false},    // ITIP of contained items
    {"8110", "8110", 1, 70, 0, 0, false},       // coupon code (North America)
    {"8111", "8111", 4, 4, 4, 0, false},        // loyalty points of a coupon
    {"8112", "8112", 1, 70, 0, 0, false},       // paperless coupon code
    {"8200", "8200", 1, 70, 0, 0, false},       // extended packaging URL
    {"90", "90", 1, 30, 0, 0, false},           // mutually agreed information
    {"91", "99", 1, 90, 0, 0, false},           // company internal information
    {"4300", "4301", 1, 35, 0, 0, false},       // ship-to company, contact name
    {"4302", "4306", 1, 70, 0, 0, false},       // ship-to address lines, suburb, locality, region
    {"4307", "4307", 2, 2, 0, 0, false},        // ship-to country code
    {"4308", "4308", 1, 30, 0, 0, false},       // ship-to telephone number
    {"4309", "4309", 20, 20, 20, 0, false},     // ship-to geolocation
    {"4321", "4323", 1, 1, 1, 0, false},        // dangerous goods, authority to leave, signature required
    {"4326", "4326", 6, 6, 6, 0, true},         // release date
}};

// GS1 General Specifications, the element strings of predefined length: a
// field whose AI starts with these two digits needs no separator after it.
constexpr std::array<std::string_view, 22> kLongitudPredefinida{{
    // AI prefixes
    "00", "01", "02", "03", "04", "11", "12", "13", "14", "15", "16",
    "17", "18", "19", "20", "31", "32", "33", "34", "35", "36", "41",
}};

bool EsDigito(char c) noexcept { return c >= '0' && c <= '9'; }

// The 82 characters an alphanumeric GS1 value may hold.
bool EsCaracterGs1(char c) noexcept {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || EsDigito(c)) return true;
    constexpr std::string_view kSignos = "!\"%&'()*+,-./:;<=>?_";
    return kSignos.find(c) != std::string_view::npos;
}

const AiGs1* BuscarAi(std::string_view ai) noexcept {
    for (const AiGs1& a : kAis)
        if (a.desde.size() == ai.size() && ai >= a.desde && ai <= a.hasta) return &a;
    return nullptr;
}

bool LongitudPredefinida(std::string_view ai) noexcept {
    const std::string_view p = ai.substr(0, 2);
    for (const std::string_view x : kLongitudPredefinida)
        if (p == x) return true;
    return false;
}

// Built by appending: g++ 12 at -O3 warns falsely on "(" + text + ")".
std::string Ai(std::string_view ai) {
    std::string r;
    r.reserve(ai.size() + 2);
    r.push_back('(');
    r.append(ai);
    r.push_back(')');
    return r;
}

// The value's faults, or "".
std::string ComprobarValor(std::string_view ai, const AiGs1& a, std::string_view valor) {
    if (valor.empty()) return "GS1: el AI " + Ai(ai) + " no tiene valor.";
    if (valor.size() > a.maximo)
        return "GS1: el valor del AI " + Ai(ai) + " supera " + std::to_string(a.maximo) + " caracteres.";
    if (valor.size() < a.minimo) {
        if (a.minimo == a.maximo && a.numericos == a.maximo)
            return "GS1: el AI " + Ai(ai) + " requiere " + std::to_string(a.minimo) + " digitos.";
        return "GS1: el valor del AI " + Ai(ai) + " requiere al menos " + std::to_string(a.minimo) + " caracteres.";
    }
    for (std::size_t i = 0; i < valor.size(); ++i) {
        if (i < a.numericos && !EsDigito(valor[i])) {
            if (a.numericos >= a.maximo) return "GS1: el AI " + Ai(ai) + " admite solo digitos.";
            return "GS1: el AI " + Ai(ai) + " requiere digitos en sus " + std::to_string(a.numericos) +
                   " primeros caracteres.";
        }
        if (!EsCaracterGs1(valor[i]))
            return "GS1: caracter no valido en el AI " + Ai(ai) + ": \"" + std::string(1, valor[i]) + "\".";
    }
    if (a.control > 0 && valor.size() >= a.control) {
        const int esperado = Gs1DigitoControl(valor.substr(0, a.control - 1u));
        if (valor[a.control - 1u] - '0' != esperado)
            return "GS1: digito de control no valido en el AI " + Ai(ai) + ": se esperaba " + std::to_string(esperado) +
                   ".";
    }
    if (a.fecha) {
        const int mes = (valor[2] - '0') * 10 + (valor[3] - '0');
        const int dia = (valor[4] - '0') * 10 + (valor[5] - '0');
        // Day 00 stands for the month's last day.
        if (mes < 1 || mes > 12 || dia > 31) return "GS1: fecha no valida en el AI " + Ai(ai) + ".";
    }
    return {};
}

}  // namespace

int Gs1DigitoControl(std::string_view digitos) noexcept {
    int suma = 0;
    int peso = 3;
    for (std::size_t i = digitos.size(); i-- > 0;) {
        suma += (EsDigito(digitos[i]) ? digitos[i] - '0' : 0) * peso;
        peso = 4 - peso;
    }
    return (10 - suma % 10) % 10;
}

std::string Gs1Analizar(std::string_view texto, std::string& datos) {
    datos.clear();
    if (texto.empty() || texto.front() != '(')
        return "GS1: el contenido debe empezar por un AI entre parentesis, como \"(01)\".";
    std::size_t p = 0;
    bool separadorPendiente = false;
    while (p < texto.size()) {
        // 1. "(AI)"
        const std::size_t cierre = texto.find(')', p);
        if (cierre == std::string_view::npos) return "GS1: falta \")\" tras \"" + std::string(texto.substr(p)) + "\".";
        const std::string_view ai = texto.substr(p + 1, cierre - p - 1);
        bool digitos = ai.size() >= 2 && ai.size() <= 4;
        for (const char c : ai) digitos = digitos && EsDigito(c);
        const AiGs1* a = digitos ? BuscarAi(ai) : nullptr;
        if (a == nullptr) return "GS1: el AI " + Ai(ai) + " no existe.";
        // 2. The value runs to the next "(" or the end.
        std::size_t fin = texto.find('(', cierre + 1);
        if (fin == std::string_view::npos) fin = texto.size();
        const std::string_view valor = texto.substr(cierre + 1, fin - cierre - 1);
        if (std::string e = ComprobarValor(ai, *a, valor); !e.empty()) return e;
        // 3. A separator closes the previous field only when another follows.
        if (separadorPendiente) datos.push_back(kSeparadorGs1);
        datos.append(ai);
        datos.append(valor);
        separadorPendiente = !LongitudPredefinida(ai);
        p = fin;
    }
    return {};
}

}  // namespace ovrin::barras
