#pragma once
// Fixtures of the tables-to-document tests: a working folder with the nine
// tables and PERIODOS, a chosen document, a scripted user and a reading of
// the written records.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/resultado.h"
#include "pruebas/apoyo.h"
#include "core/reloj.h"
#include "tables/esquemas.h"
#include "tables/tabla.h"
#include "to_document/conversion.h"

namespace prueba {

namespace fs = std::filesystem;

using Fila = std::vector<std::pair<std::string, std::string>>;

// What the user sees (the run's message, as the window would show it).
using UsuarioPrueba = InteraccionFalsa;

// SOLUC as the timetable program writes it, under another file name or
// with the day as a character field (four wide) when asked.
inline tablas::Esquema EsquemaSoluc(const std::string& nombre = "SOLUC", char tipoDia = 'N') {
    tablas::Esquema e = tablas::esquemas::SOLUC();
    e.nombre = nombre;
    if (tipoDia != 'N')
        for (tablas::Campo& c : e.campos)
            if (c.nombre == "DIA") c = {"DIA", tipoDia, 4, 0};
    return e;
}

class Escenario {
public:
    core::RelojFijo reloj{core::FechaHora{2026, 12, 11, 9, 5, 3}};

    Escenario() {
        fs::create_directories(Trabajo());
        fs::create_directories(Documentos());
        for (const tablas::Esquema* e : tablas::esquemas::Trabajo()) tablas::Tabla::Crear(Trabajo(), *e, reloj);
        tablas::Tabla::Crear(Trabajo(), EsquemaSoluc(), reloj);
        Documento("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<SERVICIO><BLOQUE_DATOS><grupo_datos seq=\"ANNO\"><dato>2026</dato></grupo_datos>"
                  "</BLOQUE_DATOS></SERVICIO>\n");
    }
    fs::path Trabajo() const { return raiz_ / "MTEMP"; }
    fs::path Documentos() const { return raiz_ / "docs"; }
    fs::path Entrada() const { return Documentos() / "horario.xml"; }
    fs::path Salida() const { return Documentos() / "ResultadoMiranhorario.xml"; }

    void Documento(const std::string& bytes) const;
    // Appends rows to a table of the working folder (file name without .DBF).
    void Filas(const std::string& tabla, const std::vector<Fila>& filas) const;
    void Crear(const tablas::Esquema& e) const { tablas::Tabla::Crear(Trabajo(), e, reloj); }

    // Runs the conversion on the user's document (Entrada() when none is set).
    core::FinEjecucion Ejecutar(UsuarioPrueba& ui) const;

private:
    CarpetaTemporal temporal_{"tmv-to_document"};
    const fs::path& raiz_ = temporal_.Ruta();
};


// An XML file as a tree, read by the parser alone (no rule of the reader):
// elements with their attributes, their own text and their child elements.
struct Nodo {
    std::string nombre;
    std::vector<std::pair<std::string, std::string>> atributos;
    std::string texto;  // UTF-8, every text directly in the element
    std::vector<Nodo> hijos;
    std::string Atributo(const std::string& nombre) const;
    std::vector<const Nodo*> Hijos(const std::string& nombre) const;
    // The first element, in document order, that `cumple` accepts.
    template <class F>
    const Nodo* Buscar(F cumple) const {
        if (cumple(*this)) return this;
        for (const Nodo& h : hijos)
            if (const Nodo* n = h.Buscar(cumple)) return n;
        return nullptr;
    }
};
// The root element; none when the file is not well-formed XML.
std::optional<Nodo> LeerArbol(const fs::path& archivo);

// The written records, one line per teacher ("seq registros: X_EMPLEADO F_TOMAPOS")
// and one per activity ("  seq: v1|v2|...|v11"), in UTF-8.
std::string Registros(const fs::path& salida);

}  // namespace prueba
