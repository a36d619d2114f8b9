#include <csignal>
#include <cstdio>
#include <climits>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#endif

#include <gtest/gtest.h>

#include "core/errores.h"
#include "core/sistema.h"
#include "tables/esquemas.h"
#include "tables/formato.h"
#include "tables/tabla.h"
#include "tables/tests/apoyo.h"

using namespace tablas;
using prueba::kReloj;

namespace {

const Esquema kMini{"MINI",
                    {{"NOMBRE", 'C', 5, 0}, {"CANT", 'N', 6, 2}, {"ACTIVO", 'L', 1, 0}, {"FECHA", 'D', 8, 0}},
                    {},
                    Nivel::DBase4};

class MotorTablas : public prueba::Carpeta {};

TEST_F(MotorTablas, TablaMinimaDeCadaTipoTieneLosBytesEsperados) {
    Tabla::Crear(dir, kMini, kReloj);
    {
        Tabla t = Tabla::Abrir(dir / "MINI.DBF", Acceso::Exclusivo, &kReloj);
        t.Agregar();
        t.EscribirTexto("NOMBRE", "\xD1u y m\xE1s");  // cut to 5
        t.EscribirReal("CANT", -0.5);
        t.EscribirLogico("ACTIVO", true);
        t.EscribirTexto("FECHA", "20251115");
        t.Grabar();
        t.Agregar();  // every field left empty
        t.Grabar();
        t.Agregar();
        t.EscribirEntero("CANT", 12);
        t.EscribirLogico("ACTIVO", false);
        t.Cerrar();  // posts the pending row
    }
    std::string e;
    e += std::string("\x03\x7D\x0B\x0F\x03\x00\x00\x00", 8);
    e += std::string("\xA1\x00\x15\x00", 4);  // header 161, record 21
    e += std::string(16, '\0');
    e += std::string("\x00\x03\x00\x00", 4);
    auto desc = [](std::string nombre, char tipo, int ancho, int dec) {
        std::string d = nombre + std::string(11 - nombre.size(), '\0');
        d += tipo;
        d += std::string(4, '\0');
        d += static_cast<char>(ancho);
        d += static_cast<char>(dec);
        d += std::string(14, '\0');
        return d;
    };
    e += desc("NOMBRE", 'C', 5, 0) + desc("CANT", 'N', 6, 2) + desc("ACTIVO", 'L', 1, 0) + desc("FECHA", 'D', 8, 0);
    e += '\x0D';
    e += std::string(" \xD1u y  -0.50T20251115", 21);
    e += std::string(21, ' ');
    e += " " + std::string(5, ' ') + " 12.00F" + std::string(8, ' ');
    e += '\x1A';
    EXPECT_EQ(prueba::LeerArchivo(dir / "MINI.DBF"), e);
    // The empty table: header, terminator and end-of-file mark only.
    Tabla::Crear(dir, kMini, kReloj);
    std::string vacia = e.substr(0, 161) + '\x1A';
    vacia[4] = 0;
    EXPECT_EQ(prueba::LeerArchivo(dir / "MINI.DBF"), vacia);
}

TEST_F(MotorTablas, IndiceDeOrdenVacioDeDiasHoras2) {
    Tabla::Crear(dir, esquemas::DIASHORAST2(), kReloj);
    std::string dbf = prueba::LeerArchivo(dir / "DIASHORAST2.DBF");
    ASSERT_EQ(dbf.size(), 32u + 12 * 32 + 1 + 1);
    EXPECT_EQ(dbf[28], 1);
    EXPECT_EQ(dbf.substr(32 + 11 * 32, 6), std::string("ORDEN\0", 6));
    EXPECT_EQ(dbf[32 + 11 * 32 + 31], 1);
    EXPECT_EQ(dbf[32 + 10 * 32 + 31], 0);

    std::string m = prueba::LeerArchivo(dir / "DIASHORAST2.MDX");
    std::string e(4096, '\0');
    auto pon = [&](std::size_t at, std::string b) { e.replace(at, b.size(), b); };
    pon(0, std::string("\x02\x7D\x0B\x0F" "DIASHORAST2", 15));
    pon(20, std::string("\x02\x00\x00\x04\x01\x30\x20\x00\x01\x00\x02\x1B\x08", 13));
    pon(44, "\x7D\x0B\x0F");
    pon(529, "\x01");
    pon(544, std::string("\x04\x00\x00\x00ORDEN", 9));
    pon(544 + 15, "\x10");
    pon(544 + 19, "\x02N");
    pon(2048, std::string("\x06\x00\x00\x00\x02\x00\x00\x00\x10N\x00\x1B\x0C\x00\x3F\x00\x00\x00\x10\x00\x01", 21));
    pon(2048 + 24, "ORDEN");
    pon(2048 + 248, std::string("\x06\x00\x00\x00\x06\x00\x00\x00", 8));
    pon(2048 + 257, "\x7D\x0B\x0F");
    pon(2048 + 480, "\x01");
    EXPECT_EQ(m, e);
}

TEST_F(MotorTablas, CabeceraDeNivelSieteGuardaNombresLargos) {
    Tabla::Crear(dir, esquemas::NIVELLARI(), kReloj);
    std::string b = prueba::LeerArchivo(dir / "NIVELLARI.DBF");
    ASSERT_EQ(b.size(), 68u + 3 * 48 + 1 + 1);
    EXPECT_EQ(b.substr(0, 4), std::string("\x04\x7D\x0B\x0F", 4));
    EXPECT_EQ(static_cast<unsigned char>(b[8]), 213u);  // 68 + 3 * 48 + 1
    EXPECT_EQ(b.substr(32, 9), std::string("DBWINWE0\0", 9));
    EXPECT_EQ(b.substr(68, 15), std::string("X_OFERTAMATRIG\0", 15));
    EXPECT_EQ(b.substr(68 + 32, 3), std::string("N\x0B\x00", 3));
    EXPECT_EQ(b[68 + 3 * 48], '\x0D');
    Tabla t = Tabla::Abrir(dir / "NIVELLARI.DBF");
    ASSERT_EQ(t.Campos().size(), 3u);
    EXPECT_EQ(t.Campos()[0].nombre, "X_OFERTAMATRIG");
    EXPECT_EQ(t.Campos()[2].ancho, 80);
}

TEST_F(MotorTablas, LosValoresSeLeenComoSeGuardaron) {
    Tabla::Crear(dir, esquemas::ASIGT(), kReloj);
    Tabla t = Tabla::Abrir(dir / "ASIGT.DBF");
    t.Agregar();
    t.EscribirTexto("CASIG", "MAT  ");
    t.EscribirReal("HORAS", 2.5);
    t.EscribirEntero("CTAREA", 1);
    t.EscribirTexto("SESIONES", std::string(25, '1'));
    t.Grabar();
    t.Primero();
    ASSERT_FALSE(t.FinDeTabla());
    EXPECT_EQ(t.LeerTexto("CASIG"), "MAT");
    EXPECT_EQ(t.LeerTexto("horas"), "2.5000");
    EXPECT_DOUBLE_EQ(t.LeerReal("HORAS"), 2.5);
    EXPECT_EQ(t.LeerEntero("CTAREA"), 1);
    EXPECT_EQ(t.LeerTexto("SESIONES"), std::string(20, '1'));
    EXPECT_EQ(t.LeerTexto("CPROF"), "");
    EXPECT_EQ(t.LeerEntero("CPROF"), 0);  // blank reads as 0
    EXPECT_THROW(t.LeerEntero("CASIG"), core::ErrorConversion);
    EXPECT_THROW(t.LeerTexto("NOEXISTE"), ErrorTabla);
    // A field the caller needs: its position ignoring A-Z case, or an error
    // naming the table and the field.
    EXPECT_EQ(t.PosicionCampo("horas"), t.IndiceCampo("HORAS"));
    try {
        t.PosicionCampo("NOEXISTE");
        ADD_FAILURE();
    } catch (const ErrorTabla& e) {
        EXPECT_EQ(std::string(e.what()), "La tabla " + core::TextoRuta(dir / "ASIGT.DBF") + " no tiene el campo NOEXISTE.");
    }
    t.Siguiente();
    EXPECT_TRUE(t.FinDeTabla());
    EXPECT_THROW({ t.Agregar(); t.EscribirReal("HORAS", 1e30); }, ErrorTabla);
}

// Reading a run of rows at a time gives every stored row in order, over
// several windows of the file and the rows appended since it was opened,
// deleted ones flagged; it moves neither the current row nor the filter.
TEST_F(MotorTablas, LeerFilasDaCadaFilaGuardadaEnOrden) {
    Tabla::Crear(dir, kMini, kReloj);
    const std::size_t kGuardadas = 120000;   // 2.5 MB: more than one window
    {
        Tabla t = Tabla::Abrir(dir / "MINI.DBF", Acceso::Exclusivo, &kReloj);
        for (std::size_t i = 0; i < kGuardadas; ++i) {
            t.Agregar();
            t.EscribirTexto(0, std::to_string(i % 100000));
            t.Grabar();
        }
        t.Cerrar();
    }
    {
        // Row 3 flagged deleted, as dBase does.
        std::string dbf = prueba::LeerArchivo(dir / "MINI.DBF");
        dbf[161 + 2 * 21] = '*';
        ASSERT_TRUE(prueba::EscribirArchivo(dir / "MINI.DBF", dbf));
    }
    Tabla t = Tabla::Abrir(dir / "MINI.DBF", Acceso::Exclusivo, &kReloj);
    t.Agregar();
    t.EscribirTexto(0, "NUEVA");
    t.Grabar();
    t.Agregar();   // pending: posted by the read
    t.EscribirReal(1, 7);
    t.Filtrar("NOMBRE", "7");
    t.Siguiente();   // the second row whose NOMBRE is "7"
    ASSERT_EQ(t.NumeroFila(), 100008u);

    std::size_t fila = 1, lecturas = 0;
    for (Tabla::Filas b = t.LeerFilas(1); b.cuantas; b = t.LeerFilas(b.primera + b.cuantas)) {
        ASSERT_EQ(b.primera, fila);
        ASSERT_EQ(b.largo, 21u);
        ++lecturas;
        for (std::size_t i = 0; i < b.cuantas; ++i, ++fila) {
            const std::string_view r(b.bytes + i * b.largo, b.largo);
            ASSERT_EQ(r[0], fila == 3 ? '*' : ' ') << fila;
            const std::string nombre = t.TextoDeCampo(0, r.substr(1, 5));
            if (fila <= kGuardadas) {
                ASSERT_EQ(nombre, std::to_string((fila - 1) % 100000)) << fila;
            } else if (fila == kGuardadas + 1) {
                EXPECT_EQ(nombre, "NUEVA");
            } else {
                EXPECT_EQ(t.TextoDeCampo(1, r.substr(6, 6)), "7.00");
            }
        }
    }
    EXPECT_EQ(fila, kGuardadas + 3);
    EXPECT_GE(lecturas, 3u);
    EXPECT_EQ(t.LeerFilas(0).cuantas, 0u);
    EXPECT_EQ(t.LeerFilas(kGuardadas + 3).cuantas, 0u);
    EXPECT_THROW(t.TextoDeCampo(0, "12"), ErrorTabla);
    // Still on its row, the filter still on.
    EXPECT_EQ(t.NumeroFila(), 100008u);
    EXPECT_EQ(t.LeerTexto(0), "7");
    t.Siguiente();
    EXPECT_TRUE(t.FinDeTabla());

    t.IrAFila(kGuardadas + 1);
    EXPECT_EQ(t.LeerTexto("NOMBRE"), "NUEVA");
    t.IrAFila(5);
    EXPECT_EQ(t.NumeroFila(), 5u);
    EXPECT_EQ(t.LeerTexto("NOMBRE"), "4");
    t.IrAFila(kGuardadas + 3);
    EXPECT_TRUE(t.FinDeTabla());
}

// A field written several times in one row keeps only the last value, whichever
// writer wrote it before; a number repeated on many rows, or alternating
// between fields, is stored as written each time.
TEST_F(MotorTablas, CampoReescritoGuardaSoloElUltimoValor) {
    Tabla::Crear(dir, esquemas::ASIGT(), kReloj);
    {
        Tabla t = Tabla::Abrir(dir / "ASIGT.DBF");
        const int casig = t.IndiceCampo("CASIG"), ctarea = t.IndiceCampo("CTAREA");
        const int horas = t.IndiceCampo("HORAS"), sesiones = t.IndiceCampo("SESIONES");
        t.Agregar();
        t.EscribirTexto(casig, "LARGOLARGO");
        t.EscribirTexto(casig, "AB");
        t.EscribirEntero(ctarea, 12345);
        t.EscribirTexto(ctarea, "7");
        t.EscribirReal(horas, 4);
        t.Grabar();
        for (double h : {4.0, 4.0, 2.5, 4.0}) {
            t.Agregar();
            t.EscribirReal(horas, h);
            t.EscribirReal(sesiones, h);  // a character field: the number's text
            t.Grabar();
        }
        t.Primero();
        t.Editar();
        t.EscribirTexto(casig, "X");
        t.Grabar();
        t.Cerrar();
    }
    Tabla t = Tabla::Abrir(dir / "ASIGT.DBF");
    EXPECT_EQ(t.LeerTexto("CASIG"), "X");
    EXPECT_EQ(t.LeerTexto("CTAREA"), "7");
    EXPECT_EQ(t.LeerTexto("HORAS"), "4.0000");
    std::vector<std::string> leidas;
    for (t.Siguiente(); !t.FinDeTabla(); t.Siguiente())
        leidas.push_back(t.LeerTexto("HORAS") + "|" + t.LeerTexto("SESIONES") + "|" + t.LeerTexto("CASIG"));
    EXPECT_EQ(leidas, (std::vector<std::string>{"4.0000|4|", "4.0000|4|", "2.5000|2.5|", "4.0000|4|"}));
}

// A row that starts as a copy of an earlier one keeps every value not written
// again, and a value written again replaces the copied one whole, also once
// the earlier row has been written out to the file. Rows already written out
// (the first ones and the latest batch) can be read and changed while rows
// are still being added, and the copies made after the change see it.
TEST_F(MotorTablas, FilaCopiadaGuardaLoQueNoSeReescribe) {
    const Esquema ancho{"ANCHO",
                        {{"A", 'C', 10, 0}, {"B", 'C', 250, 0}, {"N", 'N', 6, 2}, {"C", 'C', 250, 0},
                         {"D", 'C', 250, 0}, {"E", 'C', 250, 0}},
                        {},
                        Nivel::DBase4};
    Tabla::Crear(dir, ancho, kReloj);
    const int filas = 3000;  // three megabytes: the rows copied are written out meanwhile
    auto valorA = [](int i) { return (i / 2) % 2 ? std::string("Q") : "LARGO" + std::to_string(i); };
    {
        Tabla t = Tabla::Abrir(dir / "ANCHO.DBF", Acceso::Exclusivo, &kReloj);
        const int a = t.IndiceCampo("A"), b = t.IndiceCampo("B"), n = t.IndiceCampo("N");
        EXPECT_THROW(t.AgregarCopia(), ErrorTabla);  // nothing to copy yet
        t.Agregar();
        t.EscribirTexto(a, "PRIMERA");
        t.EscribirTexto(b, "b0");
        t.EscribirReal(n, 1.5);
        t.Grabar();
        t.Agregar();
        t.EscribirTexto(a, "Z");
        t.EscribirTexto(b, "b1");
        t.Grabar();
        EXPECT_THROW(t.AgregarCopia(3), ErrorTabla);
        for (int i = 0; i < filas; ++i) {
            t.AgregarCopia(2);
            t.EscribirTexto(a, valorA(i));
            t.Grabar();
        }
        for (const int fila : {5, 2000}) {
            t.IrAFila(fila);
            EXPECT_EQ(t.LeerTexto(a), valorA(fila - 3));
            t.Editar();
            t.EscribirTexto(b, "editada" + std::to_string(fila));
            t.Grabar();
        }
        t.IrAFila(2000);
        EXPECT_EQ(t.LeerTexto(b), "editada2000");
        t.AgregarCopia(filas + 2 - 1999);  // a copy of row 2000 (at 1999 from 0)
        t.Grabar();
        t.AgregarCopia(filas + 3 - 4);  // of row 5
        t.Grabar();
        t.Cerrar();
    }
    Tabla t = Tabla::Abrir(dir / "ANCHO.DBF");
    ASSERT_EQ(t.ContarFilas(), std::size_t(filas + 4));
    int k = 0, malas = 0;
    for (t.Primero(); !t.FinDeTabla(); t.Siguiente(), ++k) {
        const int origen = k == filas + 2 ? 1999 : k == filas + 3 ? 4 : k;  // the row copied (from 0)
        const std::string a = origen == 0 ? "PRIMERA" : origen == 1 ? "Z" : valorA(origen - 2);
        const bool par = origen % 2 == 0;
        const std::string b = origen == 4 || origen == 1999 ? "editada" + std::to_string(origen + 1)
                                                             : par ? "b0" : "b1";
        if (t.LeerTexto("A") != a || t.LeerTexto("B") != b || t.LeerTexto("N") != (par ? "1.50" : "") ||
            t.LeerTexto("C") != "")
            ++malas;
    }
    EXPECT_EQ(k, filas + 4);
    EXPECT_EQ(malas, 0);
}

#if defined(__linux__)
// A write of a long table's rows that the system refuses (here: past the
// size this process may give a file) stops the table with the system's
// reason, even when the writes after it (the limit lifted before closing)
// would go well, and the table does not claim the rows it could not write.
TEST_F(MotorTablas, EscrituraRechazadaDetieneLaTabla) {
    const Esquema ancho{"ANCHO", {{"A", 'C', 10, 0}, {"B", 'C', 250, 0}, {"C", 'C', 250, 0}}, {}, Nivel::DBase4};
    Tabla::Crear(dir, ancho, kReloj);
    rlimit antes{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &antes), 0);
    const auto senal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = antes;
    limite.rlim_cur = 2u << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
    std::string mensaje;
    try {
        Tabla t = Tabla::Abrir(dir / "ANCHO.DBF", Acceso::Exclusivo, &kReloj);
        for (int i = 0; i < 10000; ++i) {  // five megabytes
            t.Agregar();
            t.EscribirTexto("A", std::to_string(i));
            t.EscribirTexto("B", "valor largo");
            t.Grabar();
        }
        setrlimit(RLIMIT_FSIZE, &antes);
        t.Cerrar();
    } catch (const ErrorTabla& e) {
        mensaje = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, senal);
    EXPECT_NE(mensaje.find("no se pueden escribir las filas nuevas: el archivo es demasiado grande"),
              std::string::npos)
        << mensaje;
    try {
        EXPECT_LT(Tabla::Abrir(dir / "ANCHO.DBF").ContarFilas(), 10000u);
    } catch (const ErrorTabla&) {
        // refused as damaged: just as good
    }
}
#endif

// A moved or closed table no longer writes through the inline writer.
TEST_F(MotorTablas, TablaMovidaOCerradaNoEscribe) {
    Tabla::Crear(dir, kMini, kReloj);
    Tabla a = Tabla::Abrir(dir / "MINI.DBF");
    a.Agregar();
    Tabla b = std::move(a);
    EXPECT_THROW(a.EscribirTexto(0, "x"), ErrorTabla);
    b.EscribirTexto(0, "bien");
    b.Cerrar();
    EXPECT_THROW(b.EscribirTexto(0, "x"), ErrorTabla);
    Tabla c = Tabla::Abrir(dir / "MINI.DBF");
    EXPECT_EQ(c.LeerTexto("NOMBRE"), "bien");
}

TEST_F(MotorTablas, NombreDe80CaracteresYPrimeroEnTablaVacia) {
    Tabla::Crear(dir, esquemas::ASIGNOMT(), kReloj);
    Tabla t = Tabla::Abrir(dir / "ASIGNOMT.DBF");
    t.Primero();
    EXPECT_TRUE(t.FinDeTabla());
    EXPECT_EQ(t.ContarFilas(), 0u);
    std::string n81(80, 'a');
    n81 += 'Z';
    t.Agregar();
    t.EscribirTexto("NOMBRE", n81);
    t.Grabar();
    t.Cerrar();
    Tabla r = Tabla::Abrir(dir / "ASIGNOMT.DBF");
    EXPECT_EQ(r.ContarFilas(), 1u);
    EXPECT_EQ(r.LeerTexto("NOMBRE"), std::string(80, 'a'));
}

// Locate and filter: first row in stored order, after appends and after edits.
TEST_F(MotorTablas, LocalizarYFiltrarSiguenAltasYCambios) {
    Tabla::Crear(dir, esquemas::DIASHORAST(), kReloj);
    Tabla t = Tabla::Abrir(dir / "DIASHORAST.DBF");
    auto fila = [&](const char* diho, const char* marco, const char* hora) {
        t.Agregar();
        t.EscribirTexto("DIHO", diho);
        t.EscribirTexto("MARCOXML", marco);
        t.EscribirTexto("HORA", hora);
        t.Grabar();
    };
    fila("11", "A", "1");
    fila("12", "A", "2");
    EXPECT_FALSE(t.Localizar("DIHO;MARCOXML", {"11", "B"}));
    fila("11", "B", "3");
    fila("11", "A", "4");  // a later duplicate never wins
    ASSERT_TRUE(t.Localizar("DIHO;MARCOXML", {"11", "B"}));
    EXPECT_EQ(t.LeerTexto("HORA"), "3");
    ASSERT_TRUE(t.Localizar("DIHO;MARCOXML", {"11", "A"}));
    EXPECT_EQ(t.LeerTexto("HORA"), "1");
    EXPECT_FALSE(t.Localizar("DIHO;MARCOXML", {"11", "a"}));   // case-sensitive
    EXPECT_FALSE(t.Localizar("DIHO;MARCOXML", {"1", "1A"}));   // whole values
    EXPECT_TRUE(t.Localizar("DIHO", {"12  "}));                // trailing blanks as read

    // Editing the first match moves the answer to the next row in stored order.
    ASSERT_TRUE(t.Localizar("DIHO;MARCOXML", {"11", "A"}));
    t.Editar();
    t.EscribirTexto("MARCOXML", "Z");
    t.Siguiente();  // posts the edit
    ASSERT_TRUE(t.Localizar("DIHO;MARCOXML", {"11", "A"}));
    EXPECT_EQ(t.LeerTexto("HORA"), "4");

    t.Filtrar("MARCOXML", "A");
    std::string visto;
    for (; !t.FinDeTabla(); t.Siguiente()) visto += t.LeerTexto("HORA");
    EXPECT_EQ(visto, "24");
    fila("13", "A", "5");
    visto.clear();
    for (t.Primero(); !t.FinDeTabla(); t.Siguiente()) visto += t.LeerTexto("HORA");
    EXPECT_EQ(visto, "245");
    t.Filtrar("MARCOXML", "Q");
    EXPECT_TRUE(t.FinDeTabla());
    t.QuitarFiltro();
    visto.clear();
    for (t.Primero(); !t.FinDeTabla(); t.Siguiente()) visto += t.LeerTexto("HORA");
    EXPECT_EQ(visto, "12345");
    EXPECT_EQ(t.ContarFilas(), 5u);
    t.Cerrar();

    Tabla r = Tabla::Abrir(dir / "DIASHORAST.DBF");
    EXPECT_EQ(r.ContarFilas(), 5u);
    ASSERT_TRUE(r.Localizar("DIHO;MARCOXML", {"11", "Z"}));
    EXPECT_EQ(r.LeerTexto("HORA"), "1");
}

// A character field read as a whole number, as the rows are walked: blanks
// around, a sign, the 32-bit limits; anything else is a conversion error.
TEST_F(MotorTablas, EnteroDeCampoDeTextoAlRecorrer) {
    const std::vector<std::pair<std::string, int>> validos = {
        {"  42 ", 42}, {"-7", -7}, {"+7", 7}, {"", 0}, {"0000000009", 9}, {"2147483647", INT_MAX}, {"-999999999", -999999999},
    };
    const std::vector<std::string> invalidos = {"2147483648", "9999999999", "4 2", "1.5", "x", "-", "--1"};
    Tabla::Crear(dir, esquemas::ASIGT(), kReloj);
    Tabla t = Tabla::Abrir(dir / "ASIGT.DBF");
    for (const auto& [texto, valor] : validos) {
        t.Agregar();
        t.EscribirTexto("CASIG", texto);
    }
    for (const auto& texto : invalidos) {
        t.Agregar();
        t.EscribirTexto("CASIG", texto);
    }
    t.Grabar();
    const int casig = t.PosicionCampo("CASIG");
    t.Primero();
    for (const auto& [texto, valor] : validos) {
        EXPECT_EQ(t.LeerEntero(casig), valor) << "'" << texto << "'";
        t.Siguiente();
    }
    for (const auto& texto : invalidos) {
        EXPECT_THROW(t.LeerEntero(casig), core::ErrorConversion) << "'" << texto << "'";
        t.Siguiente();
    }
    EXPECT_TRUE(t.FinDeTabla());
}

TEST_F(MotorTablas, ClaveNumericaSeEncuentraPorNumeroEntero) {
    Tabla::Crear(dir, esquemas::NIVELLARI(), kReloj);
    {
        Tabla t = Tabla::Abrir(dir / "NIVELLARI.DBF");
        for (int k : {30, 12, 7}) {
            t.Agregar();
            t.EscribirEntero("X_OFERTAMATRIG", k);
            t.EscribirTexto("NIVEL_ABREV", "N" + std::to_string(k));
        }
    }
    Tabla t = Tabla::Abrir(dir / "NIVELLARI.DBF");
    ASSERT_TRUE(t.Localizar("X_OFERTAMATRIG", {"12"}));
    EXPECT_EQ(t.LeerTexto("NIVEL_ABREV"), "N12");
    EXPECT_EQ(t.LeerEntero("X_OFERTAMATRIG"), 12);
    EXPECT_FALSE(t.Localizar("X_OFERTAMATRIG", {"13"}));
}

TEST_F(MotorTablas, AperturaExclusivaFallaMientrasOtroLaTiene) {
    Tabla::Crear(dir, esquemas::PROFT(), kReloj);
    Tabla a = Tabla::Abrir(dir / "PROFT.DBF", Acceso::Exclusivo);
    EXPECT_THROW(Tabla::Abrir(dir / "PROFT.DBF", Acceso::Exclusivo), ErrorTabla);
    EXPECT_THROW(Tabla::Abrir(dir / "PROFT.DBF", Acceso::Compartido), ErrorTabla);
    a.Cerrar();
    Tabla b = Tabla::Abrir(dir / "PROFT.DBF", Acceso::Compartido);
    Tabla c = Tabla::Abrir(dir / "PROFT.DBF", Acceso::Compartido);
    EXPECT_TRUE(c.Abierta());
}

// A table whose file is left open as it closes: the file is complete at
// once, the table stays held until that file closes and opens again through
// it; another file kept under the same name closes it. (Windows closes the
// file with the table.)
TEST_F(MotorTablas, TablaQueDejaSuArchivoAbiertoQuedaCompletaYRetenida) {
    ArchivosPorAsegurar abiertos;
    Tabla t = Tabla::Nueva(dir / "PROFT.DBF", esquemas::PROFT(), kReloj);
    t.EntregarAlCerrar(&abiertos, "PROFT.DBF");
    t.Agregar();
    t.EscribirTexto(0, "X1");
    t.Grabar();
    t.Cerrar();
    const auto abrir = [&] { return Tabla::Abrir(dir / "PROFT.DBF", Acceso::Exclusivo, &kReloj); };
#if !defined(_WIN32)
    EXPECT_THROW(abrir(), ErrorTabla);
    std::FILE* f = abiertos.Soltar("PROFT.DBF");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(abiertos.Soltar("PROFT.DBF"), nullptr);
    // Opened again through the file kept, which still holds it.
    Tabla r = Tabla::Retomar(f, dir / "PROFT.DBF", &kReloj);
    EXPECT_THROW(abrir(), ErrorTabla);
    EXPECT_EQ(r.ContarFilas(), 1u);
    r.Agregar();
    r.EscribirTexto(0, "X2");
    r.Grabar();
    r.Cerrar();
    const std::size_t filas = 2;
#else
    EXPECT_EQ(abiertos.Soltar("PROFT.DBF"), nullptr);
    const std::size_t filas = 1;
#endif
    Tabla a = abrir();
    EXPECT_EQ(a.ContarFilas(), filas);
    EXPECT_EQ(a.LeerTexto(0), "X1");
    a.EntregarAlCerrar(&abiertos, "PROFT.DBF");
    a.Cerrar();
#if !defined(_WIN32)
    EXPECT_THROW(abrir(), ErrorTabla);
    // Another file kept under the name closes the table's.
    abiertos.Tomar("PROFT.DBF", std::fopen((dir / "otro").c_str(), "wb"));
#endif
    EXPECT_TRUE(abrir().Abierta());
    abiertos.CerrarTodos();
    EXPECT_EQ(abiertos.Soltar("PROFT.DBF"), nullptr);
}

// A table made by Nueva is, once closed, byte for byte the table Crear and
// Abrir give with the same rows: small, longer than the write buffer (its
// header goes first, its rows in several writes), and with an index and no
// row. Its rows are noted as it closes; an existing file is never replaced.
TEST_F(MotorTablas, TablaNuevaEsLaMismaQueCreadaYAbierta) {
    struct Caso {
        const Esquema* esquema;
        std::size_t filas;
    };
    for (const Caso& c : {Caso{&esquemas::PROFT(), 3}, Caso{&esquemas::ASIGT(), 20000},
                          Caso{&esquemas::DIASHORAST2(), 0}}) {
        SCOPED_TRACE(c.esquema->nombre);
        const std::filesystem::path creada = dir / "creada", nueva = dir / "nueva";
        std::filesystem::create_directories(creada);
        std::filesystem::create_directories(nueva);
        const std::string dbf = c.esquema->nombre + ".DBF";
        auto llenar = [&](Tabla& t) {
            for (std::size_t i = 0; i < c.filas; ++i) {
                t.Agregar();
                t.EscribirTexto(0, "F" + std::to_string(i));
                t.Grabar();
            }
        };
        Tabla::Crear(creada, *c.esquema, kReloj);
        Tabla a = Tabla::Abrir(creada / dbf, Acceso::Exclusivo, &kReloj);
        llenar(a);
        a.Cerrar();
        std::uint32_t filas = 12345;
        Tabla b = Tabla::Nueva(nueva / dbf, *c.esquema, kReloj);
        b.NotarFilasAlCerrar(&filas);
        EXPECT_THROW(Tabla::Abrir(nueva / dbf, Acceso::Compartido), ErrorTabla);  // held while open
        llenar(b);
        b.Cerrar();
        EXPECT_EQ(filas, c.filas);
        EXPECT_EQ(prueba::LeerArchivo(nueva / dbf), prueba::LeerArchivo(creada / dbf));
        if (!c.esquema->indices.empty()) {
            const std::string mdx = c.esquema->nombre + ".MDX";
            EXPECT_EQ(prueba::LeerArchivo(nueva / mdx), prueba::LeerArchivo(creada / mdx));
        }
        EXPECT_THROW(Tabla::Nueva(nueva / dbf, *c.esquema, kReloj), ErrorTabla);
        EXPECT_EQ(prueba::LeerArchivo(nueva / dbf), prueba::LeerArchivo(creada / dbf));
        std::filesystem::remove_all(creada);
        std::filesystem::remove_all(nueva);
    }
}

}  // namespace
