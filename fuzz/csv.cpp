// Fuzz harness: CSV files read through the data source (quoting, delimiters,
// headers, declared kinds, filters); see FuenteFichero.h for the input's form
// and what is checked.
#include "FuenteFichero.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    ovrin::fuzz::LeerFicheroFuente("csv", "CSV", datos, n);
    return 0;
}
