// The data-connector role: what a report run's data source offers formulas.
#pragma once

#include "ovrin/values/Valor.h"

namespace ovrin {

class IConectorDatos : public Objeto {
public:
    // A record of variable name to value reflecting the source's current
    // state; asked each time the context assembles its variables. A result
    // that is not a hash counts as empty.
    virtual Valor GetVariables() = 0;
    // Any value, handed back unchanged by the context.
    virtual Valor GetData() = 0;
};

}  // namespace ovrin
