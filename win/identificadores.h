#pragma once
// Names and control identifiers of the desktop program's windows, shared by
// the program and its tests (which find the controls through the window APIs).

namespace win {

// Window classes.
inline constexpr const wchar_t* kClaseMForm = L"TMForm";             // the main window
inline constexpr const wchar_t* kClasePlantillas = L"TPlantillas";   // the frame selection dialog
inline constexpr const wchar_t* kClasePanel = L"TDraw3D";            // a gradient panel

// Captions.
inline constexpr const wchar_t* kTituloMForm = L"Exportar e importar datos entre Mirantel y Veldra";
inline constexpr const wchar_t* kTituloPlantillas = L"Planillas, Marcos o Jornadas Horarias";
inline constexpr const wchar_t* kTituloDialogoXML = L"Archivo XML";

// Control identifiers. Enter and Esc in the frame dialog send IDOK (1) and
// IDCANCEL (2) as in every Windows dialog; Continuar is IDOK itself.
enum Identificador : int {
    // Main window.
    kDraw3D1 = 101,
    kDraw3D2 = 102,
    kDraw3D3 = 103,
    kLabel1 = 111,
    kLabel3 = 113,
    kLabel4 = 114,
    kBExportar = 121,
    kBImportar = 122,
    kBClose = 123,
    kButton1 = 124,
    // Frame selection dialog.
    kDraw3D4 = 201,
    kLabelPlantillas = 211,
    kLabelSelec = 212,
    kLabelMarcos = 213,
    kLabelHoras = 214,   // "Label1" of the dialog
    kLabelNombre = 215,
    kLabelPlanFec1 = 216,
    kLabelPlanFec2 = 217,
    kListBox2 = 221,
    kListBox1 = 222,
    kComboBoxPlantilla = 223,
    kBitBtnContinuar = 1,  // IDOK: the default button
};

}  // namespace win
