// The streaming writer: its layout, escaping, encodings (read back by an
// independent XML parser) and the all-or-nothing replacement of the output.
#include "exchange/escritor.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/errores.h"
#include "pruebas/apoyo.h"

namespace fs = std::filesystem;
using core::Codificacion;
using exchange::EscritorXML;
using exchange::FormatoSalida;

namespace {

class Carpeta {
public:
    const fs::path& operator()() const { return ruta_; }
    int Archivos() const {
        int n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(ruta_)) ++n;
        return n;
    }

private:
    prueba::CarpetaTemporal temporal_{"tmv-escritor"};
    const fs::path& ruta_ = temporal_.Ruta();
};

using prueba::EscribirArchivo;
using prueba::LeerArchivo;

std::string Ejecutar(const std::string& orden) {
    std::string salida;
    if (FILE* t = popen(orden.c_str(), "r")) {
        char b[4096];
        std::size_t n;
        while ((n = std::fread(b, 1, sizeof b, t)) > 0) salida.append(b, n);
        pclose(t);
    }
    return salida;
}

// The independent parser is Python, a Linux program: the Windows build of these
// tests checks the bytes and leaves the parser's reading to the Linux build.
#ifdef _WIN32
constexpr bool kHayLectorIndependiente = false;
#else
constexpr bool kHayLectorIndependiente = true;
#endif

// The values of the written document as an independent parser sees them:
// one line per element, "name|attr=value|...|text" in UTF-8.
std::string LeidoPorPython(const fs::path& archivo) {
    const std::string guion =
        "import sys, xml.etree.ElementTree as ET\n"
        "r = ET.parse(sys.argv[1]).getroot()\n"
        "for e in r.iter():\n"
        "    a = '|'.join(k + '=' + v for k, v in e.attrib.items())\n"
        "    t = (e.text or '') if len(e) == 0 else ''\n"
        "    sys.stdout.buffer.write((e.tag + '|' + a + '|' + t + '\\n').encode('utf-8'))\n";
    const fs::path py = archivo.parent_path() / "leer.py";
    EscribirArchivo(py, guion);
    return Ejecutar("/usr/bin/python3 '" + py.string() + "' '" + archivo.string() + "' 2>&1");
}

// Writes a small document with the values that test escaping and encodings.
void DocumentoDePrueba(EscritorXML& w) {
    w.Abrir("SERVICIO");
    w.Atributo("modulo", "HORARIOS");
    w.Atributo("fecha", "a\"b<c>&d'e");
    w.Abrir("BLOQUE_DATOS");
    w.Abrir("grupo_datos");
    w.Atributo("seq", "HORARIOS_REGULARES");
    w.Atributo("registros", std::int64_t{12});
    // Windows-1252: Ñandú, euro, low quote, oe, and an undefined byte.
    w.ElementoConTexto("dato", "nombre_dato", "X_EMPLEADO", "\xD1" "and\xFA \x80\x82\x9C\x81");
    w.ElementoConTexto("dato", "nombre_dato", "VAC\xCD" "O", "");
    w.ElementoConTexto("dato", "nombre_dato", "ESC", "1 < 2 && 3 > 2 \"x\"");
    w.Cerrar();
    w.Abrir("grupo_datos");
    w.Atributo("seq", "ANNO");
    w.Cerrar();
    w.Cerrar();
    w.Cerrar();
}

}  // namespace

TEST(EscritorXML, EscribeLaDisposicionDeUnDomGuardado) {
    Carpeta c;
    const fs::path destino = c() / "salida.xml";
    {
        EscritorXML w(destino, FormatoSalida{});
        DocumentoDePrueba(w);
        w.Terminar();
    }
    EXPECT_EQ(LeerArchivo(destino),
              "<SERVICIO modulo=\"HORARIOS\" fecha=\"a&quot;b&lt;c&gt;&amp;d'e\">\n"
              "\t<BLOQUE_DATOS>\n"
              "\t\t<grupo_datos seq=\"HORARIOS_REGULARES\" registros=\"12\">\n"
              "\t\t\t<dato nombre_dato=\"X_EMPLEADO\">\xC3\x91" "and\xC3\xBA \xE2\x82\xAC\xE2\x80\x9A\xC5\x93\xC2\x81</dato>\n"
              "\t\t\t<dato nombre_dato=\"VAC\xC3\x8DO\" />\n"
              "\t\t\t<dato nombre_dato=\"ESC\">1 &lt; 2 &amp;&amp; 3 &gt; 2 \"x\"</dato>\n"
              "\t\t</grupo_datos>\n"
              "\t\t<grupo_datos seq=\"ANNO\" />\n"
              "\t</BLOQUE_DATOS>\n"
              "</SERVICIO>\n");
    EXPECT_EQ(c.Archivos(), 1);
}

TEST(EscritorXML, TextoYElementosSeMezclanIgualPorCadaLlamada) {
    Carpeta c;
    const fs::path destino = c() / "salida.xml";
    {
        EscritorXML w(destino, FormatoSalida{});
        w.Abrir("a");
        w.Abrir("b");
        w.Texto("x\ty\r\n");
        w.Cerrar();
        w.Abrir("c");
        w.Atributo("v", "l\xEDnea\n\ttab");
        w.Texto("");
        w.Cerrar();
        w.Abrir("d");
        w.TextoUtf8("\xE2\x82\xAC");
        w.Cerrar();
        w.Cerrar();
        w.Terminar();
    }
    EXPECT_EQ(LeerArchivo(destino),
              "<a>\n"
              "\t<b>x\ty&#13;\n</b>\n"
              "\t<c v=\"l\xC3\xADnea&#10;&#9;tab\" />\n"
              "\t<d>\xE2\x82\xAC</d>\n"
              "</a>\n");
    if (kHayLectorIndependiente) {
        EXPECT_EQ(LeidoPorPython(destino),
                  "a||\n"
                  "b||x\ty\r\n\n"
                  "c|v=l\xC3\xADnea\n\ttab|\n"
                  "d||\xE2\x82\xAC\n");
    }
}

// Each declared encoding is written as declared, with the prolog kept, and an
// independent parser reads back the same values.
TEST(EscritorXML, LaDeclaracionConservadaDecideLaCodificacion) {
    struct Caso {
        const char* declaracion;   // empty: no declaration
        core::Codificacion esperada;
        const char* comienzo;      // the first bytes of the output
        const char* contiene;      // bytes that show the encoding at work
    };
    const Caso casos[] = {
        {"", core::Codificacion::Utf8, "<!-- nota -->\n<?marca x?>\n", "\xC3\x91" "and"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", core::Codificacion::Utf8,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- nota -->\n", "\xE2\x82\xAC"},
        {"<?xml version=\"1.0\"?>", core::Codificacion::Utf8, "<?xml version=\"1.0\"?>\n", "\xC5\x93"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>", core::Codificacion::Latin1,
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n", "\xD1" "and\xFA &#8364;&#8218;&#339;\x81"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", core::Codificacion::Windows1252,
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n", "\xD1" "and\xFA \x80\x82\x9C&#129;"},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", core::Codificacion::Utf16LE,
         "\xFF\xFE<\0?\0x\0m\0l\0", "\xAC\x20"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.declaracion);
        Carpeta c;
        // The chosen document, in the encoding it declares.
        std::string fuente = std::string(caso.declaracion) +
                             "\n<!DOCTYPE SERVICIO [<!ENTITY e \"x\"><!-- dentro -->]>"
                             "\n<!-- nota -->\n<?marca x?>\n<SERVICIO><BLOQUE_DATOS/></SERVICIO>\n<!-- fin -->\n";
        const bool utf16 = caso.esperada == core::Codificacion::Utf16LE;
        if (utf16) {
            std::string u = "\xFF\xFE";
            for (char ch : fuente) u += std::string{ch, '\0'};
            fuente = u;
        }
        EscribirArchivo(c() / "entrada.xml", fuente);
        exchange::Documento doc;
        ASSERT_TRUE(doc.Cargar(c() / "entrada.xml")) << doc.Cargar(c() / "entrada.xml").mensaje;

        const FormatoSalida formato = exchange::FormatoSegunDeclaracion(doc.PrologoLeido(), doc.CodificacionLeida());
        EXPECT_EQ(formato.codificacion, caso.esperada);
        const fs::path destino = c() / "salida.xml";
        {
            EscritorXML w(destino, formato);
            w.NodosPrevios(doc.PrologoLeido());
            DocumentoDePrueba(w);
            w.Terminar();
        }
        const std::string bytes = LeerArchivo(destino);
        const std::string comienzo = utf16 ? std::string(caso.comienzo, 12) : caso.comienzo;
        EXPECT_EQ(bytes.substr(0, comienzo.size()), comienzo);
        EXPECT_NE(bytes.find(caso.contiene), std::string::npos);
        // Comments and instructions before and after the old root come first.
        if (!utf16) {
            const auto nota = bytes.find("<!-- nota -->\n<?marca x?>\n<!-- fin -->\n<SERVICIO");
            EXPECT_NE(nota, std::string::npos) << bytes;
            EXPECT_EQ(bytes.find("<?xml"), *caso.declaracion ? 0u : std::string::npos);
            // The document type described the old root: it is not written.
            EXPECT_EQ(bytes.find("DOCTYPE"), std::string::npos);
            EXPECT_EQ(bytes.find("dentro"), std::string::npos);
        }
        if (kHayLectorIndependiente) {
            EXPECT_EQ(LeidoPorPython(destino),
                      "SERVICIO|modulo=HORARIOS|fecha=a\"b<c>&d'e|\n"
                      "BLOQUE_DATOS||\n"
                      "grupo_datos|seq=HORARIOS_REGULARES|registros=12|\n"
                      "dato|nombre_dato=X_EMPLEADO|\xC3\x91" "and\xC3\xBA \xE2\x82\xAC\xE2\x80\x9A\xC5\x93\xC2\x81\n"
                      "dato|nombre_dato=VAC\xC3\x8DO|\n"
                      "dato|nombre_dato=ESC|1 < 2 && 3 > 2 \"x\"\n"
                      "grupo_datos|seq=ANNO|\n");
        }
    }
}

TEST(EscritorXML, UnaCodificacionQueNoEscribeSeRechazaConMensaje) {
    Carpeta c;
    exchange::Prologo prologo;
    prologo.declaracion = true;
    prologo.version = "1.0";
    prologo.encoding = "KOI8-R";
    try {
        exchange::FormatoSegunDeclaracion(prologo, core::Codificacion::Utf8);
        FAIL() << "accepted KOI8-R";
    } catch (const core::ErrorEjecucion& e) {
        EXPECT_NE(std::string(e.what()).find("KOI8-R"), std::string::npos);
    }
}

TEST(EscritorXML, SustituyeLaSalidaEnteraONada) {
    Carpeta c;
    const fs::path destino = c() / "salida.xml";
    EscribirArchivo(destino, "anterior");

    // Abandoned half-way (an error in the run): the earlier file stays, no temporary is left.
    {
        EscritorXML w(destino, FormatoSalida{});
        w.Abrir("SERVICIO");
        for (int i = 0; i < 200000; ++i) w.ElementoConTexto("dato", "nombre_dato", "X", "valor largo");
        EXPECT_TRUE(fs::exists(w.Temporal()));
        EXPECT_EQ(w.Temporal().parent_path(), c());
    }
    EXPECT_EQ(LeerArchivo(destino), "anterior");
    EXPECT_EQ(c.Archivos(), 1);

    // Finished: replaced.
    {
        EscritorXML w(destino, FormatoSalida{});
        w.Abrir("SERVICIO");
        w.Cerrar();
        w.Terminar();
    }
    EXPECT_EQ(LeerArchivo(destino), "<SERVICIO />\n");
    EXPECT_EQ(c.Archivos(), 1);
}

TEST(EscritorXML, LosFallosDanMensajesEnEspanolYNoDejanRestos) {
    Carpeta c;
    // A folder that does not exist.
    try {
        EscritorXML w(c() / "no" / "salida.xml", FormatoSalida{});
        FAIL();
    } catch (const core::ErrorEjecucion& e) {
        EXPECT_NE(std::string(e.what()).find("No se puede crear"), std::string::npos);
    }
    // The destination is a folder: the rename fails, the folder stays, no temporary is left.
    fs::create_directory(c() / "ocupado.xml");
    fs::create_directory(c() / "ocupado.xml" / "dentro");
    {
        EscritorXML w(c() / "ocupado.xml", FormatoSalida{});
        w.Abrir("SERVICIO");
        w.Cerrar();
        EXPECT_THROW(w.Terminar(), core::ErrorEjecucion);
    }
    EXPECT_TRUE(fs::is_directory(c() / "ocupado.xml" / "dentro"));
    EXPECT_EQ(c.Archivos(), 1);
    // An element left open is a fault of the caller, reported before renaming.
    {
        EscritorXML w(c() / "x.xml", FormatoSalida{});
        w.Abrir("SERVICIO");
        EXPECT_THROW(w.Terminar(), core::ErrorEjecucion);
    }
    EXPECT_FALSE(fs::exists(c() / "x.xml"));
    EXPECT_EQ(c.Archivos(), 1);
}

// Records prepared once and written many times come out byte for byte as the
// element-by-element calls write them, in every output encoding, across the
// buffer's flushes and with the parent's start tag still open.
TEST(EscritorXML, LoPreparadoSaleIgualQueLoEscritoElementoAElemento) {
    const FormatoSalida formatos[] = {{core::Codificacion::Utf8, false},       {core::Codificacion::Latin1, false},
                                      {core::Codificacion::Windows1252, false}, {core::Codificacion::Ascii, false},
                                      {core::Codificacion::Utf16LE, true},      {core::Codificacion::Utf16BE, true}};
    const std::string valor = "\xD1" "and\xFA <&> \x80\x81 \"q\"";
    constexpr int kRegistros = 20000;   // several times the writer's buffer
    for (const FormatoSalida& formato : formatos) {
        SCOPED_TRACE(static_cast<int>(formato.codificacion));
        Carpeta c;
        {
            EscritorXML w(c() / "directo.xml", formato);
            w.Abrir("SERVICIO");
            w.Abrir("grupo_datos");
            for (int n = 0; n < kRegistros; ++n) {
                w.Abrir("grupo_datos");
                w.Atributo("seq", "ACTIVIDAD_" + std::to_string(n));
                w.ElementoConTexto("dato", "nombre_dato", "A", valor);
                w.ElementoConTexto("dato", "nombre_dato", "B", "");
                w.ElementoConTexto("dato", "nombre_dato", "A", valor);
                w.ElementoConTexto("dato", "nombre_dato", "C", "plain 12");
                w.Cerrar();
            }
            w.Cerrar();
            w.Cerrar();
            w.Terminar();
        }
        {
            EscritorXML w(c() / "preparado.xml", formato);
            w.Abrir("SERVICIO");
            w.Abrir("grupo_datos");
            const EscritorXML::Registro registro = w.PrepararRegistro(w.Profundidad(), "grupo_datos", "seq", "ACTIVIDAD_");
            EscritorXML::Lineas lineas = w.NuevasLineas(w.Profundidad() + 1);
            auto marca = lineas.Marcar();
            w.PrepararElemento(lineas, "dato", "nombre_dato", "A", valor);
            const EscritorXML::Lineas::Trozo a = lineas.Desde(marca);
            marca = lineas.Marcar();
            w.PrepararElemento(lineas, "dato", "nombre_dato", "B", "");
            lineas.Repetir(a);   // lines may be repeated: the tail of "A B A" is "B A"
            const EscritorXML::Lineas::Trozo ba = lineas.Desde(marca);
            marca = lineas.Marcar();
            w.PrepararElemento(lineas, "dato", "nombre_dato", "C", "plain 12");
            const EscritorXML::Lineas::Trozo cc = lineas.Desde(marca);
            const EscritorXML::Lineas::Trozo vacio;
            for (int n = 0; n < kRegistros; ++n) {
                // With the parent's start tag still open for the first record.
                if (n % 2) w.EscribirRegistro(registro, static_cast<std::uint64_t>(n), lineas, std::array{a, vacio, ba, cc});
                else w.EscribirRegistro(registro, static_cast<std::uint64_t>(n), lineas, std::array{a, ba, cc});
            }
            w.Cerrar();
            w.Cerrar();
            w.Terminar();
        }
        const std::string directo = LeerArchivo(c() / "directo.xml");
        EXPECT_GT(directo.size(), 2u << 20);
        EXPECT_TRUE(directo == LeerArchivo(c() / "preparado.xml"));
    }
}

// A prepared record is written only where it is a whole element in its
// place: as a child of the open element, with lines of its children's depth,
// from parts of the same writer. Anything else stops before a byte is written.
TEST(EscritorXML, UnRegistroFueraDeSuLugarNoSeEscribe) {
    Carpeta c;
    EscritorXML w(c() / "x.xml", FormatoSalida{});
    EscritorXML otro(c() / "y.xml", FormatoSalida{});
    w.Abrir("SERVICIO");
    w.Abrir("grupo_datos");
    const EscritorXML::Registro registro = w.PrepararRegistro(2, "grupo_datos", "seq", "R_");
    EscritorXML::Lineas lineas = w.NuevasLineas(3), hondas = w.NuevasLineas(4), ajenas = otro.NuevasLineas(3);
    auto marca = lineas.Marcar();
    w.PrepararElemento(lineas, "dato", "nombre_dato", "A", "1");
    const EscritorXML::Lineas::Trozo a = lineas.Desde(marca);
    EXPECT_THROW(w.PrepararElemento(ajenas, "dato", "nombre_dato", "A", "1"), core::ErrorEjecucion);
    EXPECT_THROW(w.EscribirRegistro(registro, 1, hondas, std::array{a}), core::ErrorEjecucion);
    EXPECT_THROW(w.EscribirRegistro(registro, 1, ajenas, std::array{a}), core::ErrorEjecucion);
    EXPECT_THROW(w.PrepararRegistro(0, "grupo_datos", "seq", "R_"), core::ErrorEjecucion);
    w.Abrir("grupo_datos");   // one level too deep for the record
    EXPECT_THROW(w.EscribirRegistro(registro, 1, lineas, std::array{a}), core::ErrorEjecucion);
    w.Cerrar();
    w.EscribirRegistro(registro, 7, lineas, std::array{a});
    w.Cerrar();
    w.Cerrar();
    w.Terminar();
    EXPECT_EQ(LeerArchivo(c() / "x.xml"),
              "<SERVICIO>\n"
              "\t<grupo_datos>\n"
              "\t\t<grupo_datos />\n"
              "\t\t<grupo_datos seq=\"R_7\">\n"
              "\t\t\t<dato nombre_dato=\"A\">1</dato>\n"
              "\t\t</grupo_datos>\n"
              "\t</grupo_datos>\n"
              "</SERVICIO>\n");
}
