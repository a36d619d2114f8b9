#pragma once
// One table of events for every desktop front-end: each window (Qt, Win32)
// runs these scenarios against its real widgets, with scripted conversions,
// and must end in the same state. A front-end replaces kAnfitrion by the
// handle of a host window it made for the purpose.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/resultado.h"
#include "ventana/ventana_principal.h"

namespace escenarios {

inline constexpr const char* kAnfitrion = "{anfitrion}";

enum class Evento {
    Mostrar,          // the window is created and shown (hosted mode starts its run here)
    PulsarExportar,   // a click on BExportar
    PulsarImportar,   // a click on BImportar
    Cerrar,           // "&Salir"
};

struct Escenario {
    const char* nombre;
    std::vector<std::string> argumentos;   // the command line without the program
    core::FinEjecucion fin;                // how every conversion ends
    std::vector<Evento> eventos;
    // After the events:
    int exportadas, importadas;            // conversions run
    bool habilitadas;                      // BExportar and BImportar enabled
    bool cerrada;                          // the window has closed
    std::optional<std::string> ini;        // "Mirantel.ini" (nullopt: never written)
};

// A scripted conversion: counts its runs in `cuenta` and ends as `fin` says.
inline ventana::Conversion Contada(int& cuenta, core::FinEjecucion fin) {
    return [&cuenta, fin](const std::filesystem::path&, core::Interaccion&) {
        ++cuenta;
        return core::Resultado{fin, "fin"};
    };
}

inline const std::vector<Escenario>& Tabla() {
    using core::FinEjecucion;
    using E = Evento;
    static const std::string k = kAnfitrion;
    static const std::vector<Escenario> tabla = {
        {"independiente, exportar terminado", {}, FinEjecucion::Finalizado, {E::Mostrar, E::PulsarExportar},
         1, 0, false, false, std::nullopt},
        {"independiente, importar detenido", {}, FinEjecucion::Detenido, {E::Mostrar, E::PulsarImportar},
         0, 1, true, false, std::nullopt},
        {"independiente, tras terminar no hay otra", {}, FinEjecucion::Finalizado,
         {E::Mostrar, E::PulsarImportar, E::PulsarExportar, E::PulsarImportar}, 0, 1, false, false, std::nullopt},
        {"independiente, error y otra vez", {}, FinEjecucion::Error,
         {E::Mostrar, E::PulsarExportar, E::PulsarExportar}, 2, 0, true, false, std::nullopt},
        {"independiente, salir no escribe", {}, FinEjecucion::Finalizado,
         {E::Mostrar, E::PulsarExportar, E::Cerrar}, 1, 0, false, true, std::nullopt},
        {"hospedado, EXPORTAR terminado", {"EXPORTAR", k}, FinEjecucion::Finalizado, {E::Mostrar},
         1, 0, false, true, "[Transformadores]\r\nTransformado=1\r\n"},
        {"hospedado, importar sin documento", {"importar", k}, FinEjecucion::SinDocumento, {E::Mostrar},
         0, 1, true, true, "[Transformadores]\r\nTransformado=-1\r\n"},
        {"hospedado, detenido sigue abierta y salir escribe 0", {"Exportar", k}, FinEjecucion::Detenido,
         {E::Mostrar, E::Cerrar}, 1, 0, true, true, "[Transformadores]\r\nTransformado=0\r\n"},
        {"hospedado, error y otra vez a mano", {"importar", k}, FinEjecucion::Error,
         {E::Mostrar, E::PulsarImportar}, 0, 2, true, false, std::nullopt},
        {"hospedado, palabra desconocida", {"convertir", k}, FinEjecucion::Finalizado, {E::Mostrar, E::Cerrar},
         0, 0, true, true, "[Transformadores]\r\nTransformado=0\r\n"},
        {"tres argumentos, independiente", {"exportar", k, "x"}, FinEjecucion::Finalizado, {E::Mostrar},
         0, 0, true, false, std::nullopt},
        {"manejador no hexadecimal, ventana normal", {"exportar", "xyz"}, FinEjecucion::Finalizado,
         {E::Mostrar, E::Cerrar}, 1, 0, false, true, std::nullopt},
    };
    return tabla;
}

}  // namespace escenarios
