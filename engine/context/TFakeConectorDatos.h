// An in-memory data connector: it hands the context the two records it was
// built with. The self-check program and `ovrin script` use it.
#pragma once

#include <string_view>

#include "ovrin/context/IConectorDatos.h"
#include "ovrin/values/Valor.h"

namespace ovrin {

class TFakeConectorDatos : public IConectorDatos {
public:
    // Each argument is kept when it is a record; anything else (nil included)
    // is replaced by a new empty record.
    static Ref<TFakeConectorDatos> New(const Valor& hVariables = Valor(), const Valor& hData = Valor());

    // The stored records themselves, not copies: changes made through them are
    // seen by every holder.
    Valor GetVariables() override;
    Valor GetData() override;

    std::string_view NombreClase() const noexcept override { return "TFakeConectorDatos"; }

    Valor hVariables;  // always a record
    Valor hData;       // always a record
};

}  // namespace ovrin
