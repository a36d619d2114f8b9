#pragma once
// Fixtures of the document-to-tables tests: a temporary school (working
// folder, reference table, document) and a scripted user.
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/resultado.h"
#include "core/reloj.h"
#include "core/ansi.h"
#include "tables/esquemas.h"
#include "pruebas/apoyo.h"
#include "tables/tabla.h"
#include "to_tables/conversion.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace prueba {

namespace fs = std::filesystem;

inline const core::RelojFijo& Reloj() {
    static const core::RelojFijo r(core::FechaHora{2025, 9, 15, 10, 0, 0});
    return r;
}

// A record: its dato values (UTF-8).
using Registro = std::vector<std::string>;

inline std::string Escapar(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '<') r += "&lt;";
        else if (c == '&') r += "&amp;";
        else if (c == '>') r += "&gt;";
        else r += c;
    }
    return r;
}

// An exchange document built block by block.
class Documento {
public:
    Documento& Bloque(const std::string& seq, const std::vector<Registro>& registros) {
        xml_ += "<grupo_datos seq=\"" + seq + "\">";
        for (const auto& r : registros) {
            xml_ += "<grupo_datos>";
            for (const auto& v : r) xml_ += "<dato>" + Escapar(v) + "</dato>";
            xml_ += "</grupo_datos>";
        }
        xml_ += "</grupo_datos>\n";
        return *this;
    }
    std::string Texto() const {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVICIO><BLOQUE_DATOS>\n" + xml_ +
               "</BLOQUE_DATOS></SERVICIO>\n";
    }
private:
    std::string xml_;
};

// What the user answers (the frame dialog) and sees (the run's message, as
// the window would show it).
using UsuarioFalso = InteraccionFalsa;

// One row of a table: field name -> value as read (UTF-8).
using Fila = std::map<std::string, std::string>;

inline std::vector<Fila> LeerFilas(const fs::path& archivo) {
    std::vector<Fila> filas;
    auto t = tablas::Tabla::Abrir(archivo);
    const auto campos = t.Campos();
    for (t.Primero(); !t.FinDeTabla(); t.Siguiente()) {
        Fila f;
        for (std::size_t i = 0; i < campos.size(); ++i)
            f[campos[i].nombre] = core::AnsiAUtf8(t.LeerTexto(static_cast<int>(i)));
        filas.push_back(std::move(f));
    }
    t.Cerrar();
    return filas;
}

// The values of one field over all rows.
inline std::vector<std::string> Columna(const std::vector<Fila>& filas, const std::string& campo) {
    std::vector<std::string> v;
    for (const auto& f : filas) v.push_back(f.at(campo));
    return v;
}

// A temporary school: a folder holding the working folder "MTEMP", the
// reference table and the document.
class Escuela : public ::testing::Test {
protected:
    void SetUp() override {
        raiz = temporal.Ruta();
        fs::create_directories(raiz / "MTEMP");
        trabajo = raiz / "MTEMP";
        referencia = raiz / "NIVELLARI.DBF";
        documento = raiz / "centro.xml";
        Referencia({{6001, "ESO", "Educaci\xF3n Secundaria Obligatoria"}, {7, "BACH", "Bachillerato"}});
        opciones.carpetaTrabajo = trabajo;
        opciones.tablaReferencia = referencia;
        opciones.reloj = &Reloj();
    }

    struct Nivel { long numero; std::string abrev, estudio; };  // Windows-1252
    void Referencia(const std::vector<Nivel>& niveles) {
        tablas::Tabla::Crear(raiz, tablas::esquemas::NIVELLARI(), Reloj());
        auto t = tablas::Tabla::Abrir(referencia, tablas::Acceso::Exclusivo, &Reloj());
        for (const auto& n : niveles) {
            t.Agregar();
            t.EscribirEntero("X_OFERTAMATRIG", n.numero);
            t.EscribirTexto("NIVEL_ABREV", n.abrev);
            t.EscribirTexto("ESTUDIO", n.estudio);
            t.Grabar();
        }
        t.Cerrar();
    }

    // Writes the document and runs the conversion.
    core::FinEjecucion Convertir(const Documento& doc) {
        EscribirArchivo(documento, doc.Texto());
        return Ejecutar(documento);
    }
    // Runs the conversion on `archivo`; its message goes where the window shows it.
    core::FinEjecucion Ejecutar(const fs::path& archivo) {
        const core::Resultado r = to_tables::ConvertirDocumentoATablas(archivo, usuario, opciones);
        (r.fin == core::FinEjecucion::Error ? usuario.errores : usuario.mensajes).push_back(r.mensaje);
        return r.fin;
    }
    // Converts and expects a finished run.
    void ConvertirBien(const Documento& doc) {
        ASSERT_EQ(Convertir(doc), core::FinEjecucion::Finalizado)
            << (usuario.errores.empty() ? std::string() : core::AnsiAUtf8(usuario.errores.back()));
    }
    std::vector<Fila> Tabla(const std::string& nombre) { return LeerFilas(trabajo / (nombre + ".DBF")); }

    CarpetaTemporal temporal{"tmv-to_tables"};
    fs::path raiz, trabajo, referencia, documento;
    UsuarioFalso usuario;
    to_tables::OpcionesConversion opciones;
};

}  // namespace prueba
