// One field of a page layout as the PDF output draws it: its font and colour
// worked out once, and its texts shaped once each (labels, repeated values)
// and shown from then on.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "Color.h"
#include "Definicion.h"
#include "internal/DocumentoPdf.h"
#include "internal/Glifos.h"
#include "internal/Letras.h"

namespace ovrin::render::detalle {

// The font of a field: its own members, then the page's, then the default
// (a proportional family in a box, a monospaced one on the character grid,
// whose size then fits the grid).
struct EstiloTexto {
    std::string familia;
    double tamano = 0;  // points
    bool negrita = false;
    bool cursiva = false;
};
EstiloTexto EstiloDe(const informe::Campo& c, const informe::Pagina& p, double tamanoRejilla);
RefFuente Descripcion(const EstiloTexto& estilo);

class CampoPdf {
public:
    // `directo` shapes the field's single lines in its font; it is shared by
    // the fields of one font and must outlive them.
    CampoPdf(const informe::Campo& campo, const EstiloTexto& estilo, PangoContext* contexto,
             const FormadorDirecto& directo);

    // Shows `texto` in `r` by the field's alignment; one line clipped at the
    // box, or wrapped to its width when the field says so, clipped at its
    // foot.
    // Texts that need no clipping join `lote`.
    void Texto(DocumentoPdf& doc, const Rect& r, std::string_view texto, LoteGlifos& lote);

    const Color& Tinta() const noexcept { return color_; }

private:
    using Forma = TextoCompuesto;

    const informe::Campo& campo_;
    PangoContext* contexto_;
    RefFuente fuente_;
    const FormadorDirecto& directo_;
    Color color_ = kNegro;
    // Deliberately not noexcept: the standard library then keeps each key's
    // hash beside it, and a lookup no longer hashes the stored texts of its
    // bucket again.
    struct HashTexto {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Forma, HashTexto, std::equal_to<>> formas_;

    const Forma& FormaDe(std::string_view texto, double ancho);
};

}  // namespace ovrin::render::detalle
