#include "ventana/dialogo_marcos.h"

#include <utility>

namespace ventana {

DialogoMarcos::DialogoMarcos(to_tables::DatosMarcos marcos) : datos_(std::move(marcos)) {}

void DialogoMarcos::FormActivate() {
    // With at most one frame record the list is not touched (it stays empty).
    if (std::vector<std::string> codigos = to_tables::CodigosParaLista(datos_); !codigos.empty())
        estado_.marcos = std::move(codigos);
    estado_.actual = estado_.marcos.empty() ? -1 : 0;
    ComboBoxPlantillaChange();
}

void DialogoMarcos::ListBox2Click(int fila) {
    if (fila < 0 || fila >= static_cast<int>(estado_.marcos.size())) return;
    estado_.actual = fila;
    ComboBoxPlantillaChange();
}

void DialogoMarcos::ComboBoxPlantillaChange() {
    const std::string actual =
        estado_.actual >= 0 ? estado_.marcos[static_cast<std::size_t>(estado_.actual)] : std::string();
    to_tables::DetalleMarco d = to_tables::Detalle(datos_, actual);
    estado_.nombre = std::move(d.nombre);
    estado_.fechaInicio = std::move(d.fechaInicio);
    estado_.fechaFin = std::move(d.fechaFin);
    // With at most one slot record the slot list is neither cleared nor filled.
    if (datos_.tramos.size() > 1) estado_.horas = std::move(d.etiquetas);
}

std::string DialogoMarcos::FormClose(const std::vector<bool>& seleccionados) {
    std::string mensaje;
    resultado_ = to_tables::CerrarSeleccion(estado_.marcos, seleccionados, mensaje);
    // With nothing to choose from, the run ends with its own message.
    if (resultado_.SinOpciones) {
        resultado_.SeleccionValida = false;
        return {};
    }
    return mensaje;
}

}  // namespace ventana
