// Runs that are killed, run twice at once, meet planted or held files, or
// fail to write: the working folder shows the old set or the new set, whole,
// and every message is truthful.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "apoyo.h"
#include "pruebas/operaciones.h"

#include "core/sistema.h"
#include "tables/cerrojo.h"
#include "tables/traslado.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <windows.h>
#endif
#if defined(__linux__)
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

namespace prueba {
namespace {

using Carpeta = std::map<std::string, std::string>;

Documento Escuela1() {
    return Documento()
        .Bloque("MATERIAS", {{"6001", "41", "Matemáticas"}})
        .Bloque("EMPLEADOS", {{"V1", "", "", "Viejo", "Profe", "Sor"}})
        .Bloque("CURSOS_DEL_CENTRO", {{"6001", "1º ESO"}})
        .Bloque("UNIDADES", {{"G1", "1º ESO A", "6001"}})
        .Bloque("JORNADAS_ESCOLARES", {{"ORD", "Ordinaria", "1/9", "30/6"}})
        .Bloque("TRAMOS_HORARIOS", {{"1", "1ª", "400", "460", "ORD"}});
}

Documento Escuela2() {
    return Documento()
        .Bloque("MATERIAS", {{"7", "52", "Lengua"}, {"7", "53", "Historia"}})
        .Bloque("ACTIVIDADES", {{"1", "GUARDIA", "Guardia"}})
        .Bloque("EMPLEADOS", {{"E1", "", "", "Ana", "Bo", "Gil"}, {"E2", "", "", "Eva", "Sol", "Paz"}})
        .Bloque("DEPENDENCIAS", {{"AULA1", "Aula 1"}})
        .Bloque("CURSOS_DEL_CENTRO", {{"7", "1º BACH"}})
        .Bloque("UNIDADES", {{"G7", "1º BACH B", "7"}})
        .Bloque("JORNADAS_ESCOLARES", {{"ORD", "Ordinaria", "1/9", "30/6"}})
        .Bloque("TRAMOS_HORARIOS", {{"1", "1ª", "480", "540", "ORD"}, {"2", "2ª", "540", "600", "ORD"}});
}

// The number of a process that is alive and is not this one.
long OtroProcesoVivo() {
#if defined(_WIN32)
    for (long pid = 4; pid < 65536; pid += 4)
        if (pid != core::PidActual() && core::ProcesoVivo(pid)) return pid;
    return -1;
#else
    return static_cast<long>(getppid());
#endif
}

// What a killed run left in the working folder, renamed to the number of a
// live process (as after a crash, once the number is reused).
void Renumerar(const fs::path& carpeta, long pid) {
    std::vector<fs::path> restos;
    for (const auto& e : fs::directory_iterator(carpeta)) {
        const std::string n = e.path().filename().string();
        if (n.rfind(".tmv-nuevo-", 0) == 0 || n.rfind(".tmv-respaldo-", 0) == 0) restos.push_back(e.path());
    }
    for (const auto& r : restos) {
        const std::string n = r.filename().string();
        fs::rename(r, carpeta / (n.substr(0, n.rfind('-') + 1) + std::to_string(pid)));
    }
}

class Seguridad : public Escuela {
protected:
    void SetUp() override {
        Escuela::SetUp();
        opciones.esperaCerrojo = std::chrono::milliseconds(0);
        // The old set: a finished run of the first school, plus files a run
        // deletes or keeps.
        ConvertirBien(Escuela1());
        EscribirArchivo(trabajo / "JORNADAS.DBF", "jornadas viejas");
        EscribirArchivo(trabajo / "SOLUC.DBF", "solucion de Mirantel");
        viejo = Visible();
        // The new set: what a finished run of the second school leaves.
        ConvertirBien(Escuela2());
        nuevo = Visible();
        Poner(viejo);
        usuario.Olvidar();
        EscribirArchivo(documento, Escuela2().Texto());
    }
    // The working folder made to hold exactly these files.
    void Poner(const Carpeta& c) {
        for (const auto& e : fs::directory_iterator(trabajo)) fs::remove_all(e.path());
        for (const auto& [n, b] : c) EscribirArchivo(trabajo / n, b);
    }
    core::FinEjecucion Correr(tablas::OperacionesArchivo* op, const fs::path& archivo = {}) {
        opciones.operaciones = op;
        auto fin = Ejecutar(archivo.empty() ? documento : archivo);
        opciones.operaciones = nullptr;
        return fin;
    }
    // The working folder as a program that reads its tables sees it: without
    // a run's own hidden entries (SinRestos looks at those).
    Carpeta Visible() const {
        Carpeta c = Contenido(trabajo);
        std::erase_if(c, [](const auto& e) { return e.first.rfind(".tmv-", 0) == 0; });
        return c;
    }
    // Nothing is ever written beside the working folder (its parent holds
    // what the test put there, and a link to the folder); inside, no entry
    // of a run but its lock file.
    void SinRestos() {
        for (const auto& e : fs::directory_iterator(raiz)) {
            const std::string n = e.path().filename().string();
            EXPECT_TRUE(n == "MTEMP" || n == "NIVELLARI.DBF" || n == "centro.xml" || n == "enlace") << n;
        }
        for (const auto& e : fs::directory_iterator(trabajo))
            EXPECT_TRUE(e.path().filename().string().find("tmv-") == std::string::npos ||
                        e.path().filename() == tablas::kArchivoCerrojo)
                << e.path();
    }
    // Another path to the working folder: a symbolic link beside it or, on
    // Windows, a drive letter of its own (as "subst" makes). Empty when the
    // system makes neither.
    fs::path OtroCamino() {
        if (!otroCamino.empty()) return otroCamino;
#if defined(_WIN32)
        for (wchar_t letra = L'Z'; letra > L'M' && otroCamino.empty(); --letra) {
            const wchar_t unidad[] = {letra, L':', 0};
            if (GetDriveTypeW((std::wstring(unidad) + L"\\").c_str()) != DRIVE_NO_ROOT_DIR) continue;
            if (DefineDosDeviceW(0, unidad, fs::absolute(trabajo).c_str())) {
                unidad_ = unidad;
                otroCamino = fs::path(std::wstring(unidad) + L"\\");
            }
        }
        if (!otroCamino.empty()) return otroCamino;
#endif
        std::error_code ec;
        fs::create_directory_symlink(trabajo, raiz / "enlace", ec);
        if (!ec) otroCamino = raiz / "enlace";
        return otroCamino;
    }
    void TearDown() override {
#if defined(_WIN32)
        if (!unidad_.empty()) DefineDosDeviceW(DDD_REMOVE_DEFINITION, unidad_.c_str(), nullptr);
#endif
        Escuela::TearDown();
    }
    fs::path otroCamino;
#if defined(_WIN32)
    std::wstring unidad_;
#endif
    std::string Vista(const Carpeta& c) const {
        if (c == viejo) return "old set";
        if (c == nuevo) return "new set";
        std::string s = "a mix:";
        for (const auto& [n, b] : c) s += " " + n;
        return s;
    }
    Carpeta viejo, nuevo;
};

TEST_F(Seguridad, MuertoEnCualquierOperacionQuedaUnJuegoEntero) {
    OperacionesPrueba contar;
    ASSERT_EQ(Correr(&contar), core::FinEjecucion::Finalizado);
    ASSERT_EQ(Visible(), nuevo);
    const int total = contar.Llamadas();
    ASSERT_GT(total, 20);
    Poner(viejo);

    const long vivo = OtroProcesoVivo();
    ASSERT_TRUE(core::ProcesoVivo(vivo));
    for (int k = 0; k <= total; ++k) {
        // The next run is a writer or a reader; the leftovers keep the dead
        // run's number or carry a live process's.
        for (int siguiente = 0; siguiente < 3; ++siguiente) {
            const bool lector = siguiente == 1, renumerados = siguiente == 2;
            SCOPED_TRACE("killed before operation " + std::to_string(k) + (lector ? ", then a reader" : "") +
                         (renumerados ? ", leftovers renumbered to a live process" : ""));
            OperacionesPrueba muere(k, OperacionesPrueba::Modo::Morir);
            bool murio = false;
            try {
                Correr(&muere);
            } catch (const Muerte&) {
                murio = true;
            }
            EXPECT_EQ(murio, k < total);
            if (renumerados) Renumerar(trabajo, vivo);
            const Carpeta visto = Visible();
            // The next run of either kind: a document-to-tables run on a
            // damaged document, or a reader's start.
            if (lector) {
                tablas::SesionCarpeta sesion(trabajo, tablas::SesionCarpeta::Uso::Lectura,
                                             std::chrono::milliseconds(0));
                EXPECT_TRUE(sesion.Avisos().empty());
            } else {
                EscribirArchivo(documento, "<SERVICIO><BLOQUE_DATOS>");
                EXPECT_EQ(Correr(nullptr), core::FinEjecucion::Error);
                EscribirArchivo(documento, Escuela2().Texto());
            }
            const Carpeta despues = Visible();
            EXPECT_TRUE(despues == viejo || despues == nuevo) << Vista(despues);
            if (visto == viejo || visto == nuevo) {
                EXPECT_EQ(Vista(despues), Vista(visto)) << "a whole set that was visible is kept";
            }
            SinRestos();
            Poner(viejo);
            usuario.Olvidar();
        }
    }
}

TEST_F(Seguridad, MuertoTambienAlRecuperarConverge) {
    OperacionesPrueba contar;
    ASSERT_EQ(Correr(&contar), core::FinEjecucion::Finalizado);
    const int total = contar.Llamadas();
    for (int k = 1; k < total; k += 3) {
        Poner(viejo);
        OperacionesPrueba muere(k, OperacionesPrueba::Modo::Morir);
        EXPECT_THROW(Correr(&muere), Muerte);
        // The recovery itself killed at each of its operations, then done again.
        for (int j = 0;; ++j) {
            SCOPED_TRACE("run killed at " + std::to_string(k) + ", recovery killed at " + std::to_string(j));
            OperacionesPrueba muereOtra(j, OperacionesPrueba::Modo::Morir);
            bool murio = false;
            try {
                tablas::RecuperarInterrumpidos(trabajo, &muereOtra);
            } catch (const Muerte&) {
                murio = true;
            }
            if (!murio) break;
        }
        const Carpeta despues = Visible();
        EXPECT_TRUE(despues == viejo || despues == nuevo) << Vista(despues);
        SinRestos();
    }
}

TEST_F(Seguridad, FalloAlMoverDejaLaCarpetaComoEstaba) {
    OperacionesPrueba contar;
    ASSERT_EQ(Correr(&contar), core::FinEjecucion::Finalizado);
    const int total = contar.Llamadas();
    Poner(viejo);
    // Failing calls of the move; the tidying after the commit point never
    // turns a finished run into a failed one.
    int fallidas = 0;
    for (int k = 0; k < total; ++k) {
        SCOPED_TRACE("operation " + std::to_string(k) + " fails");
        usuario.Olvidar();
        OperacionesPrueba falla(k, OperacionesPrueba::Modo::Fallar);
        const auto fin = Correr(&falla);
        const Carpeta despues = Visible();
        if (fin == core::FinEjecucion::Finalizado) {
            EXPECT_EQ(Vista(despues), "new set");
            Poner(viejo);
        } else {
            ++fallidas;
            EXPECT_EQ(fin, core::FinEjecucion::Error);
            EXPECT_EQ(Vista(despues), "old set");
            ASSERT_EQ(usuario.errores.size(), 1u);
            const std::string& m = usuario.errores[0];
            EXPECT_NE(m.find(trabajo.string()), std::string::npos) << m;
            EXPECT_EQ(m.find(".MTEMP.tmv"), std::string::npos) << m;
        }
        // Whatever a failed tidy-up left is gone after the next run starts.
        tablas::RecuperarInterrumpidos(trabajo);
        SinRestos();
    }
    EXPECT_GT(fallidas, 10);
}

TEST_F(Seguridad, DosEjecucionesALaVezNuncaMezclan) {
    OperacionesPrueba contar;
    ASSERT_EQ(Correr(&contar), core::FinEjecucion::Finalizado);
    const int total = contar.Llamadas();
    // The folder named as it is and by another path: one lock whichever
    // path each run is given.
#if defined(_WIN32)
    // A second drive letter for the folder stalls this test under Wine (the
    // first run never reaches its stopping point): until that is understood,
    // Windows runs it with the folder named one way.
    const fs::path otro = trabajo;
#else
    const fs::path otro = OtroCamino();
    if (otro.empty()) ADD_FAILURE() << "no second path to the working folder could be made";
#endif
    const fs::path caminos[] = {trabajo, otro.empty() ? trabajo : otro};
    for (int k = 0; k < total; ++k) {
        for (bool lector : {false, true}) {
            const fs::path& primero = caminos[k % 2];
            const fs::path& segundo = caminos[(k / 2 + lector) % 2];
            SCOPED_TRACE("second run while the first stands at operation " + std::to_string(k) + ", through " +
                         primero.string() + " and " + segundo.string());
            Poner(viejo);
            OperacionesPrueba para(k, OperacionesPrueba::Modo::Parar);
            UsuarioFalso usuario1;
            auto opciones1 = opciones;
            opciones1.carpetaTrabajo = primero;
            opciones1.operaciones = &para;
            auto primera = std::async(std::launch::async, [&] {
                return to_tables::ConvertirDocumentoATablas(documento, usuario1, opciones1).fin;
            });
            para.EsperarParada();
            const Carpeta durante = Visible();
            // The second run: another document-to-tables run, or a reader.
            std::string mensaje;
            if (lector) {
                try {
                    tablas::SesionCarpeta s(segundo, tablas::SesionCarpeta::Uso::Lectura,
                                            std::chrono::milliseconds(20));
                    ADD_FAILURE() << "the reader should not get the folder";
                } catch (const core::ErrorEjecucion& e) {
                    mensaje = e.what();
                }
            } else {
                usuario.Olvidar();
                EscribirArchivo(raiz / "otro.xml", Escuela1().Texto());
                opciones.carpetaTrabajo = segundo;
                EXPECT_EQ(Correr(nullptr, raiz / "otro.xml"), core::FinEjecucion::Error);
                opciones.carpetaTrabajo = trabajo;
                ASSERT_EQ(usuario.errores.size(), 1u);
                mensaje = usuario.errores[0];
                fs::remove(raiz / "otro.xml");
            }
            EXPECT_NE(mensaje.find("Otra conversi\xF3n est\xE1 usando la carpeta de trabajo"), std::string::npos)
                << mensaje;
            EXPECT_EQ(Visible(), durante) << "the second run changed nothing";
            para.Seguir();
            EXPECT_EQ(primera.get(), core::FinEjecucion::Finalizado);
            EXPECT_EQ(Vista(Visible()), "new set");
            SinRestos();
        }
    }
}

TEST_F(Seguridad, LaSegundaEsperaALaPrimeraYTerminaDespues) {
    OperacionesPrueba para(5, OperacionesPrueba::Modo::Parar);
    UsuarioFalso usuario1;
    EscribirArchivo(raiz / "otro.xml", Escuela1().Texto());
    auto opciones1 = opciones;
    opciones1.operaciones = &para;
    auto primera = std::async(std::launch::async, [&] {
        return to_tables::ConvertirDocumentoATablas(raiz / "otro.xml", usuario1, opciones1).fin;
    });
    para.EsperarParada();
    std::thread soltar([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        para.Seguir();
    });
    opciones.esperaCerrojo = std::chrono::seconds(30);
    EXPECT_EQ(Correr(nullptr), core::FinEjecucion::Finalizado);
    soltar.join();
    EXPECT_EQ(primera.get(), core::FinEjecucion::Finalizado);
    EXPECT_EQ(Vista(Visible()), "new set");  // the second school's, written last
}

TEST_F(Seguridad, UnaListaPlantadaNoBorraNadaAjeno) {
    fs::create_directories(raiz / "fuera");
    EscribirArchivo(raiz / "fuera" / "victima.txt", "no se toca");
    EscribirArchivo(raiz / "victima.DBF", "no se toca");
    const fs::path absoluta = raiz / "fuera" / "victima.txt";
    struct Caso {
        std::string lista;
        std::vector<std::pair<std::string, std::string>> archivos;  // files planted in the backup folder
    };
    const std::vector<Caso> casos = {
        {"N ../victima.DBF\nFIN\n", {}},
        {"N " + absoluta.string() + "\nFIN\n", {}},
        {"N ..\nFIN\n", {}},
        {"N PROFT.DBF/../../victima.DBF\nFIN\n", {}},
        {"R PROFT.DBF\nN PROFT.DBF\nFIN\n", {{"notas.txt", "ajeno"}}},   // a file no run puts there
        {"R PROFT.DBF\nN PROFT.DBF\n", {{"PROFT.DBF", "viejo"}}},       // a list without its end
        {"N SOLUC.DBF\nFIN\n", {}},                                     // not a table a run replaces
    };
    const long muerto = 999999;  // no such process
    ASSERT_FALSE(core::ProcesoVivo(muerto));
    const fs::path respaldo = raiz / (".MTEMP.tmv-respaldo-" + std::to_string(muerto));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lista);
        fs::create_directories(respaldo);
        EscribirArchivo(respaldo / "TRASLADO.LST", c.lista);
        for (const auto& [n, b] : c.archivos) EscribirArchivo(respaldo / n, b);
        const Carpeta antesRespaldo = Contenido(respaldo);
        usuario.Olvidar();
        EXPECT_EQ(Correr(nullptr), core::FinEjecucion::Finalizado);
        ASSERT_EQ(usuario.mensajes.size(), 2u);
        EXPECT_NE(usuario.mensajes[0].find("Se deja sin tocar"), std::string::npos) << usuario.mensajes[0];
        EXPECT_NE(usuario.mensajes[0].find(respaldo.filename().string()), std::string::npos);
        EXPECT_EQ(LeerArchivo(raiz / "victima.DBF"), "no se toca");
        EXPECT_EQ(LeerArchivo(absoluta), "no se toca");
        EXPECT_EQ(Contenido(respaldo), antesRespaldo);
        EXPECT_EQ(Vista(Visible()), "new set");
        fs::remove_all(respaldo);
        Poner(viejo);
    }
}

TEST_F(Seguridad, ElLectorNoEsperaPorUnRespaldoAjeno) {
    // A backup folder that recovery cannot prove its own is left alone, with
    // a note: it holds no move to wait for, so a reader goes on.
    const fs::path respaldo = raiz / ".MTEMP.tmv-respaldo-999999";
    ASSERT_FALSE(core::ProcesoVivo(999999));
    fs::create_directories(respaldo);
    EscribirArchivo(respaldo / "TRASLADO.LST", "R PROFT.DBF\nN PROFT.DBF\nFIN\n");
    EscribirArchivo(respaldo / "notas.txt", "ajeno");
    for (bool otroLector : {false, true}) {
        SCOPED_TRACE(otroLector ? "while another reader holds the folder" : "alone");
        std::optional<tablas::SesionCarpeta> otro;
        if (otroLector) {
            // Another reader that started before the backup folder appeared.
            fs::rename(respaldo, raiz / "aparte");
            otro.emplace(trabajo, tablas::SesionCarpeta::Uso::Lectura, std::chrono::milliseconds(0));
            fs::rename(raiz / "aparte", respaldo);
        }
        std::vector<std::string> avisos;
        EXPECT_NO_THROW({
            tablas::SesionCarpeta lector(trabajo, tablas::SesionCarpeta::Uso::Lectura, std::chrono::milliseconds(0));
            avisos = lector.Avisos();
        });
        if (!otroLector) {
            ASSERT_EQ(avisos.size(), 1u);
            EXPECT_NE(avisos[0].find("Se deja sin tocar"), std::string::npos) << avisos[0];
        }
        EXPECT_EQ(LeerArchivo(respaldo / "notas.txt"), "ajeno");
        EXPECT_EQ(Visible(), viejo);
    }
}

TEST_F(Seguridad, RestosDeEjecucionesMuertasSeBorranSeaCualSeaSuNumero) {
    // Staging folders of killed runs, inside the working folder and beside
    // it (where earlier versions made them), named after a process that has
    // ended, a live one, and this one: the folder's lock proves that none of
    // those runs is alive.
    const long muerto = 999999;
    ASSERT_FALSE(core::ProcesoVivo(muerto));
    std::vector<fs::path> restos;
    for (const long pid : {muerto, OtroProcesoVivo(), core::PidActual()}) {
        restos.push_back(raiz / (".MTEMP.tmv-nuevo-" + std::to_string(pid)));
        restos.push_back(trabajo / (".tmv-nuevo-" + std::to_string(pid)));
    }
    const auto plantar = [&] {
        for (const auto& r : restos) {
            fs::create_directories(r);
            EscribirArchivo(r / "PROFT.DBF", std::string(1000, 'x'));
        }
    };
    // Another folder's entry stays.
    fs::create_directories(raiz / ".OTRA.tmv-nuevo-999999");
    plantar();
    {
        // A run of an earlier version, which locked the folder beside it,
        // still at work: what is beside the folder is its own.
        tablas::CerrojoArchivo antiguo;
        std::error_code ec, sinEscritura;
        ASSERT_TRUE(antiguo.Abrir(raiz / ".MTEMP.tmv-cerrojo", ec, sinEscritura));
        ASSERT_TRUE(antiguo.Intentar(tablas::ModoCerrojo::Compartido));
        tablas::SesionCarpeta lector(trabajo, tablas::SesionCarpeta::Uso::Lectura, std::chrono::milliseconds(0));
        EXPECT_TRUE(lector.Avisos().empty());
        for (const auto& r : restos) EXPECT_EQ(fs::exists(r), r.parent_path() == raiz) << r;
    }
    for (const auto uso : {tablas::SesionCarpeta::Uso::Lectura, tablas::SesionCarpeta::Uso::Escritura}) {
        plantar();
        {
            tablas::SesionCarpeta sesion(trabajo, uso, std::chrono::milliseconds(0));
            EXPECT_TRUE(sesion.Avisos().empty());
        }
        for (const auto& r : restos) EXPECT_FALSE(fs::exists(r)) << r;
        EXPECT_TRUE(fs::exists(raiz / ".OTRA.tmv-nuevo-999999"));
        EXPECT_EQ(Visible(), viejo);
    }
    fs::remove(raiz / ".OTRA.tmv-nuevo-999999");
    fs::remove(raiz / ".MTEMP.tmv-cerrojo");
}

#if !defined(_WIN32)
TEST_F(Seguridad, CarpetaDeSoloLecturaSeDiceAsi) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes in any folder";
    for (bool conCerrojo : {false, true}) {
        SCOPED_TRACE(conCerrojo ? "with its lock file from an earlier run" : "that never had a lock file");
        fs::remove(trabajo / tablas::kArchivoCerrojo);
        if (conCerrojo) EscribirArchivo(trabajo / tablas::kArchivoCerrojo, "");
        fs::permissions(trabajo, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        usuario.Olvidar();
        EXPECT_EQ(Correr(nullptr), core::FinEjecucion::Error);
        ASSERT_EQ(usuario.errores.size(), 1u);
        EXPECT_NE(usuario.errores[0].find("La carpeta de trabajo " + trabajo.string() +
                                          " es de solo lectura: no hay permiso para escribir"),
                  std::string::npos)
            << usuario.errores[0];
        EXPECT_EQ(Visible(), viejo);
        SinRestos();
        fs::permissions(trabajo, fs::perms::owner_write, fs::perm_options::add);
    }
}
#endif

TEST_F(Seguridad, TablaAbiertaEnOtroProgramaDetieneSinCambiarNada) {
    for (auto acceso : {tablas::Acceso::Compartido, tablas::Acceso::Exclusivo}) {
        auto abierta = tablas::Tabla::Abrir(trabajo / "PROFT.DBF", acceso);
        usuario.Olvidar();
        EXPECT_EQ(Correr(nullptr), core::FinEjecucion::Error);
        ASSERT_EQ(usuario.errores.size(), 1u);
        EXPECT_NE(usuario.errores[0].find("La tabla PROFT.DBF est\xE1 abierta en otro programa"), std::string::npos)
            << usuario.errores[0];
        abierta.Cerrar();
        EXPECT_EQ(Visible(), viejo);
        SinRestos();
    }
}

#if defined(__linux__)
// While it lives, this thread may take no lease on another user's file
// (CAP_LEASE out of its effective set), so that a table of another user is
// looked for among the descriptors in /proc. Only root can do it.
class SinArrendamientos {
public:
    SinArrendamientos() {
        if (geteuid() != 0 || syscall(SYS_capget, &cabecera_, antes_) != 0) return;
        __user_cap_data_struct sin[2] = {antes_[0], antes_[1]};
        sin[CAP_LEASE / 32].effective &= ~(1u << (CAP_LEASE % 32));
        activo_ = syscall(SYS_capset, &cabecera_, sin) == 0;
    }
    ~SinArrendamientos() {
        if (activo_) syscall(SYS_capset, &cabecera_, antes_);
    }
    bool Activo() const { return activo_; }

private:
    __user_cap_header_struct cabecera_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct antes_[2]{};
    bool activo_ = false;
};
#endif

TEST_F(Seguridad, TablaAbiertaSinCerrojoPorOtroProceso) {
#if !defined(__linux__)
    GTEST_SKIP() << "looks at /proc";
#else
    // Another program that opened the table without locking it, as the
    // timetable program under Wine does: with its descriptor 0 open, with the
    // table as its descriptor 0, with no descriptor 0 at all, or only mapped
    // into its memory. Found by the kernel's lease check and, for a table of
    // another user, among the descriptors in /proc (which shows no mapping).
    enum class Cero { Abierto, EsLaTabla, Cerrado, Mapeada };
    // Whether this file system grants leases at all (a mapping is found
    // only through one).
    bool arrendamientos = false;
    if (const int fd = open((trabajo / "JORNADAS.DBF").c_str(), O_RDONLY); fd >= 0) {
        arrendamientos = fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
        close(fd);
    }
    for (bool ajena : {false, true})
        for (Cero cero : {Cero::Abierto, Cero::EsLaTabla, Cero::Cerrado, Cero::Mapeada}) {
            if (cero == Cero::Mapeada && (ajena || !arrendamientos)) continue;
            SCOPED_TRACE(std::string(ajena ? "another user's table, " : "") + std::to_string(static_cast<int>(cero)));
            std::unique_ptr<SinArrendamientos> sin;
            if (ajena) {
                sin = std::make_unique<SinArrendamientos>();
                if (!sin->Activo() || chown((trabajo / "AULAT.DBF").c_str(), 65534, 65534) != 0) {
                    sin.reset();
                    continue;  // not root: every table is this user's own
                }
            }
            usuario.Olvidar();
            int tubo[2];
            ASSERT_EQ(pipe(tubo), 0);
            const pid_t hijo = fork();
            if (hijo == 0) {
                close(tubo[1]);
                const int nulo = open("/dev/null", O_RDONLY);
                if (cero == Cero::Abierto) dup2(nulo, 0);
                else close(0);
                int fd = open((trabajo / "AULAT.DBF").c_str(), O_RDONLY);
                if (cero == Cero::Cerrado && fd == 0) {
                    fd = dup2(fd, 20);
                    close(0);
                }
                if (fd >= 0) {
                    if (cero == Cero::Mapeada && mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0) != MAP_FAILED)
                        close(fd);
                    char c;
                    if (read(tubo[0], &c, 1) < 0) _exit(1);
                }
                _exit(0);
            }
            close(tubo[0]);
            // Until the child has it open (or mapped).
            bool abierto = false;
            for (int i = 0; i < 500 && !abierto; ++i) {
                std::error_code ec;
                const std::string proc = "/proc/" + std::to_string(hijo);
                if (cero == Cero::Mapeada)
                    abierto = LeerArchivo(proc + "/maps").find((trabajo / "AULAT.DBF").string()) != std::string::npos;
                else
                    for (const auto& fd : fs::directory_iterator(proc + "/fd", ec))
                        // (Closed descriptor 0: not while the table still is it.)
                        if (fs::read_symlink(fd.path(), ec) == trabajo / "AULAT.DBF" &&
                            (cero != Cero::Cerrado || fd.path().filename() != "0"))
                            abierto = true;
                if (!abierto) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ASSERT_TRUE(abierto);
            if (cero != Cero::Mapeada) {
                EXPECT_EQ(fs::exists("/proc/" + std::to_string(hijo) + "/fd/0"), cero != Cero::Cerrado);
            }
            EXPECT_EQ(Correr(nullptr), core::FinEjecucion::Error);
            sin.reset();
            close(tubo[1]);
            waitpid(hijo, nullptr, 0);
            ASSERT_EQ(usuario.errores.size(), 1u);
            EXPECT_NE(usuario.errores[0].find("La tabla AULAT.DBF est\xE1 abierta en otro programa"), std::string::npos)
                << usuario.errores[0];
            EXPECT_EQ(Visible(), viejo);
            SinRestos();
        }
#endif
}

// The scripted user of a document with two frames: whether it asks a person
// (or answers by itself, as the batch tool with --frame does), and what
// happens while it chooses.
class UsuarioDeMarcos : public UsuarioFalso {
public:
    using UsuarioFalso::UsuarioFalso;
    bool PreguntaMarcos() const override { return pregunta; }
    core::EleccionMarcos ElegirMarcos(const core::DatosMarcos& m) override {
        if (alElegir) alElegir();
        return UsuarioFalso::ElegirMarcos(m);
    }
    bool pregunta = true;
    std::function<void()> alElegir;
};

TEST_F(Seguridad, TablaAbiertaSeDiceAntesDePreguntarLosMarcos) {
    EscribirArchivo(documento, Escuela2()
                                   .Bloque("JORNADAS_ESCOLARES", {{"RED", "Reducida", "1/6", "30/6"}})
                                   .Bloque("TRAMOS_HORARIOS", {{"3", "1ª", "500", "560", "RED"}})
                                   .Texto());
    struct Caso {
        const char* nombre;
        bool pregunta, abiertaAntes;
        std::size_t dialogos;  // how often the user was asked
    };
    for (const Caso& c : {Caso{"asks, table open before", true, true, 0},
                          Caso{"answers by itself, table open before", false, true, 1},
                          Caso{"asks, table opened while choosing", true, false, 1}}) {
        SCOPED_TRACE(c.nombre);
        usuario.Olvidar();
        usuario.R().respuestasMarcos.push_back(core::EleccionMarcos{true, "ORD       ", false});
        UsuarioDeMarcos u(usuario.R());
        u.pregunta = c.pregunta;
        std::optional<tablas::Tabla> abierta;
        const auto abrir = [&] { abierta.emplace(tablas::Tabla::Abrir(trabajo / "PROFT.DBF")); };
        if (c.abiertaAntes) abrir();
        else u.alElegir = abrir;
        const core::Resultado r = to_tables::ConvertirDocumentoATablas(documento, u, opciones);
        EXPECT_EQ(r.fin, core::FinEjecucion::Error);
        // The same message wherever the table is found open.
        EXPECT_EQ(r.mensaje.rfind("La tabla PROFT.DBF est\xE1 abierta en otro programa", 0), 0u) << r.mensaje;
        EXPECT_EQ(r.mensaje.find("paso"), std::string::npos) << r.mensaje;
        EXPECT_EQ(usuario.dialogosMarcos.size(), c.dialogos);
        abierta->Cerrar();
        EXPECT_EQ(Visible(), viejo);
        SinRestos();
    }
}

TEST_F(Seguridad, CarpetaConNombreDeTabla) {
    fs::remove(trabajo / "PROFT.DBF");
    fs::create_directory(trabajo / "PROFT.DBF");
    const Carpeta antes = Visible();
    EXPECT_EQ(Correr(nullptr), core::FinEjecucion::Error);
    ASSERT_EQ(usuario.errores.size(), 1u);
    EXPECT_NE(usuario.errores[0].find("hay una carpeta llamada PROFT.DBF"), std::string::npos) << usuario.errores[0];
    EXPECT_EQ(Visible(), antes);
    SinRestos();
}

TEST_F(Seguridad, DiscoLlenoEnCualquierByteNoCambiaNadaYNombraLaCarpeta) {
    std::uint64_t total = 0;
    {
        core::FalloEscritura contar;
        ASSERT_EQ(Correr(nullptr), core::FinEjecucion::Finalizado);
        total = contar.Escritos();
    }
    Poner(viejo);
    ASSERT_GT(total, 1000u);
    // Every byte of the first kilobyte, then a spread over the rest.
    for (std::uint64_t n = 0; n < total; n += (n < 1024 ? 1 : 97)) {
        SCOPED_TRACE("writes fail after " + std::to_string(n) + " bytes");
        usuario.Olvidar();
        core::FalloEscritura falla(n);
        ASSERT_EQ(Correr(nullptr), core::FinEjecucion::Error);
        ASSERT_EQ(usuario.errores.size(), 1u);
        const std::string& m = usuario.errores[0];
        EXPECT_EQ(m.find(".MTEMP.tmv"), std::string::npos) << m;
        EXPECT_NE(m.find(trabajo.string()), std::string::npos) << m;
        EXPECT_NE(m.find("disco"), std::string::npos) << m;
        if (testing::Test::HasFailure()) break;
        EXPECT_EQ(Visible(), viejo);
        SinRestos();
    }
}

TEST_F(Seguridad, CarpetaDeNombreLargo) {
#if defined(_WIN32)
    // Close to Windows' 260-character limit (MAX_PATH): the folder is there,
    // the names the run puts in and beside it are not all within the limit.
    const fs::path larga = raiz / std::string(MAX_PATH - 20 - fs::absolute(raiz).native().size(), 'M');
#else
    const fs::path larga = raiz / std::string(240, 'M');
#endif
    ASSERT_TRUE(fs::create_directory(larga));
    opciones.carpetaTrabajo = larga;
#if defined(_WIN32)
    if (const auto fin = Correr(nullptr); fin != core::FinEjecucion::Finalizado) {
        // Without long paths: a plain reason, and nothing changed or left behind.
        ASSERT_EQ(usuario.errores.size(), 1u);
        EXPECT_NE(usuario.errores[0].find("demasiado larga para Windows"), std::string::npos) << usuario.errores[0];
        EXPECT_TRUE(fs::is_empty(larga));
        for (const auto& e : fs::directory_iterator(raiz)) {  // no staging or backup entry beside it
            const std::string n = e.path().filename().string();
            EXPECT_TRUE(n.find(".tmv-") == std::string::npos || n.ends_with(".tmv-cerrojo")) << n;
        }
        return;
    }
#else
    ASSERT_EQ(Correr(nullptr), core::FinEjecucion::Finalizado)
        << (usuario.errores.empty() ? "" : usuario.errores[0]);
#endif
    EXPECT_TRUE(fs::exists(larga / "PROFT.DBF"));
    int entradas = 0;
    for (const auto& e : fs::directory_iterator(raiz)) {
        ++entradas;
        EXPECT_LE(e.path().filename().string().size(), 255u);
    }
    EXPECT_EQ(entradas, 4);  // MTEMP, the long folder, the reference table, the document
}

}  // namespace
}  // namespace prueba
