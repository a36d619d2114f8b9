#include "to_tables/pasos.h"

#include "exchange/texto.h"
#include "to_tables/conversion.h"

namespace to_tables {

const std::vector<Paso>& PasosConversion() {
    static const std::vector<Paso> pasos = {
        {"TransformarMaterias", "las materias", &TransformarMaterias},
        {"TransformarActividades", "las actividades", &TransformarActividades},
        {"TransformarEmpleados", "los profesores", &TransformarEmpleados},
        {"TransformarDependencias", "las aulas", &TransformarDependencias},
        {"TransformarCursosUnidades", "los cursos y los grupos", &TransformarCursosUnidades},
        {"TransformarAsignaciones", "las asignaciones de materias a grupos", &TransformarAsignaciones},
        {"TransformarTramos", "los tramos horarios y los marcos", &TransformarTramos},
    };
    return pasos;
}

const std::vector<exchange::BloqueLeido>& BloquesLeidos() {
    // Position 0 of every block also names a skipped record in the report.
    auto pos = [](std::initializer_list<int> ps) {
        std::uint64_t m = 1;
        for (int p : ps) m |= std::uint64_t(1) << p;
        return m;
    };
    static const std::vector<exchange::BloqueLeido> bloques = {
        {"MATERIAS", pos({0, 1, 2})},
        {"ACTIVIDADES", pos({1, 2})},
        {"EMPLEADOS", pos({0, 1, 3, 4, 5})},
        {"DEPENDENCIAS", pos({0, 1})},
        {"CURSOS_DEL_CENTRO", pos({0, 1})},
        {"UNIDADES", pos({0, 1, 2})},
        {"JORNADAS_ESCOLARES", pos({0, 1, 2, 3})},
        {"TRAMOS_HORARIOS", pos({0, 1, 2, 3, 4})},
    };
    return bloques;
}

namespace detalle {

tablas::Tabla CrearYAbrir(const Contexto& ctx, const tablas::Esquema& esquema) {
    tablas::Tabla::Crear(ctx.carpeta, esquema, ctx.reloj);
    return AbrirCreada(ctx, esquema);
}

tablas::Tabla AbrirCreada(const Contexto& ctx, const tablas::Esquema& esquema) {
    return tablas::Tabla::Abrir(ctx.carpeta / (esquema.nombre + ".DBF"), tablas::Acceso::Exclusivo,
                                &ctx.reloj);
}

int Pos(const tablas::Tabla& tabla, std::string_view campo) {
    const int i = tabla.IndiceCampo(campo);
    if (i < 0) throw tablas::ErrorTabla("La tabla no tiene el campo " + std::string(campo));
    return i;
}

int Ancho(const tablas::Esquema& esquema, std::string_view campo) {
    for (const auto& c : esquema.campos)
        if (c.nombre == campo) return c.ancho;
    throw tablas::ErrorTabla("La tabla " + esquema.nombre + " no tiene el campo " + std::string(campo));
}

std::string Almacenado(std::string_view valor, int ancho) { return std::string(AlmacenadoVista(valor, ancho)); }

bool OmitidoAviso(Contexto& ctx, const exchange::Registro& registro, const char* bloque, std::int64_t numero) {
    if (ctx.informe.Completo(core::TipoAviso::RegistroOmitido)) {
        ctx.informe.Sumar(core::TipoAviso::RegistroOmitido);
        return true;
    }
    const int n = exchange::ContarDatos(registro);
    ctx.informe.Avisar(core::TipoAviso::RegistroOmitido, bloque, numero, "",
                       n == 0 ? std::string() : exchange::LeerDato(registro, 0),
                       n == 1 ? "tiene 1 valor: se omite" : "no tiene valores: se omite");
    return true;
}

void AvisarCorteLargo(Contexto& ctx, const char* bloque, std::int64_t registro, const char* campo,
                      std::string_view valor, int ancho) {
    if (ctx.informe.Completo(core::TipoAviso::TextoCortado)) {
        ctx.informe.Sumar(core::TipoAviso::TextoCortado);
        return;
    }
    ctx.informe.Avisar(core::TipoAviso::TextoCortado, bloque, registro, campo, std::string(valor),
                       "se guarda '" + Almacenado(valor, ancho) + "' (" + std::to_string(ancho) + " caracteres)");
}

void AvisarCodigoCambiado(Contexto& ctx, const char* bloque, std::int64_t registro, const char* campo,
                          std::string_view base, std::string_view codigo) {
    // Past the listing limit only counted: no texts built for each of a million codes.
    if (ctx.informe.Completo(core::TipoAviso::CodigoCambiado)) return ctx.informe.Sumar(core::TipoAviso::CodigoCambiado);
    ctx.informe.Avisar(core::TipoAviso::CodigoCambiado, bloque, registro, campo, std::string(base),
                       "ya estaba dado: se usa '" + std::string(codigo) + "'");
}

}  // namespace detalle
}  // namespace to_tables
