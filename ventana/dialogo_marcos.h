#pragma once
// What the frame selection dialog decides, without any window toolkit: which
// frame codes it lists, what it shows for the current frame, and the close
// check that leaves MarcosSeleccionados and SeleccionValida.
//
// A front-end's dialog owns one DialogoMarcos and, after each handler, shows
// Estado(): `marcos` in ListBox2 (and the hidden ComboBoxPlantilla), `nombre`,
// `fechaInicio`, `fechaFin` in LabelNombre, LabelPlanFec1, LabelPlanFec2 and
// `horas` in ListBox1. Its events map onto the handlers:
//
//   first activation           -> FormActivate
//   a click on ListBox2        -> ListBox2Click(row with the focus)
//   any close (Continuar, close box, Esc)
//                              -> FormClose(selection of ListBox2); show the
//                                 message it returns, if any; always close
#include <string>
#include <vector>

#include "core/interaccion.h"
#include "to_tables/marcos.h"

namespace ventana {

struct EstadoDialogoMarcos {
    std::vector<std::string> marcos;   // the frame codes, document order (Windows-1252)
    int actual = -1;                   // the current frame: index into `marcos`, -1 none
    std::string nombre = "-", fechaInicio = "-", fechaFin = "-";
    std::vector<std::string> horas;    // slot labels of the current frame
};

// The frames of a document file read on their own, for a dialog shown
// outside a run (screenshots, tests).
using to_tables::LeerMarcos;

class DialogoMarcos {
public:
    // `marcos`: the frames and slots of the running conversion's document.
    explicit DialogoMarcos(to_tables::DatosMarcos marcos);

    // Lists the frame codes (only when the document has more than one frame
    // record); the first becomes the current frame.
    void FormActivate();
    // Makes entry `fila` the current frame and shows its details (a row
    // outside the list changes nothing).
    void ListBox2Click(int fila);
    // Shows the details of the current frame again.
    void ComboBoxPlantillaChange();
    // The close check over the selection of the list (`seleccionados[i]` for
    // entry i). Returns the message to show ("" for none); Resultado() then
    // holds the choice. With nothing to choose from, no message and SinOpciones.
    std::string FormClose(const std::vector<bool>& seleccionados);

    const EstadoDialogoMarcos& Estado() const { return estado_; }
    const core::EleccionMarcos& Resultado() const { return resultado_; }

private:
    to_tables::DatosMarcos datos_;
    EstadoDialogoMarcos estado_;
    core::EleccionMarcos resultado_;
};

}  // namespace ventana
