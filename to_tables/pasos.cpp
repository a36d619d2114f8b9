/*
 * Holds the fixed order of the run's steps, the document blocks they read with their value
 * positions as bit masks, and the record of the tables the steps create. TablasCreadas keeps at
 * most one entry per table name, each on the heap so that the `filas` address handed to a table
 * stays valid as the list grows. Crear, Abrir and CrearYAbrir share that list and `porAsegurar_`.
 * In the run's own folder a new table stays open from its creation until Abrir hands it out.
 * Elsewhere it is created on disk and opened again later.
 */
#include "to_tables/pasos.h"

#include "exchange/texto.h"
#include "to_tables/conversion.h"

namespace to_tables {

// Built once on first call; callers run the entries in vector order.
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

const std::vector<BloqueDeDatos>& BloquesDeDatos() {
    // Position 0 of every block also names a skipped record in the report.
    auto pos = [](std::initializer_list<int> ps) {
        // The mask starts at 1, so bit 0 is set even when not listed: pos({1, 2}) gives 1|2|4 = 7.
        // Every position must be below 64.
        std::uint64_t m = 1;
        for (int p : ps) m |= std::uint64_t(1) << p;
        return m;
    };
    // \xE1 is á, \xED is í.
    static const std::vector<BloqueDeDatos> bloques = {
        {{"MATERIAS", pos({0, 1, 2})}, "ASIGNOMT2 y ASIGT quedan vac\xED" "as y ASIGNOMT sin materias"},
        {{"ACTIVIDADES", pos({1, 2})}, "ASIGNOMT queda sin actividades"},
        {{"EMPLEADOS", pos({0, 1, 3, 4, 5})}, "PROFT queda vac\xED" "a"},
        {{"DEPENDENCIAS", pos({0, 1})}, "AULAT queda vac\xED" "a"},
        {{"CURSOS_DEL_CENTRO", pos({0, 1})}, "CURSOST queda vac\xED" "a y los grupos sin nivel ni curso"},
        {{"UNIDADES", pos({0, 1, 2})}, "GRUPOST y ASIGT quedan vac\xED" "as"},
        {{"JORNADAS_ESCOLARES", pos({0, 1, 2, 3})}, "PERIODOS y DIASHORAST quedan vac\xED" "as"},
        {{"TRAMOS_HORARIOS", pos({0, 1, 2, 3, 4})}, "DIASHORAST queda vac\xED" "a"},
    };
    return bloques;
}

const std::vector<exchange::BloqueLeido>& BloquesLeidos() {
    static const std::vector<exchange::BloqueLeido> leidos = [] {
        std::vector<exchange::BloqueLeido> v;
        // Same order as BloquesDeDatos, built once from its `leido` parts.
        for (const BloqueDeDatos& b : BloquesDeDatos()) v.push_back(b.leido);
        return v;
    }();
    return leidos;
}

// ---- the tables the steps create ----

TablasCreadas::Creada* TablasCreadas::Buscar(const std::string& nombre) {
    // Exact name match. Crear and Abrir only call Anotar after this finds nothing, so a name never
    // has two entries.
    for (auto& c : creadas_)
        if (c->nombre == nombre) return c.get();
    return nullptr;
}

TablasCreadas::Creada& TablasCreadas::Anotar(const std::string& nombre) {
    // New entries start at kSinCerrar, so Filas reports nothing for them until a close writes the
    // count.
    creadas_.push_back(std::make_unique<Creada>());
    creadas_.back()->nombre = nombre;
    return *creadas_.back();
}

tablas::Tabla TablasCreadas::CrearYAbrir(const std::filesystem::path& carpeta, bool propia,
                                         const tablas::Esquema& esquema, const core::Reloj& reloj) {
    // For a new name in the run's own folder, Crear leaves the table open and Abrir moves it out.
    // Otherwise Abrir opens the file Crear wrote.
    Crear(carpeta, propia, esquema, reloj);
    return Abrir(carpeta, esquema, reloj);
}

void TablasCreadas::Crear(const std::filesystem::path& carpeta, bool propia, const tablas::Esquema& esquema,
                          const core::Reloj& reloj) {
    Creada* c = Buscar(esquema.nombre);
    if (c) {
        // Created again: the earlier one is closed first and then replaced.
        tablas::Tabla anterior = std::move(c->abierta);
        anterior.Cerrar();
        // The file the closed table left in `porAsegurar_` is closed too, before the new file
        // takes its name.
        if (porAsegurar_) porAsegurar_->Cerrar(esquema.nombre + ".DBF");
    } else if (propia) {
        // A name the run's own folder has never held.
        c = &Anotar(esquema.nombre);
        std::string nombre = esquema.nombre + ".DBF";
        // Nueva creates the file and keeps it open. The early return skips the create-on-disk
        // path, and `filas` stays kSinCerrar until this table closes.
        c->abierta = tablas::Tabla::Nueva(tablas::RutaUtf8(carpeta, nombre), esquema, reloj);
        c->abierta.NotarFilasAlCerrar(&c->filas);
        if (porAsegurar_) c->abierta.EntregarAlCerrar(porAsegurar_, std::move(nombre));
        return;
    } else {
        c = &Anotar(esquema.nombre);
    }
    // A re-created table in the run's own folder also takes this path, not Nueva.
    tablas::Tabla::Crear(carpeta, esquema, reloj);
    // A table just created has no rows, so Filas gives 0 even if no step ever opens it.
    c->filas = 0;
}

tablas::Tabla TablasCreadas::Abrir(const std::filesystem::path& carpeta, const tablas::Esquema& esquema,
                                   const core::Reloj& reloj) {
    Creada* c = Buscar(esquema.nombre);
    // The table kept open since creation is handed over instead of being opened a second time.
    if (c && c->abierta.Abierta()) return std::move(c->abierta);
    std::string nombre = esquema.nombre + ".DBF";
    // The file left open when the table last closed opens it again.
    std::FILE* abierto = porAsegurar_ ? porAsegurar_->Soltar(nombre) : nullptr;
    // Retomar reuses the file handle already open; otherwise the file is opened from disk with
    // exclusive access.
    tablas::Tabla t =
        abierto ? tablas::Tabla::Retomar(abierto, tablas::RutaUtf8(carpeta, nombre), &reloj)
                : tablas::Tabla::Abrir(tablas::RutaUtf8(carpeta, nombre), tablas::Acceso::Exclusivo, &reloj);
    // A table opened but never created through this object still gets an entry, so its row count
    // is recorded on close.
    if (!c) c = &Anotar(esquema.nombre);
    t.NotarFilasAlCerrar(&c->filas);
    if (porAsegurar_) t.EntregarAlCerrar(porAsegurar_, std::move(nombre));
    return t;
}

void TablasCreadas::CerrarPendientes() {
    for (auto& c : creadas_)
        if (c->abierta.Abierta()) {
            // Moved out before closing so the entry no longer holds it. If Cerrar throws, the
            // tables after it in the list stay open.
            tablas::Tabla t = std::move(c->abierta);
            t.Cerrar();
        }
}

std::optional<std::uint32_t> TablasCreadas::Filas(const std::string& nombre) const {
    for (const auto& c : creadas_)
        if (c->nombre == nombre && c->filas != kSinCerrar) return c->filas;
    return std::nullopt;
}

namespace detalle {

void Crear(Contexto& ctx, const tablas::Esquema& esquema) {
    ctx.tablas.Crear(ctx.carpeta, ctx.carpetaPropia, esquema, ctx.reloj);
}

tablas::Tabla CrearYAbrir(Contexto& ctx, const tablas::Esquema& esquema) {
    return ctx.tablas.CrearYAbrir(ctx.carpeta, ctx.carpetaPropia, esquema, ctx.reloj);
}

tablas::Tabla AbrirCreada(Contexto& ctx, const tablas::Esquema& esquema) {
    return ctx.tablas.Abrir(ctx.carpeta, esquema, ctx.reloj);
}


int Ancho(const tablas::Esquema& esquema, std::string_view campo) {
    for (const auto& c : esquema.campos)
        if (c.nombre == campo) return c.ancho;
    // Callers read widths before their loops, so a schema missing the field stops the step before
    // any row is written.
    throw tablas::ErrorTabla("La tabla " + esquema.nombre + " no tiene el campo " + std::string(campo));
}

// Example: "ABC  DEF" with width 5 is cut to "ABC  " and gives "ABC".
std::string Almacenado(std::string_view valor, int ancho) { return std::string(AlmacenadoVista(valor, ancho)); }

bool OmitidoAviso(Contexto& ctx, const exchange::Registro& registro, const char* bloque, std::int64_t numero) {
    // Past the listing limit only counted. This returns true either way, so Omitido skips every
    // record with fewer than two values.
    if (ctx.informe.Completo(core::TipoAviso::RegistroOmitido)) {
        ctx.informe.Sumar(core::TipoAviso::RegistroOmitido);
        return true;
    }
    // `n` is 0 or 1 when reached through Omitido. The first value is shown only when there is one.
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
    // Example: "Departamento" in a width of 10 is reported as stored 'Departamen' (10 caracteres).
    ctx.informe.Avisar(core::TipoAviso::TextoCortado, bloque, registro, campo, std::string(valor),
                       "se guarda '" + Almacenado(valor, ancho) + "' (" + std::to_string(ancho) + " caracteres)");
}

void AvisarCodigoCambiado(Contexto& ctx, const char* bloque, std::int64_t registro, const char* campo,
                          std::string_view base, std::string_view codigo) {
    // Past the listing limit only counted: no texts built for each of a million codes.
    if (ctx.informe.Completo(core::TipoAviso::CodigoCambiado)) return ctx.informe.Sumar(core::TipoAviso::CodigoCambiado);
    // The value reported is the base, and the message names the code actually used.
    ctx.informe.Avisar(core::TipoAviso::CodigoCambiado, bloque, registro, campo, std::string(base),
                       "ya estaba dado: se usa '" + std::string(codigo) + "'");
}

}  // namespace detalle
}  // namespace to_tables
