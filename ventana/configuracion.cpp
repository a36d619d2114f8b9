/*
 * Builds the default window settings from the program folder, the default working folder and
 * environment variables. It also binds the two conversion callbacks to that working folder.
 */
#include "ventana/configuracion.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "tables/archivos.h"
#include "to_document/conversion.h"
#include "to_tables/conversion.h"

namespace ventana {

namespace fs = std::filesystem;

ConfiguracionVentana ConfiguracionPredeterminada(std::vector<std::string> argumentos) {
    ConfiguracionVentana c;
    c.argumentos = std::move(argumentos);
    const fs::path programa = tablas::CarpetaPrograma();
    c.archivoIni = programa / "Mirantel.ini";
    const fs::path trabajo = tablas::CarpetaTrabajoPredeterminada();
    // The reference table beside the program is passed to every export.
    const fs::path referencia = tablas::ArchivoDelPrograma("NIVELLARI.DBF");
    c.carpetaTrabajo = trabajo;
    // The user's documents folder and own settings; a front-end may name better ones.
#if defined(_WIN32)
    if (const wchar_t* perfil = _wgetenv(L"USERPROFILE"); perfil && *perfil)
        c.carpetaDocumentos = fs::path(perfil) / "Documents";
    if (const wchar_t* datos = _wgetenv(L"APPDATA"); datos && *datos)
        c.archivoPreferencias = fs::path(datos) / "TransMirantelVeldra" / "preferencias.ini";
    if (const wchar_t* locales = _wgetenv(L"LOCALAPPDATA"); locales && *locales)
        c.archivoIniVirtual = CopiaVirtualStore(c.archivoIni, fs::path(locales));
#else
    // Without HOME, neither path is set, even when XDG_CONFIG_HOME is set.
    if (const char* casa = std::getenv("HOME"); casa && *casa) {
        c.carpetaDocumentos = fs::path(casa);
        const char* config = std::getenv("XDG_CONFIG_HOME");
        c.archivoPreferencias = (config && *config ? fs::path(config) : fs::path(casa) / ".config") /
                                "TransMirantelVeldra" / "preferencias.ini";
    }
#endif
    // The lambdas capture copies of the folders, so a later change to c.carpetaTrabajo does not
    // reach the conversions.
    c.exportar = [trabajo, referencia](const fs::path& documento, core::Interaccion& ui) {
        to_tables::OpcionesConversion o;
        o.carpetaTrabajo = trabajo;
        o.tablaReferencia = referencia;
        return to_tables::ConvertirDocumentoATablas(documento, ui, o);
    };
    // The import never uses the interaction it is given.
    c.importar = [trabajo](const fs::path& documento, core::Interaccion&) {
        to_document::OpcionesTablasADocumento o;
        o.carpetaTrabajo = trabajo;
        return to_document::ConvertirTablasADocumento(documento, o);
    };
    return c;
}

fs::path CarpetaGuiaAyuda() { return tablas::ArchivoDelPrograma("help"); }

fs::path CopiaVirtualStore(const fs::path& archivo, const fs::path& datosLocales) {
    // An empty path means no redirect: no local data folder, a relative file, or a bare root.
    // C:\A\B.ini with local data folder D gives D\VirtualStore\A\B.ini.
    if (datosLocales.empty() || !archivo.is_absolute() || !archivo.has_relative_path()) return {};
    return datosLocales / "VirtualStore" / archivo.relative_path();
}

}  // namespace ventana
