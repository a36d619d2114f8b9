/*
 * Builds and inspects the tables-to-document test scenario: rows are appended to the working
 * folder's tables, the conversion runs on the chosen document with the scenario's fixed clock, and
 * the output is read back as a tree. LeerArbol builds that tree with expat, keeping a stack of the
 * open elements. Registros walks the tree under the HORARIOS_REGULARES group and gives one text
 * line per teacher and one per activity. A run's message goes to the user's errors when the run
 * ends in error, and to its messages otherwise.
 */
#include "apoyo.h"

#include <expat.h>

#include <fstream>
#include <sstream>

#include "core/errores.h"
#include "tables/archivos.h"

namespace prueba {

void Escenario::Documento(const std::string& bytes) const { EscribirArchivo(Entrada(), bytes); }

void Escenario::Filas(const std::string& tabla, const std::vector<Fila>& filas) const {
    const auto ruta = tablas::BuscarArchivo(Trabajo(), tabla + ".DBF");
    tablas::Tabla t = tablas::Tabla::Abrir(*ruta, tablas::Acceso::Exclusivo, &reloj);
    for (const Fila& fila : filas) {
        t.Agregar();
        for (const auto& [campo, valor] : fila) {
            const int i = t.IndiceCampo(campo);
            // Numeric and float fields are written as whole numbers, and an empty value leaves
            // such a field unwritten; any other type takes the text as given.
            if (const char tipo = t.Campos().at(static_cast<std::size_t>(i)).tipo; tipo == 'N' || tipo == 'F') {
                if (!valor.empty()) t.EscribirEntero(campo, core::ConvertirEntero(valor));
            } else {
                t.EscribirTexto(campo, valor);
            }
        }
        t.Grabar();
    }
    t.Cerrar();
}

core::FinEjecucion Escenario::Ejecutar(UsuarioPrueba& ui) const {
    to_document::OpcionesTablasADocumento op;
    op.carpetaTrabajo = Trabajo();
    op.reloj = &reloj;
    // When ui.documento is set, it replaces Entrada() as the document converted.
    const core::Resultado r = to_document::ConvertirTablasADocumento(ui.documento.value_or(Entrada()), op);
    (r.fin == core::FinEjecucion::Error ? ui.errores : ui.mensajes).push_back(r.mensaje);
    return r.fin;
}

std::string Nodo::Atributo(const std::string& n) const {
    for (const auto& [k, v] : atributos)
        if (k == n) return v;
    return {};
}

std::vector<const Nodo*> Nodo::Hijos(const std::string& n) const {
    std::vector<const Nodo*> r;
    for (const Nodo& h : hijos)
        if (h.nombre == n) r.push_back(&h);
    return r;
}

std::optional<Nodo> LeerArbol(const fs::path& archivo) {
    struct Estado {
        Nodo raiz;
        std::vector<Nodo*> pila;
    } e;
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetUserData(p, &e);
    XML_SetElementHandler(
        p,
        [](void* u, const XML_Char* nombre, const XML_Char** atributos) {
            auto& e = *static_cast<Estado*>(u);
            // The first element becomes the root itself, and later ones are appended to the
            // innermost open element's children. Pointers on the stack stay valid because only
            // that element's children grow, and none of them is open.
            Nodo* n = &e.raiz;
            if (!e.pila.empty()) {
                e.pila.back()->hijos.emplace_back();
                n = &e.pila.back()->hijos.back();
            }
            n->nombre = nombre;
            // expat ends the attributes with a null pointer and lists each name just before its
            // value.
            for (const XML_Char** a = atributos; *a; a += 2) n->atributos.emplace_back(a[0], a[1]);
            e.pila.push_back(n);
        },
        [](void* u, const XML_Char*) { static_cast<Estado*>(u)->pila.pop_back(); });
    XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int n) {
        auto& e = *static_cast<Estado*>(u);
        // Text outside any element is dropped; text delivered in several calls is joined.
        if (!e.pila.empty()) e.pila.back()->texto.append(s, static_cast<std::size_t>(n));
    });
    const std::string bytes = LeerArchivo(archivo);
    // The whole file is parsed in one final call, and any parse error gives no tree.
    const bool bien = XML_Parse(p, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) != XML_STATUS_ERROR;
    XML_ParserFree(p);
    if (!bien) return std::nullopt;
    return std::move(e.raiz);
}

std::string Registros(const fs::path& salida) {
    const auto raiz = LeerArbol(salida);
    if (!raiz) return "(no se pudo leer " + salida.string() + ")";
    const Nodo* grupo = raiz->Buscar([](const Nodo& n) {
        return n.nombre == "grupo_datos" && n.Atributo("seq") == "HORARIOS_REGULARES";
    });
    if (!grupo) return "(sin HORARIOS_REGULARES)";
    std::string r;
    for (const Nodo& prof : grupo->hijos) {
        r += prof.Atributo("seq") + " " + prof.Atributo("registros") + ":";
        for (const Nodo* d : prof.Hijos("dato")) r += " " + d->texto;
        r += "\n";
        for (const Nodo* act : prof.Hijos("grupo_datos")) {
            r += "  " + act->Atributo("seq") + ":";
            // The first value follows a blank and later ones a bar, so an activity line reads "
            // seq: v1|v2|...".
            const char* sep = " ";
            for (const Nodo* d : act->Hijos("dato")) {
                r += sep;
                r += d->texto;
                sep = "|";
            }
            r += "\n";
        }
    }
    return r;
}

}  // namespace prueba
