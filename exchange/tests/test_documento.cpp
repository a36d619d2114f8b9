// Loading exchange documents in every encoding, reading blocks and values,
// and the messages for documents that cannot be read.
#include "exchange/documento.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/ansi.h"
#include "pruebas/apoyo.h"

namespace fs = std::filesystem;

namespace exchange {
namespace {

// Fixture that gives each test its own temporary folder. Escribir puts exact bytes into a file
// there and returns its path, so a case can build any encoding byte by byte.
class LecturaDocumento : public ::testing::Test {
protected:
    fs::path Escribir(const std::string& nombre, const std::string& bytes) {
        const fs::path p = dir_ / nombre;
        prueba::EscribirArchivo(p, bytes);
        return p;
    }
    prueba::CarpetaTemporal temporal_{"tmv-documento"};
    // A reference into temporal_, which is declared just above and so is built first; these two
    // members must keep this order.
    const fs::path& dir_ = temporal_.Ruta();
};

// Converts UTF-8 to UTF-16 with a byte-order mark in the chosen order, for building test files. It
// trusts its input: the lead byte alone picks the length (below 0x80 one byte, below 0xE0 two,
// below 0xF0 three, otherwise four), and continuation bytes are not checked.
std::string Utf16(const std::string& utf8, bool bigEndian) {
    std::u32string cps;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The lead byte keeps only its payload bits. For lead 0xC3 followed by 0xB1: 0xC3 & 0x1F =
        // 0x03, then (0x03 << 6) | (0xB1 & 0x3F) = 0xC0 | 0x31 = 0xF1.
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        cps += cp;
        i += n;
    }
    // The mark always goes first; cases that need a file without one drop it with substr(2).
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    auto unidad = [&](unsigned u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    for (char32_t cp : cps) {
        // Code points past 0xFFFF become a surrogate pair. For 0x1F600: 0x1F600 - 0x10000 =
        // 0xF600, giving high unit 0xD800 + (0xF600 >> 10) = 0xD83D and low unit 0xDC00 + (0xF600
        // & 0x3FF) = 0xDE00.
        if (cp >= 0x10000) {
            unidad(0xD800 + ((cp - 0x10000) >> 10));
            unidad(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unidad(cp);
        }
    }
    return out;
}

// The body spreads MATERIAS over three separate groups and adds a lowercase group. Inside the
// records it puts loose text, a non-dato element, an empty dato, CDATA, nested elements and
// character references.
const char* const kCuerpo =
    "<SERVICIO>\n"
    " <BLOQUE_DATOS>\n"
    "  <grupo_datos seq=\"MATERIAS\">\n"
    "   <grupo_datos><dato nombre_dato=\"X\">  10 </dato><dato>Lengua  Castellana</dato></grupo_datos>\n"
    "   <grupo_datos><dato>11</dato><nota>no cuenta</nota><dato>B</dato>texto suelto<dato>C</dato></grupo_datos>\n"
    "  </grupo_datos>\n"
    "  <grupo_datos seq=\"EMPLEADOS\">\n"
    "   <grupo_datos><dato>E1</dato></grupo_datos>\n"
    "  </grupo_datos>\n"
    "  <grupo_datos seq=\"MATERIAS\">\n"
    "   <grupo_datos><dato>12</dato><dato/><dato>  </dato><dato><![CDATA[ <x> ]]></dato>"
    "<dato>A<b>B<c>C</c></b>D</dato><dato>&#241;&#xF1;&#x20AC;&amp;&lt;</dato></grupo_datos>\n"
    "  </grupo_datos>\n"
    "  <grupo_datos seq=\"materias\"><grupo_datos><dato>minusculas</dato></grupo_datos></grupo_datos>\n"
    " </BLOQUE_DATOS>\n"
    "</SERVICIO>\n";

// Groups that share a seq name are joined, in document order, into one list of records. An unknown
// name or an empty name gives an empty list rather than an error.
TEST_F(LecturaDocumento, BloquesDelMismoNombreSeLeenComoUnoEnOrden) {
    Documento doc;
    ASSERT_TRUE(doc.Cargar(Escribir("a.xml", kCuerpo)));
    const auto regs = LeerBloque(doc, "MATERIAS");
    ASSERT_EQ(regs.size(), 3u);
    EXPECT_EQ(LeerDato(regs[0], 0), "10");
    EXPECT_EQ(LeerDato(regs[1], 0), "11");
    EXPECT_EQ(LeerDato(regs[2], 0), "12");
    EXPECT_EQ(LeerBloque(doc, "EMPLEADOS").size(), 1u);
    EXPECT_EQ(LeerBloque(doc, "materias").size(), 1u);  // names compare exactly
    EXPECT_TRUE(LeerBloque(doc, "UNIDADES").empty());
    EXPECT_TRUE(LeerBloque(doc, "").empty());
}

TEST_F(LecturaDocumento, ValoresPorPosicion) {
    Documento doc;
    ASSERT_TRUE(doc.Cargar(Escribir("a.xml", kCuerpo)));
    const auto regs = LeerBloque(doc, "MATERIAS");
    ASSERT_EQ(regs.size(), 3u);

    // LeerDatoSinRecortar keeps the spaces around a value. LeerDato trims only the ends and keeps
    // inner runs, such as the double space in the second value.
    EXPECT_EQ(ContarDatos(regs[0]), 2);
    EXPECT_EQ(LeerDatoSinRecortar(regs[0], 0), "  10 ");
    EXPECT_EQ(LeerDato(regs[0], 1), "Lengua  Castellana");

    // Only dato elements count; other elements and loose text are skipped.
    EXPECT_EQ(ContarDatos(regs[1]), 3);
    EXPECT_EQ(LeerDato(regs[1], 1), "B");
    EXPECT_EQ(LeerDato(regs[1], 2), "C");

    // Positions the record lacks read as empty text.
    for (int p : {3, 100, -1}) {
        EXPECT_EQ(LeerDato(regs[1], p), "") << p;
        EXPECT_EQ(LeerDatoSinRecortar(regs[1], p), "") << p;
    }

    EXPECT_EQ(ContarDatos(regs[2]), 6);
    EXPECT_EQ(LeerDato(regs[2], 1), "");               // <dato/>
    EXPECT_EQ(LeerDato(regs[2], 2), "");               // spaces only
    EXPECT_EQ(LeerDatoSinRecortar(regs[2], 2), "  ");
    EXPECT_EQ(LeerDato(regs[2], 3), "<x>");            // CDATA
    EXPECT_EQ(LeerDatoSinRecortar(regs[2], 3), " <x> ");
    EXPECT_EQ(LeerDato(regs[2], 4), "ABCD");           // all descendant text
    EXPECT_EQ(LeerDato(regs[2], 5), "\xF1\xF1\x80&<");  // character references
    // Any order of reading gives the same values as reading forwards.
    const std::vector<std::string> adelante = {"12", "", "", "<x>", "ABCD", "\xF1\xF1\x80&<"};
    // The order jumps backwards, repeats position 3 and asks for position 6, one past the six
    // values, which reads empty. A reader that remembers its place between calls must still give
    // the forward values.
    for (int p : {5, 0, 4, 1, 3, 3, 2, 6, 5}) EXPECT_EQ(LeerDato(regs[2], p), p < 6 ? adelante[p] : "") << p;
}

// Records lie at /SERVICIO/BLOQUE_DATOS/grupo_datos[@seq]/grupo_datos; a
// document without /SERVICIO/BLOQUE_DATOS is no exchange document at all.
TEST_F(LecturaDocumento, SoloBajoServicioYBloqueDatos) {
    // These three cases go one level too deep, use a record element that is not grupo_datos, or
    // have a BLOQUE_DATOS with no groups. Each still loads, but block M has no records.
    const std::vector<std::string> fuera = {
        "<SERVICIO><BLOQUE_DATOS><x><grupo_datos seq=\"M\"><grupo_datos><dato>1</dato></grupo_datos>"
        "</grupo_datos></x></BLOQUE_DATOS></SERVICIO>",
        "<SERVICIO><BLOQUE_DATOS><grupo_datos seq=\"M\"><registro><dato>1</dato></registro>"
        "</grupo_datos></BLOQUE_DATOS></SERVICIO>",
        "<SERVICIO><BLOQUE_DATOS/></SERVICIO>",
    };
    for (const auto& xml : fuera) {
        Documento doc;
        ASSERT_TRUE(doc.Cargar(Escribir("f.xml", xml))) << xml;
        EXPECT_TRUE(LeerBloque(doc, "M").empty()) << xml;
    }
    // A root other than SERVICIO, or a BLOQUE_DATOS that is missing or not directly under the
    // root, makes the load itself fail, with a message naming the file and the expected path.
    const std::vector<std::pair<std::string, std::string>> ajenos = {
        {"<OTRO><BLOQUE_DATOS><grupo_datos seq=\"M\"><grupo_datos><dato>1</dato></grupo_datos>"
         "</grupo_datos></BLOQUE_DATOS></OTRO>", "le falta /SERVICIO/BLOQUE_DATOS"},
        {"<SERVICIO><grupo_datos seq=\"M\"><grupo_datos><dato>1</dato></grupo_datos></grupo_datos></SERVICIO>",
         "le falta /SERVICIO/BLOQUE_DATOS"},
        {"<SERVICIO><X><BLOQUE_DATOS/></X></SERVICIO>", "le falta /SERVICIO/BLOQUE_DATOS"},
    };
    for (const auto& [xml, motivo] : ajenos) {
        Documento doc;
        const auto r = doc.Cargar(Escribir("ajeno.xml", xml));
        EXPECT_FALSE(r) << xml;
        // Searching with the closing quote checks that the name appears quoted in the message, not
        // merely somewhere in it.
        EXPECT_NE(r.mensaje.find("ajeno.xml'"), std::string::npos) << r.mensaje;
        EXPECT_NE(r.mensaje.find(motivo), std::string::npos) << r.mensaje;
        EXPECT_NE(r.mensaje.find("/SERVICIO/BLOQUE_DATOS"), std::string::npos) << r.mensaje;
    }
}

// Only the blocks asked for are kept.
TEST_F(LecturaDocumento, SoloLosBloquesPedidos) {
    Documento doc;
    // The second argument lists the blocks to keep. A listed name that the file lacks, such as
    // UNIDADES, is not an error.
    ASSERT_TRUE(doc.Cargar(Escribir("a.xml", kCuerpo), {"EMPLEADOS", "UNIDADES"}));
    EXPECT_TRUE(LeerBloque(doc, "MATERIAS").empty());
    ASSERT_EQ(LeerBloque(doc, "EMPLEADOS").size(), 1u);
    EXPECT_EQ(LeerDato(LeerBloque(doc, "EMPLEADOS")[0], 0), "E1");
    // Line numbers are recorded only after AnotarLineas(true); until then Linea() reads 0.
    EXPECT_EQ(LeerBloque(doc, "EMPLEADOS")[0].Linea(), 0u);  // lines only when asked for
    doc.AnotarLineas(true);
    ASSERT_TRUE(doc.Cargar(Escribir("a.xml", kCuerpo), {"EMPLEADOS", "UNIDADES"}));
    EXPECT_EQ(LeerBloque(doc, "EMPLEADOS")[0].Linea(), 8u);
    // An empty list keeps no block, and the blocks of the previous load are gone.
    ASSERT_TRUE(doc.Cargar(Escribir("a.xml", kCuerpo), {}));
    EXPECT_TRUE(LeerBloque(doc, "EMPLEADOS").empty());
}

// Only the positions asked for keep their text; the others read as empty and
// every value still counts. Positions from 64 on are kept only with every bit.
TEST_F(LecturaDocumento, SoloLasPosicionesPedidas) {
    std::string muchos;
    // Seventy values, so that some positions lie beyond 63, past what a 64-bit mask can name one
    // by one.
    for (int i = 0; i < 70; ++i) muchos += "<dato>v" + std::to_string(i) + "</dato>";
    const fs::path archivo = Escribir("p.xml", "<SERVICIO><BLOQUE_DATOS><grupo_datos seq=\"A\"><grupo_datos>" + muchos +
                                                   "</grupo_datos></grupo_datos><grupo_datos seq=\"B\"><grupo_datos>" +
                                                   muchos + "</grupo_datos></grupo_datos></BLOQUE_DATOS></SERVICIO>");
    Documento doc;
    // Block A keeps bits 0 and 2, which means positions 0 and 2 only. Block B gives no mask and
    // keeps all 70 values, including those past 63.
    ASSERT_TRUE(doc.CargarBloques(archivo, {{"A", (1u << 0) | (1u << 2)}, {"B"}}));
    const Registro& a = LeerBloque(doc, "A").at(0);
    // Values that were not kept still count: ContarDatos gives 70 even though only two kept their
    // text.
    EXPECT_EQ(ContarDatos(a), 70);
    EXPECT_EQ(LeerDato(a, 0), "v0");
    EXPECT_EQ(LeerDato(a, 1), "");
    EXPECT_EQ(LeerDato(a, 2), "v2");
    // Position 65 is beyond the mask, and A does not ask for every bit, so it reads empty.
    EXPECT_EQ(LeerDato(a, 65), "");
    const Registro& b = LeerBloque(doc, "B").at(0);
    EXPECT_EQ(LeerDato(b, 1), "v1");
    EXPECT_EQ(LeerDato(b, 69), "v69");
    EXPECT_EQ(LeerDato(b, 70), "");
}

// The same document in every accepted encoding reads the same values.
TEST_F(LecturaDocumento, CadaCodificacionDaLosMismosValores) {
    const std::string valor = "A\xC3\xB1o \xE2\x82\xAC \xC3\x91 \xC5\x82 &#241;";  // Año € Ñ ł &#241;
    // The value every encoding must produce in Windows-1252: the character Windows-1252 lacks
    // becomes '?', and the character reference reads the same as the raw character.
    const std::string esperado = "A\xF1o \x80 \xD1 ? \xF1";
    auto cuerpo = [&](const std::string& v) {
        return "<SERVICIO><BLOQUE_DATOS><grupo_datos seq=\"M\"><grupo_datos><dato>" + v +
               "</dato></grupo_datos></grupo_datos></BLOQUE_DATOS></SERVICIO>";
    };
    // The single-byte bodies write characters their encoding lacks as references, so all cases
    // decode to the same esperado.
    const std::string latin1 = "A\xF1o &#x20AC; \xD1 &#322; &#241;";
    const std::string cp1252 = "A\xF1o \x80 \xD1 &#322; &#241;";
    struct Caso {
        std::string nombre, bytes;
        core::Codificacion codificacion;
        bool declaracion;
    };
    const std::vector<Caso> casos = {
        {"utf8-sin-declaracion", cuerpo(valor), core::Codificacion::Utf8, false},
        {"utf8-bom", "\xEF\xBB\xBF" + cuerpo(valor), core::Codificacion::Utf8, false},
        {"utf8-declarado", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + cuerpo(valor), core::Codificacion::Utf8, true},
        {"utf8-bom-declarado", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>" + cuerpo(valor),
         core::Codificacion::Utf8, true},
        {"utf16le", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + cuerpo(valor), false),
         core::Codificacion::Utf16LE, true},
        {"utf16be", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + cuerpo(valor), true),
         core::Codificacion::Utf16BE, true},
        {"utf16le-sin-bom", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + cuerpo(valor), false).substr(2),
         core::Codificacion::Utf16LE, true},
        {"latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + cuerpo(latin1), core::Codificacion::Latin1, true},
        {"latin1-corto", "<?xml version='1.0' encoding='latin1' standalone='yes'?>" + cuerpo(latin1),
         core::Codificacion::Latin1, true},
        {"windows1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n" + cuerpo(cp1252),
         core::Codificacion::Windows1252, true},
        {"cp1252", "<?xml version=\"1.0\" encoding = 'CP1252' ?>" + cuerpo(cp1252), core::Codificacion::Windows1252, true},
        {"ascii", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>" + cuerpo("A&#xF1;o &#x20AC; &#xD1; &#322; &#241;"),
         core::Codificacion::Ascii, true},
        {"utf8-alias", "<?xml version=\"1.0\" encoding=\"utf8\"?>" + cuerpo(valor), core::Codificacion::Utf8, true},
        // Any "1." and digits is XML 1.0's own version.
        {"version-1-10", "<?xml version=\"1.10\" encoding=\"UTF-8\"?>" + cuerpo(valor), core::Codificacion::Utf8, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Documento doc;
        const auto r = doc.Cargar(Escribir(c.nombre + ".xml", c.bytes));
        ASSERT_TRUE(r) << r.mensaje;
        // CodificacionLeida is what the bytes were read as. TieneDeclaracion is false for a file
        // with a bare byte-order mark, since a mark is not a declaration.
        EXPECT_EQ(doc.CodificacionLeida(), c.codificacion);
        EXPECT_EQ(doc.TieneDeclaracion(), c.declaracion);
        const auto regs = LeerBloque(doc, "M");
        ASSERT_EQ(regs.size(), 1u);
        EXPECT_EQ(LeerDato(regs[0], 0), esperado);
        EXPECT_EQ(doc.Sustituidos(), 1u);  // the one character Windows-1252 lacks
    }
}

// Every document that is not well-formed XML 1.0, or not valid in its
// encoding, is refused with the parser's reason and the line and column of
// the fault, counted in characters of the file.
TEST_F(LecturaDocumento, DocumentoMalFormadoDaMotivoLineaYColumna) {
    const std::string pre = "<SERVICIO><BLOQUE_DATOS><grupo_datos seq=\"M\"><grupo_datos><dato>";  // 64 characters
    const std::string post = "</dato></grupo_datos></grupo_datos></BLOQUE_DATOS></SERVICIO>";
    // d wraps a value in a record, so faults inside the value start at column 65. In
    // latin1-en-utf8 the bad byte follows the four characters of "Berm", which gives column 69.
    auto d = [&](const std::string& v) { return pre + v + post; };
    const std::string w1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
    const std::string ascii = "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>";
    struct Caso {
        std::string nombre, bytes, motivo;
        std::size_t linea, columna;
    };
    const std::vector<Caso> casos = {
        // Bytes that are not valid in the document's encoding.
        {"latin1-en-utf8", d("Berm\xFA" "dez"), "bytes no v\xE1lidos en la codificaci\xF3n UTF-8", 1, 69},
        {"utf8-largo-de-mas", d("A\xC0\xAF"), "bytes no v\xE1lidos en la codificaci\xF3n UTF-8", 1, 66},
        {"utf8-sustituto", d("A\xED\xA0\x80"), "bytes no v\xE1lidos en la codificaci\xF3n UTF-8", 1, 66},
        {"utf8-mas-alla-10FFFF", d("A\xF4\x90\x80\x80"), "bytes no v\xE1lidos en la codificaci\xF3n UTF-8", 1, 66},
        {"utf8-truncado", d("A\xC3"), "bytes no v\xE1lidos en la codificaci\xF3n UTF-8", 1, 66},
        {"utf8-truncado-al-final", d("A") + "\xE2\x82", "car\xE1" "cter incompleto", 1, 127},
        {"utf16-sustituto-suelto",
         Utf16("<SERVICIO><BLOQUE_DATOS>", false) + std::string("\x00\xD8", 2) + Utf16("a</BLOQUE_DATOS></SERVICIO>", false).substr(2),
         "sustituto sin su pareja", 1, 25},
        {"utf16-impar", Utf16("<SERVICIO/>", false) + "x", "n\xFAmero impar de bytes", 1, 12},
        {"8bits-sin-declaracion", d("\xF1"), "bytes no v\xE1lidos en la codificaci\xF3n UTF-8", 1, 65},
        {"8bits-en-ascii", ascii + d("\xF1"), "bytes no v\xE1lidos en la codificaci\xF3n US-ASCII", 1, 106},
        {"1252-byte-indefinido", w1252 + d("a\x81"), "bytes no v\xE1lidos en la codificaci\xF3n windows-1252", 1, 111},
        // Characters XML forbids, raw or by reference.
        {"referencia-nulo", d("510&#x0;01"), "referencia a un car\xE1" "cter que XML no admite", 1, 68},
        {"referencia-FFFE", d("a&#xFFFE;"), "referencia a un car\xE1" "cter que XML no admite", 1, 66},
        {"nulo", d(std::string("a\0b", 3)), "car\xE1" "cter nulo", 1, 66},
        {"control", d("a\x01"), "car\xE1" "cter de control (c\xF3" "digo 1)", 1, 66},
        // Structure.
        {"dos-raices", d("x") + "<SERVICIO/>", "contenido despu\xE9s del elemento ra\xEDz", 1, 127},
        {"texto-tras-la-raiz", d("x") + "\ntexto", "contenido despu\xE9s del elemento ra\xEDz", 2, 1},
        {"menor-en-atributo", "<SERVICIO a=\"<\"/>", "car\xE1" "cter '<' donde no se admite", 1, 14},
        {"atributo-repetido", "<SERVICIO a=\"1\" a=\"2\"/>", "atributo repetido", 1, 17},
        {"segunda-declaracion", "<?xml version=\"1.0\"?>\n<?xml version=\"1.0\"?><SERVICIO/>",
         "declaraci\xF3n XML fuera del comienzo", 2, 1},
        {"declaracion-sin-version", "<?xml encoding=\"UTF-8\"?><SERVICIO/>", "declaraci\xF3n XML mal formada", 1, 7},
        {"version-2", "<?xml version=\"2.0\"?>" + d("x"), "la versi\xF3n '2.0' no es 1.0", 1, 1},
        {"version-con-letra", "<?xml version='1.0a' encoding='UTF-8'?>" + d("x"), "la versi\xF3n '1.0a' no es 1.0", 1, 1},
        {"version-sin-cifras", "<?xml version=\"1.\"?>" + d("x"), "la versi\xF3n '1.' no es 1.0", 1, 1},
        {"comentario-con-guiones", "<SERVICIO>\n<!-- a -- b --></SERVICIO>", "un comentario contiene '--'", 2, 10},
        {"entidad-no-declarada", d("&nm;"), "entidad no declarada '&nm;'", 1, 65},
        {"cierre", "<SERVICIO>\n  <BLOQUE_DATOS>\n  </BLOQUE>\n</SERVICIO>", "etiqueta de cierre que no corresponde", 3, 5},
        {"sin-cerrar", "<SERVICIO>\n<BLOQUE_DATOS>\n", "termina sin cerrar todos sus elementos", 3, 1},
        {"vacio", "", "no tiene elemento ra\xEDz", 1, 1},
        {"solo-espacios", "   \n ", "no tiene elemento ra\xEDz", 2, 2},
        {"atributo-sin-comillas", "<SERVICIO>\n<grupo_datos seq=M/>\n</SERVICIO>", "car\xE1" "cter 'M' donde no se admite", 2, 18},
        {"comentario-sin-fin", "<SERVICIO><!-- sin fin </SERVICIO>", "una marca queda sin terminar", 1, 11},
        // Columns count characters, not bytes: "ñññ" is three, and so is "ñ😀ñ" in UTF-16.
        {"columna-caracteres", "<SERVICIO>\n<dato>\xC3\xB1\xC3\xB1\xC3\xB1</datos>\n</SERVICIO>",
         "etiqueta de cierre que no corresponde", 2, 12},
        {"columna-utf16", Utf16("<SERVICIO>\n<dato>\xC3\xB1\xF0\x9F\x98\x80\xC3\xB1</datos>\n</SERVICIO>", true),
         "etiqueta de cierre que no corresponde", 2, 12},
        {"columna-1252", w1252 + "\r\n<SERVICIO>\r\n<dato>\xF1\x80\xF1</datos>", "etiqueta de cierre que no corresponde", 3, 12},
        // Encodings: unknown, not what the file is in, contradicting the byte-order mark.
        {"bom-utf8-declara-latin1", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + d("x"),
         "declara la codificaci\xF3n 'ISO-8859-1' pero empieza con la marca de orden de bytes de UTF-8", 1, 4},
        {"bom-utf16-declara-utf8", Utf16("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", false) + Utf16(d("x"), false).substr(2),
         "marca de orden de bytes de UTF-16LE", 1, 32},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Documento doc;
        const auto r = doc.Cargar(Escribir(c.nombre + ".xml", c.bytes));
        ASSERT_FALSE(r);
        EXPECT_NE(r.mensaje.find(c.nombre + ".xml'"), std::string::npos) << r.mensaje;
        // Every parse fault shares one frame: the quoted file name, the phrase saying the file is
        // not valid XML, the reason, and the position in parentheses. That position must agree
        // with r.linea and r.columna.
        EXPECT_NE(r.mensaje.find("no es un XML v\xE1lido"), std::string::npos) << r.mensaje;
        EXPECT_NE(r.mensaje.find(c.motivo), std::string::npos) << r.mensaje;
        EXPECT_EQ(r.linea, c.linea) << r.mensaje;
        EXPECT_EQ(r.columna, c.columna) << r.mensaje;
        EXPECT_NE(r.mensaje.find("(l\xEDnea " + std::to_string(c.linea) + ", columna " + std::to_string(c.columna) + ")."),
                  std::string::npos) << r.mensaje;
        // A refused load leaves no records behind.
        EXPECT_TRUE(LeerBloque(doc, "M").empty());
    }
}

// An unknown encoding name is refused with the list of accepted encodings. A UTF-16 declaration in
// a file of single bytes is refused because the declaration contradicts the bytes.
TEST_F(LecturaDocumento, CodificacionesQueNoSeLeen) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><SERVICIO/>",
         "declara la codificaci\xF3n 'Shift_JIS', que no se admite (se admiten UTF-8, UTF-16, ISO-8859-1, Windows-1252 y US-ASCII)"},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><SERVICIO/>", "'UTF-16' pero no est\xE1 escrito en ella"},
    };
    for (const auto& [xml, motivo] : casos) {
        Documento doc;
        const auto r = doc.Cargar(Escribir("cod.xml", xml));
        EXPECT_FALSE(r);
        EXPECT_NE(r.mensaje.find("cod.xml'"), std::string::npos) << r.mensaje;
        EXPECT_NE(r.mensaje.find(motivo), std::string::npos) << r.mensaje;
    }
}

TEST_F(LecturaDocumento, ArchivoQueNoSePuedeLeer) {
    Documento doc;
    auto r = doc.Cargar(dir_ / "no_existe.xml");
    EXPECT_FALSE(r);
    EXPECT_NE(r.mensaje.find("no_existe.xml"), std::string::npos) << r.mensaje;
    EXPECT_NE(r.mensaje.find("no existe"), std::string::npos) << r.mensaje;
    // linea 0 marks a failure that has no position in the file.
    EXPECT_EQ(r.linea, 0u);

    fs::create_directories(dir_ / "carpeta.xml");
    r = doc.Cargar(dir_ / "carpeta.xml");
    EXPECT_FALSE(r);
    EXPECT_NE(r.mensaje.find("carpeta"), std::string::npos) << r.mensaje;

    const fs::path cerrado = Escribir("cerrado.xml", "<SERVICIO/>");
    fs::permissions(cerrado, fs::perms::none);
    // If the file can still be opened, for example when running with rights that ignore
    // permissions, the permission case cannot be produced and the rest of the test is skipped.
    if (std::ifstream(cerrado).good()) GTEST_SKIP() << "running with rights that ignore file permissions";
    r = doc.Cargar(cerrado);
    EXPECT_FALSE(r);
    EXPECT_NE(r.mensaje.find("cerrado.xml"), std::string::npos) << r.mensaje;
    EXPECT_NE(r.mensaje.find("permiso"), std::string::npos) << r.mensaje;
}

TEST_F(LecturaDocumento, NombreConAcentosEnElMensaje) {
    Documento doc;
    // The file does not exist, yet the message must still carry its name, converted from the UTF-8
    // path to Windows-1252.
    const auto r = doc.Cargar(dir_ / fs::path(u8"horario_a\u00F1o.xml"));
    EXPECT_NE(r.mensaje.find("horario_a\xF1o.xml"), std::string::npos) << r.mensaje;
}

TEST_F(LecturaDocumento, UnaCargaFallidaNoDejaElDocumentoAnterior) {
    Documento doc;
    ASSERT_TRUE(doc.Cargar(Escribir("a.xml", kCuerpo)));
    // The second file ends before its closing tag; the failed load must also clear the MATERIAS
    // records left by the first.
    ASSERT_FALSE(doc.Cargar(Escribir("b.xml", "<SERVICIO>")));
    EXPECT_TRUE(LeerBloque(doc, "MATERIAS").empty());
}

// Entities the document declares are expanded, within the parser's limits;
// nothing outside the document is ever read, and what cannot be expanded
// without reading it stops the load instead of going missing.
TEST_F(LecturaDocumento, Entidades) {
    const fs::path secreto = Escribir("secreto.txt", "SECRETO");
    // A file URL to a real file holding SECRETO. If any case read it, the word would appear in a
    // value or a message.
    const std::string ruta = "file://" + secreto.generic_string();
    auto doc = [](const std::string& doctype, const std::string& valor) {
        return "<?xml version=\"1.0\"?>\n" + doctype +
               "\n<SERVICIO><BLOQUE_DATOS><grupo_datos seq=\"M\"><grupo_datos><dato>" + valor +
               "</dato></grupo_datos></grupo_datos></BLOQUE_DATOS></SERVICIO>";
    };
    {
        Documento d;
        const auto r = d.Cargar(Escribir("interna.xml",
            doc("<!DOCTYPE SERVICIO [<!ENTITY nm \"Lengua\"> <!ENTITY dos \"&nm; &amp; M&#xFA;sica\">]>", " &nm; y &dos; ")));
        ASSERT_TRUE(r) << r.mensaje;
        EXPECT_EQ(LeerDato(LeerBloque(d, "M").at(0), 0), "Lengua y Lengua & M\xFAsica");
        EXPECT_TRUE(d.PrologoLeido().doctype);
    }
    {
        // An external DTD is not read; a document needing nothing from it loads.
        Documento d;
        const auto r = d.Cargar(Escribir("dtd.xml", doc("<!DOCTYPE SERVICIO SYSTEM \"" + ruta + "\">", "x")));
        ASSERT_TRUE(r) << r.mensaje;
        EXPECT_EQ(LeerDato(LeerBloque(d, "M").at(0), 0), "x");
    }
    // Nine entities, each made of ten references to the one before it, with 100 bytes at the
    // bottom: &i; would expand to 100 × 10^8 bytes.
    std::string bomba = "<!DOCTYPE SERVICIO [<!ENTITY a \"" + std::string(100, 'x') + "\">";
    for (char e = 'b'; e <= 'i'; ++e) {
        bomba += std::string("<!ENTITY ") + e + " \"";
        for (int k = 0; k < 10; ++k) bomba += std::string("&") + char(e - 1) + ";";
        bomba += "\">";
    }
    bomba += "]>";
    const std::vector<std::pair<std::string, std::string>> rechazados = {
        {doc("<!DOCTYPE SERVICIO [<!ENTITY ex SYSTEM \"" + ruta + "\">]>", "&ex;"), "entidad externa"},
        {doc("<!DOCTYPE SERVICIO SYSTEM \"" + ruta + "\">", "&nm;"), "entidad no declarada '&nm;'"},
        {doc("<!DOCTYPE SERVICIO [<!ENTITY % p SYSTEM \"" + ruta + "\"> %p; <!ENTITY nm \"z\">]>", "&nm;"),
         "entidad no declarada '&nm;'"},
        {doc(bomba, "&i;"), "las entidades se expanden desmesuradamente"},
    };
    for (const auto& [xml, motivo] : rechazados) {
        Documento d;
        const auto r = d.Cargar(Escribir("ent.xml", xml));
        EXPECT_FALSE(r) << xml;
        EXPECT_NE(r.mensaje.find(motivo), std::string::npos) << r.mensaje;
        EXPECT_EQ(r.mensaje.find("SECRETO"), std::string::npos) << r.mensaje;
    }
}

// A value spread over many pieces of the file, a token longer than a piece,
// and multi-byte characters cut by the pieces' edges read whole.
TEST_F(LecturaDocumento, LecturaPorPartes) {
    std::string largo;
    // 300 000 repeats of a two-byte character and one letter: enough bytes that reading in pieces
    // must cut some characters at a piece edge.
    for (int i = 0; i < 300000; ++i) largo += "\xC3\xB1" "a";  // 900 000 bytes
    // The 3 000 000-character comment in the prolog and the 2 000 000-character attribute value
    // must each be carried across piece edges whole.
    const std::string xml = "<?xml version=\"1.0\"?>\n<!--" + std::string(3000000, 'c') + "-->\n"
                            "<SERVICIO><BLOQUE_DATOS><grupo_datos seq=\"M\"><grupo_datos><dato>" + largo +
                            "</dato><dato a=\"" + std::string(2000000, 'v') + "\">fin</dato></grupo_datos></grupo_datos>"
                            "</BLOQUE_DATOS></SERVICIO>";
    Documento doc;
    const auto r = doc.Cargar(Escribir("largo.xml", xml));
    ASSERT_TRUE(r) << r.mensaje;
    const auto& regs = LeerBloque(doc, "M");
    ASSERT_EQ(regs.size(), 1u);
    std::string esperado;
    // Each two-byte character becomes one Windows-1252 byte, so the expected value is 600 000
    // bytes.
    for (int i = 0; i < 300000; ++i) esperado += "\xF1" "a";
    EXPECT_EQ(LeerDato(regs[0], 0), esperado);
    EXPECT_EQ(LeerDato(regs[0], 1), "fin");
    ASSERT_EQ(doc.PrologoLeido().nodos.size(), 1u);
    EXPECT_EQ(doc.PrologoLeido().nodos[0].texto.size(), 3000000u);
}

TEST_F(LecturaDocumento, AnidamientoProfundoDentroDeUnDato) {
    std::string xml = "<SERVICIO><BLOQUE_DATOS><grupo_datos seq=\"M\"><grupo_datos><dato>";
    // 200 000 nested elements inside one dato. The load must survive that depth and join the text
    // of every descendant in order.
    for (int i = 0; i < 200000; ++i) xml += "<x>";
    xml += "hondo";
    for (int i = 0; i < 200000; ++i) xml += "</x>";
    xml += "fin</dato></grupo_datos></grupo_datos></BLOQUE_DATOS></SERVICIO>";
    Documento doc;
    ASSERT_TRUE(doc.Cargar(Escribir("hondo.xml", xml)));
    EXPECT_EQ(LeerDato(LeerBloque(doc, "M").at(0), 0), "hondofin");
}

TEST_F(LecturaDocumento, ElPrologoSeConserva) {
    Documento doc;
    // The comment and instruction inside the DOCTYPE, and the comments inside the root, are not
    // prolog nodes. Only the three nodes outside the root are kept, in order, including the one
    // after it.
    ASSERT_TRUE(doc.Cargar(Escribir("p.xml",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone='yes'?>\n<!-- exportado -->\n"
        "<!DOCTYPE SERVICIO [<!-- dentro --><?no x?>]>\n<?marca a b?>\n<SERVICIO><!-- no --><BLOQUE_DATOS>\n"
        "<!-- tampoco --><grupo_datos seq=\"CURSO\"><dato>2026/2027</dato></grupo_datos></BLOQUE_DATOS></SERVICIO>\n"
        "<!-- despu\xE9s -->")));
    const Prologo& p = doc.PrologoLeido();
    EXPECT_TRUE(p.declaracion);
    EXPECT_EQ(p.version, "1.0");
    EXPECT_EQ(p.encoding, "ISO-8859-1");
    EXPECT_EQ(p.standalone, 1);
    EXPECT_TRUE(p.doctype);
    ASSERT_EQ(p.nodos.size(), 3u);
    EXPECT_EQ(p.nodos[0].texto, " exportado ");
    EXPECT_EQ(p.nodos[1].tipo, NodoPrologo::Tipo::Instruccion);
    EXPECT_EQ(p.nodos[1].destino, "marca");
    EXPECT_EQ(p.nodos[1].texto, "a b");
    // Prolog text is given in UTF-8 even though this file was read as Latin-1.
    EXPECT_EQ(p.nodos[2].texto, " despu\xC3\xA9s ");
    ASSERT_TRUE(doc.PrimerHijoDeDatos());
    // Here the first child of BLOQUE_DATOS is a grupo_datos, and its text content is the text of
    // its one dato.
    EXPECT_EQ(*doc.PrimerHijoDeDatos(), "2026/2027");
    EXPECT_EQ(doc.CodificacionLeida(), core::Codificacion::Latin1);
}

// The first child of BLOQUE_DATOS: an element (its text content), text that
// is not white space alone, or a CDATA section; comments do not count.
TEST_F(LecturaDocumento, PrimerHijoDeDatos) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> casos = {
        {"\n <!--c--> <grupo_datos seq=\"ANNO\">\n <dato>2026-27</dato>\n</grupo_datos><x>9</x>", "2026-27"},
        {"<x>2<y>0</y>2</x><z>9</z>", "202"},
        {"<x> </x>", " "},
        {"\n 20&amp;26 <x/>", "\n 20&26 "},
        {"\n <![CDATA[]]><x>1</x>", ""},
        {"<x/>", ""},
        {"\n  \n", std::nullopt},
        {"<!-- solo -->", std::nullopt},
    };
    // A second BLOQUE_DATOS always follows, and only the first is examined. A first block holding
    // only white space or comments gives nullopt; an empty CDATA or an empty element gives empty
    // text instead.
    for (const auto& [bloque, esperado] : casos) {
        SCOPED_TRACE(bloque);
        Documento doc;
        // The empty block list keeps no records, yet the first child of the data block is still
        // found.
        ASSERT_TRUE(doc.Cargar(Escribir("y.xml", "<SERVICIO><BLOQUE_DATOS>" + bloque + "</BLOQUE_DATOS>"
                                                 "<BLOQUE_DATOS>otro</BLOQUE_DATOS></SERVICIO>"), {}));
        EXPECT_EQ(doc.PrimerHijoDeDatos(), esperado);
    }
}

}  // namespace
}  // namespace exchange
