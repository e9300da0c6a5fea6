// Transform and its report masks ("@E 999.999,99", "9,999.99", "99/99/9999").
// Each trimmed mask text is analysed once into a plan record kept in
// hTransformPlanCache; later calls do one look-up and the number layout.
#include <algorithm>
#include <iterator>
#include <string>

#include "functions/TFuncFormulas.h"
#include "functions/internal/Comun.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"

namespace ovrin {

using funciones::TextoDe;

namespace {

// Field order of a plan record as built here; read by position, by key when a
// record of another shape was stored from outside.
constexpr std::string_view kCampos[] = {"cMask", "nDecimals", "cDecimal", "cThousands", "lDateMask"};
// The enumerators are positions in kCampos and also the order of the Asignar calls in
// PlanDeMascara, so the three must stay in step.
enum Campo { kPlantilla, kDecimales, kMarcaDecimal, kMarcaMiles, kEsFecha };

// The entry at the field's own position is checked first, by short-text identity or by an equal
// text key. Only on a mismatch is the key looked up by name. A missing field gives a static nil,
// so callers test its type.
const Valor& CampoPlan(const ValorHash& plan, Campo campo) {
    static const Valor kNil;
    // The names are short enough to live inside a value: the same name is
    // the same sixteen bytes.
    static const Valor kClaves[] = {Valor::Texto(kCampos[0]), Valor::Texto(kCampos[1]), Valor::Texto(kCampos[2]),
                                    Valor::Texto(kCampos[3]), Valor::Texto(kCampos[4])};
    static_assert(std::size(kCampos) == std::size(kClaves));
    const auto& entradas = plan.Entradas();
    const auto i = static_cast<std::size_t>(campo);
    if (i < entradas.size() && (entradas[i].first.MismoTextoCorto(kClaves[i]) ||
                                (entradas[i].first.EsTexto() && entradas[i].first.ComoTexto() == kCampos[i])))
        return entradas[i].second;
    const Valor* v = plan.Buscar(kCampos[i]);
    return v ? *v : kNil;
}

// Finds "@E" or "@e" anywhere in the mask, while PlantillaDeMascara strips it only at the start:
// "99 @E" counts as European but keeps its whole template.
bool EsEuropea(std::string_view mascara) noexcept {
    for (std::size_t i = 0; i + 1 < mascara.size(); ++i)
        if (mascara[i] == '@' && (mascara[i + 1] == 'E' || mascara[i + 1] == 'e')) return true;
    return false;
}

}  // namespace

namespace funciones {

std::string_view PlantillaDeMascara(std::string_view mascaraRecortada) noexcept {
    const std::string_view m = RecortarAmbos(mascaraRecortada);
    // "@E 999.999,99" gives "999.999,99".
    if (m.size() >= 2 && m[0] == '@' && (m[1] == 'E' || m[1] == 'e')) return RecortarAmbos(m.substr(2));
    return m;
}

int DecimalesDePlantilla(std::string_view plantilla) noexcept {
    // The last separator of either kind is the decimal mark.
    const std::size_t p = plantilla.find_last_of(".,");
    if (p == std::string_view::npos) return 0;
    int n = 0;
    for (char c : plantilla.substr(p + 1))
        if (c == '0' || c == '#' || c == '9') ++n;
    return n;
}

bool PlantillaUsaMiles(std::string_view plantilla) noexcept {
    // Both separators are required: "9,999" alone does not group thousands.
    return plantilla.find('.') != std::string_view::npos && plantilla.find(',') != std::string_view::npos;
}

namespace {

// Sign, integer part and the fraction from the decimal mark on.
struct PartesNumero {
    std::string_view signo, entera, fraccion;
};

PartesNumero Partir(std::string_view texto, std::string_view marcaDecimal) noexcept {
    PartesNumero p;
    // Only a first character of '-' or '+' is taken as the sign.
    if (!texto.empty() && (texto[0] == '-' || texto[0] == '+')) {
        p.signo = texto.substr(0, 1);
        texto.remove_prefix(1);
    }
    // A one-character mark is found as a character. An empty mark means no fraction. The fraction
    // keeps the mark itself.
    std::size_t marca = marcaDecimal.size() == 1 ? texto.find(marcaDecimal.front())
                        : marcaDecimal.empty()  ? std::string_view::npos
                                                : texto.find(marcaDecimal);
    if (marca == std::string_view::npos) marca = texto.size();
    p.entera = texto.substr(0, marca);
    p.fraccion = texto.substr(marca);
    return p;
}

}  // namespace

std::size_t LargoMarcasMiles(std::string_view texto, std::string_view marcaDecimal,
                             std::string_view marcaMiles) noexcept {
    const std::size_t digitos = Partir(texto, marcaDecimal).entera.size();
    // For "1234567,89" the whole part has 7 digits: (7 - 1) / 3 = 2 marks, each the length of the
    // thousands mark.
    return digitos == 0 ? 0 : (digitos - 1) / 3 * marcaMiles.size();
}

void ConSeparadorMiles(std::string_view texto, std::string_view marcaDecimal, std::string_view marcaMiles,
                       TextoEnPila& salida) {
    const PartesNumero p = Partir(texto, marcaDecimal);
    const std::size_t largo = p.entera.size();
    // This must count the same marks as LargoMarcasMiles, since Transform sizes its padding from
    // that function.
    const std::size_t marcas = largo == 0 ? 0 : (largo - 1) / 3;
    // The exact length is reserved first, then written through the pointer.
    char* d = salida.Extender(p.signo.size() + largo + marcas * marcaMiles.size() + p.fraccion.size());
    d = std::copy(p.signo.begin(), p.signo.end(), d);
    for (std::size_t i = 0; i < largo; ++i) {
        // A mark goes before each digit whose remaining count is a multiple of three: "1234567"
        // becomes "1,234,567".
        if (i > 0 && (largo - i) % 3 == 0) d = std::copy(marcaMiles.begin(), marcaMiles.end(), d);
        *d++ = p.entera[i];
    }
    std::copy(p.fraccion.begin(), p.fraccion.end(), d);
}

}  // namespace funciones

Valor TFuncFormulas::ExtraerPlantillaNumericaTransform(const Valor& mascara) {
    std::string almacen;
    return Valor::Texto(funciones::PlantillaDeMascara(TextoDe(mascara, almacen)));
}

Valor TFuncFormulas::ContarDecimalesMascara(const Valor& plantilla) {
    std::string almacen;
    return Valor::Entero(funciones::DecimalesDePlantilla(TextoDe(plantilla, almacen)));
}

Valor TFuncFormulas::MascaraUsaMiles(const Valor& plantilla) {
    std::string almacen;
    return Valor::Logico(funciones::PlantillaUsaMiles(TextoDe(plantilla, almacen)));
}

Valor TFuncFormulas::AjustarAnchoMascaraNumerica(const Valor& texto, const Valor& plantilla) {
    std::string a1, a2;
    const std::string_view t = TextoDe(texto, a1);
    const std::size_t ancho = TextoDe(plantilla, a2).size();
    // A text as wide as the template or wider comes back unchanged, never cut.
    if (t.size() >= ancho) return texto.EsTexto() ? texto : Valor::Texto(t);
    if (!AnchoCabe(static_cast<std::int64_t>(ancho))) return Limite();
    funciones::TextoEnPila r;
    r.Repetir(' ', ancho - t.size());
    r.Agregar(t);
    return r.ComoValor();
}

Valor TFuncFormulas::AplicarSeparadorMiles(const Valor& texto, const Valor& marcaDecimal, const Valor& marcaMiles) {
    std::string a1, a2, a3;
    funciones::TextoEnPila r;
    funciones::ConSeparadorMiles(TextoDe(texto, a1), TextoDe(marcaDecimal, a2), TextoDe(marcaMiles, a3), r);
    return r.ComoValor();
}

Ref<ValorHash> TFuncFormulas::PlanDeMascara(std::string_view mascara) {
    // Read through a const view: a look-up is no change of the cache.
    const ValorHash& cache = *hTransformPlanCache;
    // The cache key is the mask text as passed (Transform passes it trimmed). A key whose entry is
    // not a hash is rebuilt and overwritten.
    if (const Valor* plan = cache.Buscar(mascara); plan && plan->EsHash()) return plan->RefHash();
    const std::string_view plantilla = funciones::PlantillaDeMascara(mascara);
    const bool europea = EsEuropea(mascara);
    Valor plan = Valor::NuevoHash();
    ValorHash& h = plan.ComoHash();
    h.Reservar(5);
    h.Asignar(kCampos[kPlantilla], Valor::Texto(plantilla));
    h.Asignar(kCampos[kDecimales], Valor::Entero(funciones::DecimalesDePlantilla(plantilla)));
    // European masks swap the marks: ',' for decimals and '.' for thousands. The thousands mark
    // stays empty unless the template holds both separators.
    h.Asignar(kCampos[kMarcaDecimal], Valor::Texto(europea ? "," : "."));
    h.Asignar(kCampos[kMarcaMiles],
              Valor::Texto(funciones::PlantillaUsaMiles(plantilla) ? (europea ? "." : ",") : ""));
    // The date test looks at the whole mask, "@E" included.
    h.Asignar(kCampos[kEsFecha], Valor::Logico(funciones::EsMascaraFechaTexto(mascara)));
    Ref<ValorHash> resultado = plan.RefHash();
    // The same record is returned to the caller and kept in the cache.
    hTransformPlanCache->Asignar(mascara, std::move(plan));
    return resultado;
}

Valor TFuncFormulas::Transform(const Valor& x, const Valor& mascara) {
    static const Valor kError = funciones::ErrorFuncion("Transform");
    if (x.EsNil() || mascara.EsNil()) return kError;
    std::string almacen;
    const std::string_view m = RecortarAmbos(TextoDe(mascara, almacen));
    // A blank mask gives the value's plain text.
    if (m.empty()) return ValorAString(x);

    const Ref<ValorHash> plan = PlanDeMascara(m);
    const Valor& esFecha = CampoPlan(*plan, kEsFecha);
    // A date mask whose value reads as no date falls through to the number handling below.
    if (esFecha.EsLogico() && esFecha.ComoLogico()) {
        const std::int32_t d = funciones::FechaDeValor(x);
        if (d != kFechaVacia) {
            return Valor::Texto(m == "99/99/9999" ? funciones::TextoFechaVisibleLarga(d)
                                                  : funciones::TextoFechaVisible(d));
        }
    }
    // Values that do not read as numbers get their plain text.
    if (!ovrin::EsNumerico(x)) return ValorAString(x);
    std::string texto;
    const Valor n = x.EsNumero() ? x : TextoANumero(TextoDe(x, texto));

    const Valor& decimales = CampoPlan(*plan, kDecimales);
    // A decimals field that is not a number counts as 0.
    const std::int64_t nDec = decimales.EsNumero() ? decimales.ComoEntero() : 0;
    if (presupuesto_) {
        // The template's width bounds its decimal count too.
        std::string a;
        if (!AnchoCabe(static_cast<std::int64_t>(TextoDe(CampoPlan(*plan, kPlantilla), a).size()))) return Limite();
    }
    std::string t;
    if (nDec > 0) {
        t = funciones::NumeroATextoRecortado(n, static_cast<int>(std::min<std::int64_t>(nDec, 255)));
    } else {
        // With no decimals, the number is printed in a 12-position field with 0 decimals, then
        // trimmed.
        t = std::string(RecortarAmbos(NumeroATextoFijo(n, 12, 0)));
    }

    std::string a1, a2, a3;
    const std::string_view marcaDecimal = TextoDe(CampoPlan(*plan, kMarcaDecimal), a1);
    const std::string_view marcaMiles = TextoDe(CampoPlan(*plan, kMarcaMiles), a2);
    // The decimal mark is swapped in before grouping, so Partir finds it. In the European case,
    // "1234.50" becomes "1234,50" and then "1.234,50".
    if (marcaDecimal != ".") {
        if (marcaDecimal.size() == 1) {
            for (char& c : t)
                if (c == '.') c = marcaDecimal[0];
        } else {
            t = ReemplazarOcurrencias(t, ".", marcaDecimal);
        }
    }
    // The result is laid out once, padding first, so that it is copied only
    // into its Valor.
    const bool conMiles = !EsTextoEnBlanco(marcaMiles);
    // The thousands marks are counted before they are written, so the padding is known first.
    const std::size_t largo = t.size() + (conMiles ? funciones::LargoMarcasMiles(t, marcaDecimal, marcaMiles) : 0);
    const std::size_t ancho = TextoDe(CampoPlan(*plan, kPlantilla), a3).size();
    funciones::TextoEnPila salida;
    // Padding is added only when the text is narrower than the template; a wider text is never
    // cut.
    if (largo < ancho) salida.Repetir(' ', ancho - largo);
    if (conMiles)
        funciones::ConSeparadorMiles(t, marcaDecimal, marcaMiles, salida);
    else
        salida.Agregar(t);
    return salida.ComoValor();
}

}  // namespace ovrin
