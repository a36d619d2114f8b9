#include "ventana/ini.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/mayusculas.h"
#include "core/sistema.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ventana {
namespace {

struct Linea {
    std::string_view texto;  // without its line ending
    std::string_view fin;    // "\r\n", "\n", "\r" or "" (last line)
};

std::vector<Linea> PartirLineas(std::string_view s) {
    std::vector<Linea> lineas;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        while (j < s.size() && s[j] != '\n' && s[j] != '\r') ++j;
        std::size_t k = j;
        if (k < s.size()) {
            if (s[k] == '\r' && k + 1 < s.size() && s[k + 1] == '\n') k += 2;
            else ++k;
        }
        lineas.push_back({s.substr(i, j - i), s.substr(j, k - j)});
        i = k;
    }
    return lineas;
}

bool EsBlanco(char c) { return c == ' ' || c == '\t'; }

std::string_view Recortar(std::string_view s) {
    while (!s.empty() && EsBlanco(s.front())) s.remove_prefix(1);
    while (!s.empty() && EsBlanco(s.back())) s.remove_suffix(1);
    return s;
}


// The name of a section header line ("[Nombre]"), or false.
bool EsSeccion(std::string_view linea, std::string_view& nombre) {
    linea = Recortar(linea);
    if (linea.size() < 2 || linea.front() != '[') return false;
    std::size_t cierre = linea.find(']');
    if (cierre == std::string_view::npos) return false;
    nombre = Recortar(linea.substr(1, cierre - 1));
    return true;
}

bool EsComentario(std::string_view linea) {
    linea = Recortar(linea);
    return !linea.empty() && (linea.front() == ';' || linea.front() == '#');
}

std::string_view FinDeLineaDelArchivo(std::string_view s) {
    std::size_t n = s.find('\n');
    if (n != std::string_view::npos) return (n > 0 && s[n - 1] == '\r') ? "\r\n" : "\n";
    if (s.find('\r') != std::string_view::npos) return "\r";
    return "\r\n";
}

int ErrnoOEio() { return errno ? errno : EIO; }

// Makes `bytes` the whole content of the open file `f` (unbuffered), on disk:
// 0, or the errno of the failure.
int Sobrescribir(std::FILE* f, std::string_view bytes) {
    if (std::fseek(f, 0, SEEK_SET) != 0) return ErrnoOEio();
    errno = 0;
    if (core::EscribirBytes(f, bytes.data(), bytes.size()) != bytes.size()) return ErrnoOEio();
#if defined(_WIN32)
    if (_chsize_s(_fileno(f), static_cast<__int64>(bytes.size())) != 0) return ErrnoOEio();
#else
    if (::ftruncate(fileno(f), static_cast<off_t>(bytes.size())) != 0) return ErrnoOEio();
#endif
    return core::VolcarAlDisco(f);
}

// Rewrites the file in place with `nuevo`; on a failure it gets `antes` back.
// Not atomic, which is why it only serves where no temporary file can be made.
std::error_code ReescribirEnSuSitio(const std::filesystem::path& archivo, std::string_view antes,
                                    std::string_view nuevo) {
    errno = 0;
#if defined(_WIN32)
    std::FILE* f = _wfopen(archivo.c_str(), L"r+b");
#else
    std::FILE* f = std::fopen(archivo.c_str(), "r+b");
#endif
    if (!f) return {ErrnoOEio(), std::generic_category()};
    std::setvbuf(f, nullptr, _IONBF, 0);
    const int error = Sobrescribir(f, nuevo);
    if (error) {
        // The old bytes fit the room the file already had; a failure made on
        // purpose for the new ones does not apply to them.
        core::FalloEscritura::Heredado sinFallo(nullptr);
        Sobrescribir(f, antes);
    }
    std::fclose(f);
    return error ? std::error_code(error, std::generic_category()) : std::error_code();
}

}  // namespace

std::optional<std::string> LeerValorIni(std::string_view contenido, std::string_view seccion,
                                        std::string_view clave) {
    if (contenido.substr(0, 3) == "\xEF\xBB\xBF") contenido.remove_prefix(3);
    bool dentro = false;
    for (const Linea& l : PartirLineas(contenido)) {
        std::string_view nombre;
        if (EsSeccion(l.texto, nombre)) {
            if (dentro) return std::nullopt;  // only the first matching section counts
            dentro = core::IgualesSinMayusculasAZ(nombre, seccion);
            continue;
        }
        if (!dentro || EsComentario(l.texto)) continue;
        const std::size_t igual = l.texto.find('=');
        if (igual == std::string_view::npos) continue;
        if (core::IgualesSinMayusculasAZ(Recortar(l.texto.substr(0, igual)), clave))
            return std::string(Recortar(l.texto.substr(igual + 1)));
    }
    return std::nullopt;
}

std::optional<std::string> LeerValorIniArchivo(const std::filesystem::path& archivo, std::string_view seccion,
                                               std::string_view clave) {
    std::ifstream in(archivo, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string contenido((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return LeerValorIni(contenido, seccion, clave);
}

std::string EscribirValorIni(std::string_view contenido, std::string_view seccion,
                             std::string_view clave, std::string_view valor) {
    // A UTF-8 byte order mark stays in front and is not part of the first line.
    std::string_view bom;
    if (contenido.substr(0, 3) == "\xEF\xBB\xBF") {
        bom = contenido.substr(0, 3);
        contenido.remove_prefix(3);
    }
    const std::string_view fin = FinDeLineaDelArchivo(contenido);
    const std::vector<Linea> lineas = PartirLineas(contenido);

    // The first section with that name: header index and end (exclusive).
    std::size_t cabecera = lineas.size(), finSeccion = lineas.size();
    for (std::size_t i = 0; i < lineas.size(); ++i) {
        std::string_view nombre;
        if (!EsSeccion(lineas[i].texto, nombre)) continue;
        if (cabecera == lineas.size()) {
            if (core::IgualesSinMayusculasAZ(nombre, Recortar(seccion))) cabecera = i;
        } else {
            finSeccion = i;
            break;
        }
    }

    std::string salida(bom);
    salida.reserve(contenido.size() + clave.size() + valor.size() + seccion.size() + 8);
    auto copiar = [&](std::size_t desde, std::size_t hasta) {
        for (std::size_t i = desde; i < hasta; ++i) {
            salida.append(lineas[i].texto);
            salida.append(lineas[i].fin);
        }
    };
    const std::string nueva = std::string(clave) + "=" + std::string(valor);

    if (cabecera == lineas.size()) {
        // No such section: add it at the end.
        copiar(0, lineas.size());
        if (!lineas.empty() && lineas.back().fin.empty()) salida.append(fin);
        salida.append("[").append(seccion).append("]").append(fin);
        salida.append(nueva).append(fin);
        return salida;
    }

    for (std::size_t i = cabecera + 1; i < finSeccion; ++i) {
        std::string_view texto = lineas[i].texto;
        if (EsComentario(texto)) continue;
        std::size_t igual = texto.find('=');
        if (igual == std::string_view::npos) continue;
        if (!core::IgualesSinMayusculasAZ(Recortar(texto.substr(0, igual)), Recortar(clave))) continue;
        // The key as written and its '=' stay; the value after it is replaced.
        copiar(0, i);
        salida.append(texto.substr(0, igual + 1)).append(valor).append(lineas[i].fin);
        copiar(i + 1, lineas.size());
        return salida;
    }

    // The key is missing: add it after the section's last entry (blank lines
    // and comments that follow it stay before the next section).
    std::size_t ultima = cabecera;
    for (std::size_t i = cabecera + 1; i < finSeccion; ++i)
        if (!Recortar(lineas[i].texto).empty() && !EsComentario(lineas[i].texto)) ultima = i;
    copiar(0, ultima + 1);
    if (lineas[ultima].fin.empty()) salida.append(fin);
    salida.append(nueva).append(fin);
    copiar(ultima + 1, lineas.size());
    return salida;
}

std::error_code EscribirValorIniArchivo(const std::filesystem::path& archivo, std::string_view seccion,
                                        std::string_view clave, std::string_view valor) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string contenido;
    const fs::file_status estado = fs::status(archivo, ec);
    const bool existe = fs::exists(estado);
    if (existe) {
        if (!fs::is_regular_file(estado)) return std::make_error_code(std::errc::is_a_directory);
        // A file marked read-only stays as it is.
        if ((estado.permissions() & fs::perms::owner_write) == fs::perms::none)
            return std::make_error_code(std::errc::permission_denied);
        std::ifstream entrada(archivo, std::ios::binary);
        if (!entrada) return std::make_error_code(std::errc::permission_denied);
        std::ostringstream bufer;
        bufer << entrada.rdbuf();
        if (entrada.bad()) return std::make_error_code(std::errc::io_error);
        contenido = bufer.str();
    }
    const std::string nuevo = EscribirValorIni(contenido, seccion, clave, valor);
    const std::error_code reemplazo = core::ReemplazarArchivo(archivo, nuevo, ".tmp");
    if (!reemplazo || !existe) return reemplazo;
    // The folder took no new file: the file itself, in place.
    return ReescribirEnSuSitio(archivo, contenido, nuevo);
}

}  // namespace ventana
