// Independent dBase readers and writers agree with the engine, and damaged
// files end in a clear error naming the file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "core/sistema.h"
#include "core/ansi.h"
#include "tables/archivos.h"
#include "tables/esquemas.h"
#include "tables/tabla.h"
#include "tables/tests/apoyo.h"

using namespace tablas;
using prueba::kReloj;

namespace {

// The independent readers and writers are Linux programs: the Windows build
// skips their comparisons (its tables are compared byte for byte with the
// Linux build's in the end-to-end run under Wine).
bool Hay(const char* programa) {
#ifdef _WIN32
    (void)programa;
    // On Windows every comparison below is skipped by reporting each program as absent.
    return false;
#else
    // Only this exact path is checked, with no search of PATH, so a program installed elsewhere
    // makes the test skip.
    return std::filesystem::exists(programa);
#endif
}

// Runs a shell command and returns all it wrote to standard output. If popen fails the result is
// empty, so a missing tool shows up as a mismatch rather than an error.
std::string Ejecutar(const std::string& orden) {
    std::string salida;
    if (std::FILE* p = popen(orden.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) salida.append(buf, n);
        // pclose waits for the command to end; its exit status is discarded.
        pclose(p);
    }
    return salida;
}

// One row in every working table: accented text in every character field
// (cut to its width), 42 in integers, 2.5 in reals, true in logicals.
std::string Texto() { return "Educaci\xF3n f\xEDsica \xD1"; }

// Appends one row and fills each field by its type. Non-character, non-logical fields get 42 when
// they have no decimals and 2.5 otherwise. Grabar posts the row before the next Agregar.
void LlenarFila(Tabla& t) {
    t.Agregar();
    for (int i = 0; i < static_cast<int>(t.Campos().size()); ++i) {
        const Campo& c = t.Campos()[i];
        // A width-1 field gets one whole byte instead of the text's first letter, and the expected
        // value below uses the same byte.
        if (c.tipo == 'C') t.EscribirTexto(i, c.ancho == 1 ? std::string("\xD1") : Texto());
        else if (c.tipo == 'L') t.EscribirLogico(i, true);
        else if (c.decimales == 0) t.EscribirEntero(i, 42);
        else t.EscribirReal(i, 2.5);
    }
    t.Grabar();
}

class Lectores : public prueba::Carpeta {};

TEST_F(Lectores, DbfreadYDbfdumpLeenCadaTablaDeTrabajo) {
    // Only the two programs are checked. If the dbfread module is missing, python prints nothing
    // and the comparison fails instead of skipping.
    if (!Hay("/usr/bin/python3") || !Hay("/usr/bin/dbfdump")) GTEST_SKIP() << "faltan dbfread o dbfdump (programas de Linux)";
    for (const Esquema* e : esquemas::Trabajo()) {
        Tabla::Crear(dir, *e, kReloj);
        // Tables with indexes keep no rows, so the expected python output for them is the
        // field-name line alone.
        if (!e->indices.empty()) continue;  // created empty, never filled
        Tabla t = Tabla::Abrir(dir / (e->nombre + ".DBF"));
        LlenarFila(t);
        LlenarFila(t);
        t.Cerrar();
    }
    // Second pass: every table now exists, and each is read back by both external programs.
    for (const Esquema* e : esquemas::Trabajo()) {
        SCOPED_TRACE(e->nombre);
        const std::string dbf = (dir / (e->nombre + ".DBF")).string();
        // python: field names, then each value as the expected text.
        std::string py = Ejecutar(
            "/usr/bin/python3 -c 'import sys,dbfread\n"
            "t=dbfread.DBF(sys.argv[1],encoding=\"cp1252\")\n"
            "print(\"|\".join(t.field_names))\n"
            "for r in t:\n"
            "  print(\"|\".join(str(v) for v in r.values()))' " + dbf);
        // Builds the expected output: field names joined by "|", then one row line as python's
        // str() prints each value.
        std::string nombres, fila;
        for (const Campo& c : e->campos) {
            nombres += (nombres.empty() ? "" : "|") + c.nombre;
            std::string v;
            if (c.tipo == 'C') {
                // Same value LlenarFila wrote, cut to the field width. Trailing blanks are dropped
                // because the expected output has none. It is then converted to UTF-8 to match the
                // cp1252 text python decodes and prints.
                std::string ansi = c.ancho == 1 ? std::string("\xD1") : Texto().substr(0, c.ancho);
                while (!ansi.empty() && ansi.back() == ' ') ansi.pop_back();
                v = core::AnsiAUtf8(ansi);
            }
            // Logical true prints as True, integers as 42 and reals as 2.5. Any other field type
            // leaves an empty value.
            if (c.tipo == 'L') v = "True";
            if (c.tipo == 'N') v = c.decimales ? "2.5" : "42";
            // The separator goes before every field except the first, which is recognised by its
            // address.
            fila += (&c == &e->campos.front() ? "" : "|") + v;
        }
        std::string esperado = nombres + "\n";
        // Filled tables got two identical rows from LlenarFila.
        if (e->indices.empty()) esperado += fila + "\n" + fila + "\n";
        EXPECT_EQ(py, esperado);

        // dbfdump output is only searched: for the accented text as raw ANSI bytes in filled
        // tables, and for every field name.
        std::string dump = Ejecutar("/usr/bin/dbfdump " + dbf);
        if (e->indices.empty()) {
            EXPECT_NE(dump.find("Educaci\xF3n f"), std::string::npos) << dump;
        }
        for (const Campo& c : e->campos) EXPECT_NE(dump.find(c.nombre), std::string::npos) << c.nombre;
    }
}

TEST_F(Lectores, ElMotorLeeLoQueEscribeShapelib) {
    if (!Hay("/usr/bin/dbfcreate") || !Hay("/usr/bin/dbfadd")) GTEST_SKIP() << "faltan dbfcreate o dbfadd (programas de Linux)";
    const std::string f = (dir / "ajena.dbf").string();
    // The file gets a 20-wide string field, a numeric field 8 wide with 2 decimals, and a numeric
    // field 6 wide with none.
    Ejecutar("/usr/bin/dbfcreate " + f + " -s NOMBRE 20 -n HORAS 8 2 -n NUM 6 0");
    // printf turns the octal escapes into the single bytes the expectation below writes in hex.
    // The embedded double quotes check that quoting survives the round trip.
    Ejecutar("/usr/bin/dbfadd " + f + " \"$(printf '\\321and\\372, \"el\"')\" 2.5 17");
    Ejecutar("/usr/bin/dbfadd " + f + " 'Ana' 0 -3");
    Tabla t = Tabla::Abrir(f);
    ASSERT_EQ(t.ContarFilas(), 2u);
    ASSERT_EQ(t.Campos().size(), 3u);
    EXPECT_EQ(t.LeerTexto("NOMBRE"), "\xD1" "and\xFA, \"el\"");
    EXPECT_DOUBLE_EQ(t.LeerReal("HORAS"), 2.5);
    EXPECT_EQ(t.LeerEntero("NUM"), 17);
    t.Siguiente();
    EXPECT_EQ(t.LeerTexto("NOMBRE"), "Ana");
    EXPECT_EQ(t.LeerEntero("NUM"), -3);
    // A negative integer key finds its row. That row is the last one, so one step passes the end.
    ASSERT_TRUE(t.Localizar("NUM", {"-3"}));
    t.Siguiente();
    EXPECT_TRUE(t.FinDeTabla());
}

// A valid table of three rows whose bytes the cases below damage.
std::string TablaSana(const std::filesystem::path& dir) {
    // Two fields, A (character, width 4) and B (numeric, width 5), with no index.
    const Esquema e{"SANA", {{"A", 'C', 4, 0}, {"B", 'N', 5, 0}}, {}, Nivel::DBase4};
    Tabla::Crear(dir, e, kReloj);
    Tabla t = Tabla::Abrir(dir / "SANA.DBF");
    for (int i = 1; i <= 3; ++i) {
        t.Agregar();
        t.EscribirTexto("A", "f" + std::to_string(i));
        t.EscribirEntero("B", i);
    }
    t.Cerrar();
    // The header is 32 + 2 × 32 descriptors + 1 terminator = 97 bytes. Each record is 1 flag + 4 +
    // 5 = 10 bytes, so 97 + 3 × 10 + 1 end mark = 128.
    return prueba::LeerArchivo(dir / "SANA.DBF");  // header 97, record 10, size 128
}

TEST_F(Lectores, ArchivosDanadosNombranElArchivo) {
    const std::string sana = TablaSana(dir);
    ASSERT_EQ(sana.size(), 128u);
    struct Caso {
        const char* nombre;
        std::function<void(std::string&)> danar;
    };
    // The offsets follow the layout above. Bytes 4–7 hold the row count, 8–9 the header length
    // (little-endian), and 10 the low byte of the record length. Each 32-byte descriptor starts at
    // 32, with its type at +11 and its width at +16. The header terminator is at 96.
    const Caso casos[] = {
        {"vacio", [](std::string& b) { b.clear(); }},
        {"corto", [](std::string& b) { b.resize(20); }},
        {"sin cabecera entera", [](std::string& b) { b.resize(60); }},
        {"truncado", [](std::string& b) { b.resize(b.size() - 8); }},
        {"cuenta absurda", [](std::string& b) { b[4] = b[5] = b[6] = b[7] = '\xFF'; }},
        {"cabecera larga", [](std::string& b) { b[8] = '\x00'; b[9] = '\x10'; }},
        {"cabecera corta", [](std::string& b) { b[8] = 20; b[9] = 0; }},
        {"sin terminador", [](std::string& b) { b[96] = 'X'; }},
        {"registro distinto", [](std::string& b) { b[10] = 11; }},
        {"ancho que se sale", [](std::string& b) { b[32 + 32 + 16] = 200; }},
        {"ancho nulo", [](std::string& b) { b[32 + 16] = 0; }},
        {"no es dBase", [](std::string& b) { b[0] = '<'; }},
    };
    // Each case damages a fresh copy of the valid bytes.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::string b = sana;
        c.danar(b);
        prueba::EscribirArchivo(dir / "ROTA.DBF", b);
        try {
            Tabla t = Tabla::Abrir(dir / "ROTA.DBF");
            // Every row is walked, so damage found only while reading also has to raise
            // ErrorTabla. Any other exception type escapes and fails the test.
            for (t.Primero(); !t.FinDeTabla(); t.Siguiente()) t.LeerTexto("A");
            ADD_FAILURE() << "no error";
        } catch (const ErrorTabla& e) {
            EXPECT_NE(std::string(e.what()).find("ROTA.DBF"), std::string::npos) << e.what();
        }
    }
    // A missing file and a folder with a table's name are both refused with ErrorTabla.
    EXPECT_THROW(Tabla::Abrir(dir / "NOEXISTE.DBF"), ErrorTabla);
    std::filesystem::create_directory(dir / "CARPETA.DBF");
    EXPECT_THROW(Tabla::Abrir(dir / "CARPETA.DBF"), ErrorTabla);
}

// Every truncation and many random header corruptions: an error or a
// readable table, never a crash or a read outside the file (run under ASan).
TEST_F(Lectores, BytesHostilesNuncaRompenElProceso) {
    const std::string sana = TablaSana(dir);
    std::uint32_t semilla = 12345;
    // Linear congruential generator with a fixed seed, so every run repeats the same cases. Each
    // call advances the state and returns bits 16–30, a value from 0 to 32767.
    auto azar = [&] { return semilla = semilla * 1103515245u + 12345u, (semilla >> 16) & 0x7FFF; };
    // Cases 0–127 cut the file to every length shorter than its 128 bytes. The other 472 each
    // overwrite three random bytes among the first 100, which are mostly header.
    for (int caso = 0; caso < 600; ++caso) {
        std::string b = sana;
        if (caso < static_cast<int>(sana.size())) {
            b.resize(static_cast<std::size_t>(caso));
        } else {
            for (int k = 0; k < 3; ++k) b[azar() % 100] = static_cast<char>(azar() & 0xFF);
        }
        prueba::EscribirArchivo(dir / "H.DBF", b);
        try {
            Tabla t = Tabla::Abrir(dir / "H.DBF");
            for (t.Primero(); !t.FinDeTabla(); t.Siguiente()) {
                for (int c = 0; c < static_cast<int>(t.Campos().size()); ++c) {
                    t.LeerTexto(c);
                    t.LeerLogico(c);
                    // A numeric read of damaged text may throw core::ErrorEjecucion; it is
                    // swallowed, since only crashes and ErrorTabla without the file name count as
                    // failures.
                    try {
                        t.LeerEntero(c);
                        t.LeerReal(c);
                    } catch (const core::ErrorEjecucion&) {
                    }
                }
            }
            // Localizar is exercised too, on the first field whatever its name became.
            if (!t.Campos().empty()) t.Localizar(t.Campos()[0].nombre, {"f1"});
        } catch (const ErrorTabla& e) {
            EXPECT_NE(std::string(e.what()).find("H.DBF"), std::string::npos) << e.what();
        }
    }
}

TEST_F(Lectores, SinMarcaFinalYFilasBorradas) {
    std::string b = TablaSana(dir);
    b.pop_back();                   // no 0x1A
    b[97 + 10] = '*';               // second row deleted
    prueba::EscribirArchivo(dir / "X.DBF", b);
    {
        Tabla t = Tabla::Abrir(dir / "X.DBF");
        std::string visto;
        for (t.Primero(); !t.FinDeTabla(); t.Siguiente()) visto += t.LeerTexto("A");
        // The deleted second row is skipped by the walk, the count, Localizar and the filter
        // alike.
        EXPECT_EQ(visto, "f1f3");
        EXPECT_EQ(t.ContarFilas(), 2u);
        EXPECT_FALSE(t.Localizar("A", {"f2"}));
        t.Filtrar("A", "f2");
        EXPECT_TRUE(t.FinDeTabla());
    }
}

// Dialects and field types whose bytes the engine would not read as they are
// meant (memo text lies in another file; binary numbers and dates have a
// layout of their own) are refused by name, never read as text.
TEST_F(Lectores, VersionesYTiposQueNoSeLeenFielmenteSeRechazan) {
    const std::string sana = TablaSana(dir);
    struct Caso {
        const char* nombre;
        std::function<void(std::string&)> cambiar;
        const char* motivo;  // after "no es de un tipo que se pueda leer: "
    };
    // Byte 0 is the version byte. Field B's type is at 32 + 32 + 11 and field A's at 32 + 11.
    const Caso casos[] = {
        {"Visual FoxPro", [](std::string& b) { b[0] = '\x30'; }, "versi\xF3n 0x30 (Visual FoxPro)"},
        {"dBase III con memo", [](std::string& b) { b[0] = '\x83'; }, "versi\xF3n 0x83 (dBase III con memo)"},
        {"dBase IV con memo", [](std::string& b) { b[0] = '\x8B'; }, "versi\xF3n 0x8B (dBase IV con memo)"},
        {"FoxPro con memo", [](std::string& b) { b[0] = '\xF5'; }, "versi\xF3n 0xF5 (FoxPro con memo)"},
        {"otro dialecto", [](std::string& b) { b[0] = '\x13'; }, "versi\xF3n 0x13 (ni dBase III o IV"},
        {"memo", [](std::string& b) { b[32 + 32 + 11] = 'M'; }, "el campo B es de tipo memo ('M')"},
        {"binario", [](std::string& b) { b[32 + 32 + 11] = 'B'; }, "el campo B es de tipo binario ('B')"},
        {"general", [](std::string& b) { b[32 + 11] = 'G'; }, "el campo A es de tipo general (OLE) ('G')"},
        {"entero binario", [](std::string& b) { b[32 + 32 + 11] = 'I'; }, "el campo B es de tipo entero binario ('I')"},
        {"desconocido", [](std::string& b) { b[32 + 11] = '\x01'; }, "el campo A es de tipo desconocido (0x01)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::string b = sana;
        c.cambiar(b);
        prueba::EscribirArchivo(dir / "AJENA.DBF", b);
        try {
            Tabla::Abrir(dir / "AJENA.DBF");
            ADD_FAILURE() << "se abri\xF3";
        } catch (const ErrorTabla& e) {
            const std::string esperado = "La tabla " + core::TextoRuta(dir / "AJENA.DBF") +
                                         " no es de un tipo que se pueda leer: " + c.motivo;
            // Only the prefix is compared, so text the engine adds after the reason is not
            // checked.
            EXPECT_EQ(std::string(e.what()).substr(0, esperado.size()), esperado) << e.what();
        }
    }
    // Level 7 without memo is read.
    Tabla::Crear(dir, esquemas::NIVELLARI(), kReloj);
    // The engine's own level-7 table, which has no memo, must still open.
    EXPECT_NO_THROW(Tabla::Abrir(dir / "NIVELLARI.DBF"));
}

TEST_F(Lectores, TablaDeSoloLecturaSeLeeSinCambiarla) {
    TablaSana(dir);
    std::filesystem::permissions(dir / "SANA.DBF", std::filesystem::perms::owner_read);
    // If the file still opens for writing, the process ignores permissions, as root does, and the
    // read-only case cannot be tested.
    if (std::fstream f(dir / "SANA.DBF", std::ios::in | std::ios::out | std::ios::binary); f.is_open()) {
        f.close();
        GTEST_SKIP() << "running with rights that ignore file permissions";
    }
    Tabla t = Tabla::Abrir(dir / "SANA.DBF");
    EXPECT_EQ(t.LeerTexto("A"), "f1");
    // Reading works, but appending to a read-only file is refused.
    EXPECT_THROW(t.Agregar(), ErrorTabla);
}

TEST_F(Lectores, NombresDeArchivoSinMayusculas) {
    prueba::EscribirArchivo(dir / "proft.dbf", "x");
    prueba::EscribirArchivo(dir / "PROFT.DBF", "x");
    prueba::EscribirArchivo(dir / "Proft.Mdx", "x");
#ifdef _WIN32
    // Names that differ in case are one file, kept with its first spelling.
    EXPECT_EQ(BuscarArchivo(dir, "PROFT.DBF")->filename(), "proft.dbf");
#else
    // Outside Windows, an exact-case match is preferred when several spellings exist.
    EXPECT_EQ(BuscarArchivo(dir, "PROFT.DBF")->filename(), "PROFT.DBF");
#endif
    // With no exact match, the lookup ignores case and returns the spelling on disk.
    EXPECT_EQ(BuscarArchivo(dir, "proft.mdx")->filename(), "Proft.Mdx");
#ifndef _WIN32
    // A folder of that name is no table: it is never deleted.
    std::filesystem::create_directory(dir / "pRoft.dbf");
#endif
    // Every regular file matching the name in any case is removed. Afterwards no proft.dbf
    // spelling exists, while the .Mdx file and the folder remain.
    EXPECT_TRUE(BorrarSiExiste(dir, "PROFT.DBF"));
    EXPECT_FALSE(ExisteArchivo(dir, "proft.dbf"));
    EXPECT_TRUE(ExisteArchivo(dir, "PROFT.MDX"));
    // Nothing is left to delete, so the second call reports false.
    EXPECT_FALSE(BorrarSiExiste(dir, "PROFT.DBF"));
#ifndef _WIN32
    EXPECT_TRUE(std::filesystem::is_directory(dir / "pRoft.dbf"));
#endif
    // A missing work folder is an error, and the check never creates it.
    EXPECT_THROW(ComprobarCarpetaTrabajo(dir / "NOHAY"), ErrorTabla);
    EXPECT_FALSE(std::filesystem::exists(dir / "NOHAY"));
    EXPECT_NO_THROW(ComprobarCarpetaTrabajo(dir));

    // Creating a table replaces a table of another spelling: one file is left.
    prueba::EscribirArchivo(dir / "periodos.dbf", "viejo");
    Tabla::Crear(dir, esquemas::PERIODOS(), kReloj);
#ifdef _WIN32
    // One file, now spelled as the table is named.
    EXPECT_EQ(BuscarArchivo(dir, "PERIODOS.DBF")->filename(), "PERIODOS.DBF");
#else
    EXPECT_FALSE(std::filesystem::exists(dir / "periodos.dbf"));
#endif
    // The table is found under a lowercase spelling and has no rows, so the old "viejo" file is
    // gone.
    EXPECT_EQ(Tabla::Abrir(*BuscarArchivo(dir, "periodos.dbf")).ContarFilas(), 0u);
}

}  // namespace
