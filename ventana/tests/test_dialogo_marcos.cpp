// The frame selection dialog's decisions: what it lists and shows as the
// user clicks, and what its close check leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mensajes.h"
#include "pruebas/apoyo.h"
#include "ventana/dialogo_marcos.h"

namespace {

namespace msg = core::mensajes;
using Textos = std::vector<std::string>;

// Builds one table of the document: an outer grupo_datos whose seq names the table, one inner
// grupo_datos per record and one dato per field. For example, Bloque("X", {{"a"}}) gives
// <grupo_datos seq="X"><grupo_datos><dato>a</dato></grupo_datos></grupo_datos>.
std::string Bloque(const std::string& seq, const std::vector<Textos>& registros) {
    std::string x = "<grupo_datos seq=\"" + seq + "\">";
    for (const auto& r : registros) {
        x += "<grupo_datos>";
        for (const auto& v : r) x += "<dato>" + v + "</dato>";
        x += "</grupo_datos>";
    }
    return x + "</grupo_datos>";
}

// Each test works in its own temporary folder, where Abrir writes the document to centro.xml.
class Dialogo : public ::testing::Test {
protected:
    // Wraps the blocks in the SERVICIO/BLOQUE_DATOS envelope, reads the frames back from the file
    // and runs FormActivate, so the returned dialog is already in its first-activation state.
    ventana::DialogoMarcos Abrir(const std::string& bloques) {
        prueba::EscribirArchivo(documento, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SERVICIO><BLOQUE_DATOS>" +
                                               bloques + "</BLOQUE_DATOS></SERVICIO>");
        ventana::DialogoMarcos d(ventana::LeerMarcos(documento));
        d.FormActivate();
        return d;
    }
    prueba::CarpetaTemporal dir{"tmv-marcos"};
    std::filesystem::path documento = dir / "centro.xml";
};

TEST_F(Dialogo, ClicsMuestranElMarcoPulsado) {
    // Two frame records share the code RED, and each slot's last field names its frame. The slot
    // labels are UTF-8 here, while the expected labels are the same text in Windows-1252.
    auto d = Abrir(Bloque("JORNADAS_ESCOLARES", {{"ORD", "Ordinaria", "15/09/2025", "31/05/2026"},
                                                 {"RED", "Reducida", "01/06/2026", "19/06/2026"},
                                                 {"RED", "Reducida bis", "02/06/2026"}}) +
                   Bloque("TRAMOS_HORARIOS", {{"1", "1\xC2\xAA", "480", "540", "RED"},
                                              {"2", "2\xC2\xAA", "540", "600", "ORD"},
                                              {"3", "Recreo", "600", "630", "RED"}}));
    struct Paso {
        int clic;   // -2: none (the state after activation)
        int actual;
        std::string nombre, inicio, fin;
        Textos horas;
    };
    // The steps run in order on one dialog, so each expectation depends on the clicks before it.
    // Row 7 lies outside the three-entry list, so row 1 stays current.
    const Paso pasos[] = {
        {-2, 0, "Ordinaria", "15/09/2025", "31/05/2026", {"2\xAA"}},
        {1, 1, "Reducida bis", "02/06/2026", "", {"1\xAA", "Recreo"}},  // the later record of the code
        {7, 1, "Reducida bis", "02/06/2026", "", {"1\xAA", "Recreo"}},  // outside the list: nothing changes
        {0, 0, "Ordinaria", "15/09/2025", "31/05/2026", {"2\xAA"}},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.clic);
        if (p.clic != -2) d.ListBox2Click(p.clic);
        const auto& e = d.Estado();
        // Clicks only move `actual`; the listed codes never change.
        EXPECT_EQ(e.marcos, (Textos{"ORD", "RED", "RED"}));
        EXPECT_EQ(e.actual, p.actual);
        EXPECT_EQ(e.nombre, p.nombre);
        EXPECT_EQ(e.fechaInicio, p.inicio);
        EXPECT_EQ(e.fechaFin, p.fin);
        EXPECT_EQ(e.horas, p.horas);
    }
}

TEST_F(Dialogo, CierreDejaLaEleccion) {
    // Three frame records and no slot table, so `horas` plays no part here.
    auto d = Abrir(Bloque("JORNADAS_ESCOLARES", {{"ORD"}, {"REDUCIDA_DE_JUNIO"}, {"V"}}));
    struct Caso {
        std::vector<bool> seleccion;
        bool valida;
        std::string marcos, mensaje;
    };
    // Each chosen code fills 10 characters: "REDUCIDA_DE_JUNIO" is cut to "REDUCIDA_D" and "V" is
    // padded with 9 spaces. A refused choice of three still leaves its text.
    const Caso casos[] = {
        {{true, false, false}, true, "ORD       ", ""},
        {{false, true, true}, true, "REDUCIDA_DV         ", ""},
        {{true, true, true}, false, "ORD       REDUCIDA_DV         ", msg::kDemasiadosMarcos},
        {{false, false, false}, false, "", msg::kAlMenosUnMarco},
    };
    // One dialog is closed four times, and each FormClose works out Resultado from its own
    // selection alone.
    for (const Caso& c : casos) {
        EXPECT_EQ(d.FormClose(c.seleccion), c.mensaje);
        EXPECT_EQ(d.Resultado().SeleccionValida, c.valida);
        EXPECT_EQ(d.Resultado().MarcosSeleccionados, c.marcos);
        EXPECT_FALSE(d.Resultado().SinOpciones);
    }
}

// One frame record, or a document that does not load: nothing to choose
// from, and the close says so without a message.
TEST_F(Dialogo, SinNadaQueElegir) {
    // A single frame record never fills the list, and text that is not well-formed XML reads as no
    // frames.
    for (const std::string& bloques :
         {Bloque("JORNADAS_ESCOLARES", {{"ORD", "Ordinaria"}}) + Bloque("TRAMOS_HORARIOS", {{"1", "1", "", "", "ORD"}}),
          std::string("<sin cerrar>")}) {
        auto d = Abrir(bloques);
        EXPECT_TRUE(d.Estado().marcos.empty());
        EXPECT_EQ(d.Estado().actual, -1);
        EXPECT_EQ(d.Estado().nombre, "-");
        EXPECT_TRUE(d.Estado().horas.empty());
        // Row 0 is outside the empty list, so the click is ignored.
        d.ListBox2Click(0);
        // With SinOpciones set, FormClose returns no message, even for an empty selection.
        EXPECT_EQ(d.FormClose({}), "");
        EXPECT_FALSE(d.Resultado().SeleccionValida);
        EXPECT_TRUE(d.Resultado().SinOpciones);
    }
}

}  // namespace
