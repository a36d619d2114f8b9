#pragma once
// Everything a run asks or tells the user goes through this interface. The Qt
// window, the batch tool and the tests' fakes implement it. Texts are
// Windows-1252; paths are native.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace core {

// What the frame selection dialog leaves when it closes.
struct EleccionMarcos {
    bool SeleccionValida = false;
    std::string MarcosSeleccionados;  // one piece of exactly 10 characters per chosen frame
    // The dialog had nothing to choose from (its list stayed empty): no valid
    // choice is possible, and the run ends with a message instead of asking again.
    bool SinOpciones = false;
};

// The timetable frames of a run's document and their slots, as the frame
// selection dialog shows them (Windows-1252, untrimmed, document order).
struct MarcoHorario {
    std::string codigo;         // value 0 of the frame record
    std::string nombre;         // value 1
    std::string fechaInicio;    // value 2
    std::string fechaFin;       // value 3
};

struct DatosMarcos {
    bool cargado = false;                 // the document loaded
    std::vector<MarcoHorario> marcos;     // every JORNADAS_ESCOLARES record
    struct Tramo { std::string marco; std::string etiqueta; };  // values 4 and 1
    std::vector<Tramo> tramos;            // every TRAMOS_HORARIOS record
};

class Interaccion {
public:
    virtual ~Interaccion() = default;

    // The file-open dialog "Archivo XML" (filter *.xml, default extension xml).
    // nullopt when the user cancels.
    virtual std::optional<std::filesystem::path> ElegirDocumento() = 0;
    // The same dialog opened on `carpeta` (the folder of the last chosen
    // document, else the user's documents folder). By default ElegirDocumento.
    virtual std::optional<std::filesystem::path> ElegirDocumentoDesde(const std::filesystem::path& carpeta) {
        (void)carpeta;
        return ElegirDocumento();
    }

    // A plain message box with one OK button, captioned with the application title.
    virtual void Mensaje(const std::string& textoAnsi) = 0;

    // An error that ended the run (the toolkit's standard error box).
    virtual void Error(const std::string& textoAnsi) = 0;

    // Shows the frame selection dialog once over the frames of the running
    // conversion's document, taken from the run's own loaded copy (so the
    // dialog shows exactly what the run converts and the file is read once).
    // The caller shows it again while the choice is not valid.
    virtual EleccionMarcos ElegirMarcos(const DatosMarcos& marcos) = 0;
    // Whether ElegirMarcos asks the user (who takes a while to answer) rather
    // than answering by itself. Before asking, a run makes the checks that
    // would stop it after the answer, so that the user is not asked in vain.
    virtual bool PreguntaMarcos() const { return true; }

    // The application-wide wait cursor while a run works.
    virtual void Ocupado(bool ocupado) = 0;

    // A finished run's final message with its report: the plain message box
    // of Mensaje, whose "Detalles" part shows `informeAnsi` (the report as
    // text) and which also offers "Guardar informe\x85". True when the user
    // chose to save the report (the caller then asks for the file). By
    // default the plain message alone.
    virtual bool MensajeConInforme(const std::string& textoAnsi, const std::string& informeAnsi) {
        (void)informeAnsi;
        Mensaje(textoAnsi);
        return false;
    }

    // The save dialog "Guardar informe" (filter *.txt), opened on the folder
    // and file name of `propuesto`; nullopt when the user cancels. By default
    // nothing is saved.
    virtual std::optional<std::filesystem::path> ElegirArchivoInforme(const std::filesystem::path& propuesto) {
        (void)propuesto;
        return std::nullopt;
    }
};

}  // namespace core
