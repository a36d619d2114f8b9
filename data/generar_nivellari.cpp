// Writes NIVELLARI.DBF from its CSV: generar_nivellari CSV CARPETA.
// The header carries a fixed date so the file is the same on every build.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/reloj.h"
#include "core/sistema.h"
#include "core/ansi.h"
#include "tables/esquemas.h"
#include "tables/tabla.h"

namespace {

// Splits at commas outside double quotes. Inside quotes, a doubled quote gives one quote. A CR
// outside quotes is dropped, so CRLF lines read clean. For example, a,"b,""c""" gives "a" and
// b,"c". A field cannot hold a line break, since each line is split on its own.
std::vector<std::string> Partir(const std::string& linea) {
    std::vector<std::string> v;
    std::string actual;
    bool comillas = false;
    for (std::size_t i = 0; i < linea.size(); ++i) {
        char c = linea[i];
        if (comillas) {
            if (c == '"' && i + 1 < linea.size() && linea[i + 1] == '"') {
                actual += '"';
                ++i;
            } else if (c == '"') {
                comillas = false;
            } else {
                actual += c;
            }
        } else if (c == '"') {
            comillas = true;
        } else if (c == ',') {
            v.push_back(actual);
            actual.clear();
        } else if (c != '\r') {
            actual += c;
        }
    }
    // The last field is always added, so a line with no comma gives one field and a trailing comma
    // gives an empty last field.
    v.push_back(actual);
    return v;
}

}  // namespace

// Exit status: 2 for wrong arguments, 1 for any failure, and 0 when every row was written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Uso: generar_nivellari CSV CARPETA\n";
        return 2;
    }
    try {
        std::ifstream csv(core::RutaDeUtf8(argv[1]));
        if (!csv) {
            std::cerr << "No se puede leer " << argv[1] << "\n";
            return 1;
        }
        const core::RelojFijo reloj({2026, 1, 1, 0, 0, 0});
        const auto& esquema = tablas::esquemas::NIVELLARI();
        // Crear makes the empty table in the folder. It is then opened for exclusive writing by
        // its file name, with the same clock.
        tablas::Tabla::Crear(core::RutaDeUtf8(argv[2]), esquema, reloj);
        tablas::Tabla t = tablas::Tabla::Abrir(core::RutaDeUtf8(argv[2]) / "NIVELLARI.DBF",
                                               tablas::Acceso::Exclusivo, &reloj);
        std::string linea;
        bool cabecera = true;
        int n = 0;
        while (std::getline(csv, linea)) {
            // Every physical line is counted, skipped ones too, so a message gives the CSV's own
            // line number.
            ++n;
            // Blank and '#' lines are skipped before the header check, so the header is the first
            // other line.
            if (linea.empty() || linea[0] == '#') continue;
            if (cabecera) {
                cabecera = false;
                continue;
            }
            auto campos = Partir(linea);
            if (campos.size() != 3) {
                std::cerr << argv[1] << ":" << n << ": se esperaban 3 columnas\n";
                return 1;
            }
            t.Agregar();
            // The first column is written as it stands; the other two are converted from UTF-8 to
            // Windows-1252.
            t.EscribirTexto(0, campos[0]);
            t.EscribirTexto(1, core::Utf8AAnsi(campos[1]));
            t.EscribirTexto(2, core::Utf8AAnsi(campos[2]));
            // Each row is added, filled and saved before the next line is read.
            t.Grabar();
        }
        t.Cerrar();
    } catch (const std::exception& e) {
        // Messages are in Windows-1252 and are converted to UTF-8 for the console.
        std::cerr << core::AnsiAUtf8(e.what()) << "\n";
        return 1;
    }
    return 0;
}
