// Where a document's detail records come from: replayed from memory, or
// read from a cursor as records of "ALIAS.COLUMN" to value.
#pragma once

#include <memory>
#include <vector>

#include "FuenteDatos.h"
#include "values/Valor.h"
#include "values/ValorHash.h"

namespace ovrin::informe::detalle {

class FilasDetalle {
public:
    virtual ~FilasDetalle() = default;
    // The next record, or false.
    virtual bool Siguiente(Valor& registro) = 0;
};

// Rows of a cursor as records; `memoria` holds the ones read ahead.
class FilasCursor final : public FilasDetalle {
public:
    FilasCursor(std::vector<Valor> memoria, std::unique_ptr<datos::Cursor> cursor, const std::vector<Valor>& claves)
        : memoria_(std::move(memoria)), cursor_(std::move(cursor)), claves_(claves) {}

    bool Siguiente(Valor& registro) override {
        if (pos_ < memoria_.size()) {
            registro = memoria_[pos_++];
            return true;
        }
        if (!memoria_.empty()) {
            memoria_.clear();
            memoria_.shrink_to_fit();
        }
        if (!cursor_ || !cursor_->Siguiente(fila_)) return false;
        registro = Registro(fila_, claves_);
        return true;
    }

    static Valor Registro(const std::vector<Valor>& fila, const std::vector<Valor>& claves) {
        auto h = Crear<ValorHash>();
        h->Reservar(claves.size());
        for (std::size_t i = 0; i < claves.size() && i < fila.size(); ++i) h->Asignar(claves[i], fila[i]);
        return Valor::Hash(h);
    }

private:
    std::vector<Valor> memoria_;
    std::size_t pos_ = 0;
    std::unique_ptr<datos::Cursor> cursor_;
    const std::vector<Valor>& claves_;
    std::vector<Valor> fila_;
};

class FilasMemoria final : public FilasDetalle {
public:
    explicit FilasMemoria(const std::vector<Valor>& filas) : filas_(filas) {}
    bool Siguiente(Valor& registro) override {
        if (pos_ >= filas_.size()) return false;
        registro = filas_[pos_++];
        return true;
    }

private:
    const std::vector<Valor>& filas_;
    std::size_t pos_ = 0;
};

class SinFilas final : public FilasDetalle {
public:
    bool Siguiente(Valor&) override { return false; }
};

}  // namespace ovrin::informe::detalle
