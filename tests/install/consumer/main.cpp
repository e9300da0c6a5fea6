#include <values/Ayudantes.h>
#include <values/ValorHash.h>

int main() {
    ovrin::Valor h = ovrin::Valor::NuevoHash();
    h.ComoHash().Asignar("TOTAL", ovrin::Valor::Entero(100));
    return ovrin::ValorAString(ovrin::HashGet(h, ovrin::Valor::Texto("total"))) == "100" ? 0 : 1;
}
