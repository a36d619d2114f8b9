// Checking a document before a run: every planted problem is listed at once,
// with its place, and nothing is written anywhere.
#include <string>
#include <vector>

#include "apoyo.h"
#include "to_tables/comprobacion.h"

namespace prueba {
namespace {

using to_tables::Gravedad;

class Comprobar : public Escuela {
protected:
    // Writes the built text over the fixture's `documento` file and hands that path to the other
    // overload, so each call replaces whatever an earlier call left there and the check always
    // reads a real file.
    to_tables::Comprobacion Ejecutar(const Documento& doc, std::vector<std::string> marcos = {}) {
        EscribirArchivo(documento, doc.Texto());
        return Ejecutar(documento, std::move(marcos));
    }
    // The options carry the fixture's reference table and the chosen frames; leaving `marcos`
    // empty means no frame was chosen, which SinMarcoElegidoLosTramosDeTodosLosMarcosCuentan
    // relies on to get the VERANO record checked.
    to_tables::Comprobacion Ejecutar(const fs::path& archivo, std::vector<std::string> marcos = {}) {
        to_tables::OpcionesComprobacion o;
        o.tablaReferencia = referencia;
        o.marcos = std::move(marcos);
        return to_tables::ComprobarDocumento(archivo, o);
    }
    // "E MATERIAS 2: texto" for each problem, to compare with expectations by fragment.
    static std::vector<std::string> Lineas(const to_tables::Comprobacion& c) {
        std::vector<std::string> v;
        // Any severity other than Error prints as "A"; the text goes through AnsiAUtf8 so it can
        // be matched against the UTF-8 literals of the expectations.
        for (const auto& p : c.problemas)
            v.push_back(std::string(p.gravedad == Gravedad::Error ? "E " : "A ") + p.bloque + " " +
                        std::to_string(p.registro) + ": " + core::AnsiAUtf8(p.texto));
        return v;
    }
};

// Eighty-one characters, used as the name of MATERIAS record 3 so that record draws the "el
// nombre" warning expected in the first test.
const std::string k81(81, 'x');

// One planted problem per record; only CURSOS_DEL_CENTRO record 2 ('12a') and TRAMOS_HORARIOS
// record 2 ('8:30') are expected as errors, and every other finding is a warning.
Documento ConProblemas() {
    return Documento()
        .Bloque("MATERIAS", {{"6001", "M1", "Lengua"},
                             {"6001", "M1", "Lengua"},                       // same pair and name
                             {"6001", "MATERIA_CON_CLAVE_LARGA", k81},        // key and name too long
                             {"6001"}})                                       // one value
        .Bloque("ACTIVIDADES", {{"", "GUARDIA", "Guardia"}, {"", "GUARDIA", "Otra"}})
        .Bloque("EMPLEADOS", {{"510", "", "", "ANA", "GIL", "RUIZ"}, {"510", "", "", "LUIS", "PAZ", "SOL"}})
        .Bloque("DEPENDENCIAS", {{"CLAVE_DE_AULA_LARGA", "Aula"}, {"\tA1\t", "Aula 1"}})  // a re-indented key
        .Bloque("CURSOS_DEL_CENTRO", {{"6001", "1\xC2\xBA ESO"}, {"12a", "2\xC2\xBA ESO"}, {"9999", "Otro"}})
        .Bloque("UNIDADES", {{"U1", "1\xC2\xBA ESO A", "6001"}, {"U2", "Sin curso", "5555"}})
        .Bloque("JORNADAS_ESCOLARES", {{"ORD", "Ordinaria", "01/09/2025", "30/06/2026"},
                                       {"VERANO", "Verano", "01/07/2026", "31/07/2026"}})
        .Bloque("TRAMOS_HORARIOS", {{"T1", "1\xC2\xAA", "480", "535", "ORD"},
                                    {"T2", "2\xC2\xAA", "8:30", "600", "ORD"},   // not whole minutes
                                    {"T3", "3\xC2\xAA", "1500", "1560", "ORD"},  // past midnight
                                    {"T4", "4\xC2\xAA", "700", "650", "ORD"},    // ends before it starts
                                    {"T5", "Tarde", "x", "y", "VERANO"},         // not chosen
                                    {"T6", "Suelto", "480", "535", "OTRO"}});    // unknown frame
}

TEST_F(Comprobar, ListaTodosLosProblemasPlantadosConSuLugar) {
    EscribirArchivo(documento, ConProblemas().Texto());
    // Snapshot of the whole root before the check, compared at the end to show that checking
    // leaves no tables or temporary files behind.
    const auto antes = Contenido(raiz);
    // Only ORD is chosen, so T5, which belongs to the VERANO frame, must not be looked into.
    const auto c = Ejecutar(documento, {"ORD"});
    // Each pair is a line prefix (severity, block, record number) and a fragment that must appear
    // in some line with that prefix; the order of the problems is not checked.
    const std::vector<std::pair<std::string, std::string>> esperados = {
        {"A MATERIAS 2:", "ya est\xC3\xA1 en el registro 1: el registro no a\xC3\xB1" "adir\xC3\xAD" "a nada"},
        {"A MATERIAS 3:", "el nombre 'xxx"},
        {"A MATERIAS 3:", "ASIGT.CLAVE solo guarda 10"},
        {"A MATERIAS 4:", "tiene 1 valor (menos de 2)"},
        {"A ACTIVIDADES 2:", "la clave 'GUARDIA' ya est\xC3\xA1 en el registro 1"},
        {"A EMPLEADOS 2:", "la clave '510' ya est\xC3\xA1 en el registro 1"},
        {"A DEPENDENCIAS 1:", "AULAT.DEPCENTRO solo guarda 10"},
        {"A DEPENDENCIAS 2:", "el valor '\\tA1\\t' de AULAT.DEPCENTRO empieza o termina con tabuladores o saltos de l\xC3\xADnea: "
                              "se guarda con ellos y no coincidir\xC3\xA1 con 'A1'"},
        {"E CURSOS_DEL_CENTRO 2:", "'12a' no es un valor entero v\xC3\xA1lido"},
        {"A CURSOS_DEL_CENTRO 3:", "'9999' no est\xC3\xA1 en NIVELLARI"},
        {"A UNIDADES 2:", "'5555', que no est\xC3\xA1 en CURSOS_DEL_CENTRO"},
    };
    const auto lineas = Lineas(c);
    // The prefix must sit at position 0 and the fragment anywhere, so an empty fragment reduces
    // the test to "any problem at all for that record".
    auto hay = [&](const std::string& prefijo, const std::string& fragmento) {
        for (const auto& l : lineas)
            if (l.rfind(prefijo, 0) == 0 && l.find(fragmento) != std::string::npos) return true;
        return false;
    };
    for (const auto& [prefijo, fragmento] : esperados) EXPECT_TRUE(hay(prefijo, fragmento)) << prefijo << " " << fragmento;
    EXPECT_TRUE(hay("E TRAMOS_HORARIOS 2:", "el inicio '8:30' no es un n\xC3\xBAmero entero"));
    EXPECT_TRUE(hay("A TRAMOS_HORARIOS 3:", "el inicio 1500 no es una hora del d\xC3\xAD" "a"));
    EXPECT_TRUE(hay("A TRAMOS_HORARIOS 3:", "el fin 1560 no es una hora"));
    EXPECT_TRUE(hay("A TRAMOS_HORARIOS 4:", "termina antes de empezar"));
    EXPECT_TRUE(hay("A TRAMOS_HORARIOS 6:", "'OTRO', que no est\xC3\xA1 en JORNADAS_ESCOLARES"));
    // The frame that will not be chosen is not looked into.
    EXPECT_FALSE(hay("E TRAMOS_HORARIOS 5:", ""));
    // The two errors are '12a' and '8:30'; with them Detendria reports that a real run would stop,
    // even though most findings are only warnings.
    EXPECT_EQ(c.Errores(), 2u);
    EXPECT_TRUE(c.Detendria());
    // Each block of the fixture stands on its own line: CURSOS_DEL_CENTRO on line 7.
    for (const auto& p : c.problemas) {
        if (p.bloque == "CURSOS_DEL_CENTRO") {
            EXPECT_EQ(p.linea, 7u) << p.texto;
        }
    }
    // Same contents as before the check, which shows that checking writes nothing into the root.
    EXPECT_EQ(Contenido(raiz), antes);
}

TEST_F(Comprobar, SinMarcoElegidoLosTramosDeTodosLosMarcosCuentan) {
    const auto c = Ejecutar(ConProblemas());
    const auto lineas = Lineas(c);
    bool verano = false;
    // rfind with position 0 is a starts-with test; |= keeps the flag once any line matches.
    for (const auto& l : lineas) verano |= l.rfind("E TRAMOS_HORARIOS 5:", 0) == 0;
    EXPECT_TRUE(verano);
}

TEST_F(Comprobar, MarcoPedidoQueNoEstaEsUnError) {
    // NOCHE is not in JORNADAS_ESCOLARES, so it must be reported; listing ORD beside it shows that
    // a known frame does not hide an unknown one.
    const auto c = Ejecutar(ConProblemas(), {"ORD", "NOCHE"});
    bool hallado = false;
    for (const auto& l : Lineas(c)) hallado |= l.find("el Marco Horario 'NOCHE' no est") != std::string::npos;
    EXPECT_TRUE(hallado);
}

TEST_F(Comprobar, DocumentoSinProblemasNoDetiene) {
    // The planted document with every problem removed: one valid record per block, and every
    // cross-reference resolves (course 6001 in the reference, U1 to course 6001, T1 to frame ORD).
    const auto c = Ejecutar(Documento()
                                .Bloque("MATERIAS", {{"6001", "M1", "Lengua"}})
                                .Bloque("ACTIVIDADES", {{"", "GUARDIA", "Guardia"}})
                                .Bloque("EMPLEADOS", {{"510", "", "", "ANA", "GIL", "RUIZ"}})
                                .Bloque("DEPENDENCIAS", {{"A1", "Aula"}})
                                .Bloque("CURSOS_DEL_CENTRO", {{"6001", "1\xC2\xBA ESO"}})
                                .Bloque("UNIDADES", {{"U1", "1\xC2\xBA ESO A", "6001"}})
                                .Bloque("JORNADAS_ESCOLARES", {{"ORD", "Ordinaria", "01/09/2025", "30/06/2026"}})
                                .Bloque("TRAMOS_HORARIOS", {{"T1", "1\xC2\xAA", "480", "535", "ORD"}}));
    // On failure this prints the first problem's text; the guard keeps an empty list from being
    // indexed.
    EXPECT_TRUE(c.problemas.empty()) << (c.problemas.empty() ? "" : c.problemas[0].texto);
    EXPECT_FALSE(c.Detendria());
}

TEST_F(Comprobar, DocumentoIlegibleONoDeIntercambioSeDetieneConUnSoloProblema) {
    EscribirArchivo(raiz / "roto.xml", "<?xml version=\"1.0\"?>\n<SERVICIO>\n<BLOQUE_DATOS>\n</SERVICIO>\n");
    EscribirArchivo(raiz / "otro.xml", "<?xml version=\"1.0\"?>\n<LIBRO><BLOQUE_DATOS/></LIBRO>\n");
    struct Caso { fs::path archivo; std::string fragmento; std::size_t linea; };
    const std::vector<Caso> casos = {
        {raiz / "no-existe.xml", "No existe archivo", 0},
        {raiz / "roto.xml", "no es un XML v\xC3\xA1lido", 4},
        {raiz / "otro.xml", "le falta /SERVICIO/BLOQUE_DATOS", 0},
    };
    for (const auto& caso : casos) {
        const auto c = Ejecutar(caso.archivo);
        // ASSERT rather than EXPECT, so a wrong count stops the case before problemas[0] is read.
        ASSERT_EQ(c.problemas.size(), 1u) << caso.archivo;
        EXPECT_EQ(c.problemas[0].gravedad, Gravedad::Error);
        EXPECT_NE(core::AnsiAUtf8(c.problemas[0].texto).find(caso.fragmento), std::string::npos)
            << core::AnsiAUtf8(c.problemas[0].texto);
        EXPECT_EQ(c.problemas[0].linea, caso.linea);
    }
}

// A document without a record in any block the run reads is one error, and
// the program's own result document is called what it is; a document with
// some of them has a warning for each one missing or empty, naming its table.
TEST_F(Comprobar, BloquesSinRegistros) {
    struct Caso {
        std::string nombre;
        Documento doc;
        std::vector<std::string> esperados;   // "E |fragment" or "A BLOCK 0: fragment", in order
    };
    // In "sin datos" the only block is EMPLEADOS with no records. In "resultado" no block the run
    // reads is present. In "algunos bloques" MATERIAS, ACTIVIDADES and JORNADAS_ESCOLARES are
    // absent and CURSOS_DEL_CENTRO is empty, which gives four warnings in that order.
    const std::vector<Caso> casos = {
        {"sin datos", Documento().Bloque("EMPLEADOS", {}), {"E  0: no trae datos para Mirantel"}},
        {"resultado",
         Documento().Bloque("ANNO_ACADEMICO", {{"2025"}}).Bloque("HORARIOS_REGULARES", {{"E1", "ORD", "1"}}),
         {"E  0: no trae datos para Mirantel: es un documento de resultado"}},
        {"algunos bloques",
         Documento()
             .Bloque("EMPLEADOS", {{"510", "", "", "ANA", "GIL", "RUIZ"}})
             .Bloque("DEPENDENCIAS", {{"A1", "Aula"}})
             .Bloque("CURSOS_DEL_CENTRO", {})
             .Bloque("UNIDADES", {{"U1", "1\xC2\xBA ESO A", "6001"}})
             .Bloque("TRAMOS_HORARIOS", {{"T1", "1\xC2\xAA", "480", "535", "ORD"}}),
         {"A MATERIAS 0: ", "A ACTIVIDADES 0: ASIGNOMT", "A CURSOS_DEL_CENTRO 0: CURSOST",
          "A JORNADAS_ESCOLARES 0: PERIODOS y DIASHORAST"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const auto lineas = Lineas(Ejecutar(caso.doc));
        std::vector<std::string> deBloques;   // the problems of whole blocks or of the document
        for (const auto& l : lineas)
            if (l.find(" 0: ") != std::string::npos) deBloques.push_back(l);
        ASSERT_EQ(deBloques.size(), caso.esperados.size()) << (deBloques.empty() ? "" : deBloques[0]);
        for (std::size_t i = 0; i < deBloques.size(); ++i) {
            const std::string& e = caso.esperados[i];
            // The expectation is cut after its first ": ". For example, "A ACTIVIDADES 0:
            // ASIGNOMT" becomes the prefix "A ACTIVIDADES 0: ", checked at the start, and
            // "ASIGNOMT", searched anywhere. For "A MATERIAS 0: " the rest is empty and always
            // found.
            const std::size_t corte = e.find(": ") + 2;
            EXPECT_EQ(deBloques[i].rfind(e.substr(0, corte), 0), 0u) << deBloques[i];
            EXPECT_NE(deBloques[i].find(e.substr(corte)), std::string::npos) << deBloques[i];
        }
    }
}

TEST_F(Comprobar, SinTablaDeReferenciaElProcesoSeDetendria) {
    // Deletes the reference table the fixture placed, so the options now name a file that is not
    // there.
    fs::remove(referencia);
    const auto c = Ejecutar(Documento().Bloque("JORNADAS_ESCOLARES", {{"ORD", "Ordinaria", "", ""}}));
    ASSERT_FALSE(c.problemas.empty());
    // The missing reference must be the first problem listed, ahead of anything found in the
    // document.
    EXPECT_EQ(c.problemas[0].gravedad, Gravedad::Error);
    EXPECT_NE(c.problemas[0].texto.find("NIVELLARI.DBF No encontrado"), std::string::npos);
}

}  // namespace
}  // namespace prueba
