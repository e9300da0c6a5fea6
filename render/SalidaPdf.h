// Report runs as PDF pages: the Salida that lays the printed bands out on the
// definition's page (size and margins in millimetres, its lines spread over
// the text area), with the fields' boxes, fonts and colours and the bands'
// lines and boxes. Text is shaped and measured by pango and kept as text
// (fonts embedded as subsets); barcode fields are drawn as symbols.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ovrin/report/Definicion.h"
#include "ovrin/report/Salida.h"

namespace ovrin::render {

class SalidaPdf : public informe::Salida {
public:
    // Fonts the definition names that are not installed, once each (the
    // text is set in another font): found when the output is made.
    virtual const std::vector<std::string>& Avisos() const = 0;
};

// A field with a box is placed by it; one without sits on a character grid
// of the page's columns and lines at its row and column, as in the text
// output. The definition and the stream must outlive the output; the stream
// receives each page as it is done and the document is complete after Fin();
// a write that failed leaves the stream's badbit set.
std::unique_ptr<SalidaPdf> CrearSalidaPdf(std::ostream& salida, const informe::Definicion& definicion);

}  // namespace ovrin::render
