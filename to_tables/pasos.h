#pragma once
// The seven steps of the document-to-tables run and what they share. A run
// is an ordered list of named steps over one context.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errores.h"
#include "core/informe.h"
#include "to_tables/conjunto_codigos.h"
#include "core/interaccion.h"
#include "core/reloj.h"
#include "exchange/documento.h"
#include "tables/tabla.h"

namespace to_tables {

// The four subject sets of a run, all exact and case-sensitive. The subjects
// step fills them and the activities step empties them again.
struct ConjuntosMaterias {
    ConjuntoCodigos ListaCodigos{Comparacion::Exacta};
    ConjuntoCodigos ListaCodLargos{Comparacion::Exacta};
    ConjuntoCodigos ListaNombres{Comparacion::Exacta};
    ConjuntoCodigos ListaCodLargoNombre{Comparacion::Exacta};
};

// The tables the steps create, and their rows as last closed (for the
// report, without reading them back). In a folder that is the run's own
// (its staging folder) a table is created without looking for other
// spellings of its name, and one created but not opened yet is kept open
// until a step opens it, instead of being closed and opened again.
class TablasCreadas {
public:
    TablasCreadas() = default;
    TablasCreadas(const TablasCreadas&) = delete;
    TablasCreadas& operator=(const TablasCreadas&) = delete;

    void Crear(const std::filesystem::path& carpeta, bool propia, const tablas::Esquema& esquema,
               const core::Reloj& reloj);
    tablas::Tabla CrearYAbrir(const std::filesystem::path& carpeta, bool propia, const tablas::Esquema& esquema,
                              const core::Reloj& reloj);
    // A table created earlier: the one kept open, or the file opened again.
    tablas::Tabla Abrir(const std::filesystem::path& carpeta, const tablas::Esquema& esquema,
                        const core::Reloj& reloj);
    // Closes the tables created and never opened (their files are complete
    // then). Throws tablas::ErrorTabla as Tabla::Cerrar does.
    void CerrarPendientes();
    // The rows of a table as it was last closed; none when it never was.
    std::optional<std::uint32_t> Filas(const std::string& nombre) const;
    // The tables of the run's own folder leave their files open in
    // `abiertos` as they close, to be sent to disk through them.
    void EntregarAlCerrar(tablas::ArchivosPorAsegurar* abiertos) { porAsegurar_ = abiertos; }

private:
    struct Creada {
        std::string nombre;
        tablas::Tabla abierta;  // kept open since its creation; closed when taken
        std::uint32_t filas = kSinCerrar;
    };
    static constexpr std::uint32_t kSinCerrar = 0xFFFFFFFFu;  // more rows than a table can hold
    Creada* Buscar(const std::string& nombre);
    Creada& Anotar(const std::string& nombre);
    std::vector<std::unique_ptr<Creada>> creadas_;
    tablas::ArchivosPorAsegurar* porAsegurar_ = nullptr;
};

struct Contexto {
    const exchange::Documento& documento;   // the loaded exchange document
    std::filesystem::path archivo;          // its path (the frame choice reads the frames of `documento`)
    std::filesystem::path carpeta;          // where the steps create their tables
    std::filesystem::path tablaReferencia;  // NIVELLARI.DBF
    const core::Reloj& reloj;
    core::Interaccion& ui;                  // questions to the user (the frame choice)
    // Whether `carpeta` is the run's own (created for it and empty at the
    // start), so that a table is created there without looking for others.
    bool carpetaPropia = false;
    TablasCreadas tablas{};                 // what the steps created
    // Called before the user is asked to choose frames: stops the run when
    // it could not finish anyway (a table open in another program).
    std::function<void()> antesDePreguntar{};
    ConjuntosMaterias materias{};           // every run starts with them empty
    core::Informe informe{core::Sentido::ATablas};  // what the steps counted and met
};

void TransformarMaterias(Contexto& ctx);
void TransformarActividades(Contexto& ctx);
void TransformarEmpleados(Contexto& ctx);
void TransformarDependencias(Contexto& ctx);
void TransformarCursosUnidades(Contexto& ctx);
void TransformarAsignaciones(Contexto& ctx);
void TransformarTramos(Contexto& ctx);

struct Paso {
    const char* nombre;        // the step's name, as in the code
    const char* descripcion;   // what it converts, for messages ("los tramos horarios")
    void (*ejecutar)(Contexto&);
};

// The steps in their fixed order: later steps read the tables of earlier ones.
const std::vector<Paso>& PasosConversion();

// How many records ahead a step starts fetching what a lookup of a large
// table will need.
inline constexpr std::size_t kAdelanto = 8;

// Helpers shared by the steps.
namespace detalle {

// Creates the table of `esquema` in the context's folder (replacing one
// there), to be opened later with AbrirCreada.
void Crear(Contexto& ctx, const tablas::Esquema& esquema);
// Creates the table of `esquema` in the context's folder and opens it.
tablas::Tabla CrearYAbrir(Contexto& ctx, const tablas::Esquema& esquema);
// Opens a table the run created earlier in the context's folder.
tablas::Tabla AbrirCreada(Contexto& ctx, const tablas::Esquema& esquema);
// Width of a character field of the schema.
int Ancho(const tablas::Esquema& esquema, std::string_view campo);
// The value a character field of width `ancho` gives back once `valor` is
// stored in it: cut to the width, trailing blanks removed.
std::string Almacenado(std::string_view valor, int ancho);
// The same as a view into `valor`.
inline std::string_view AlmacenadoVista(std::string_view valor, int ancho) {
    if (ancho <= 0) return {};
    valor = valor.substr(0, static_cast<std::size_t>(ancho));
    while (!valor.empty() && valor.back() == ' ') valor.remove_suffix(1);
    return valor;
}
// True when a record has fewer than 2 values (such records are skipped);
// stops looking at the second value.
inline bool MenosDeDosDatos(const exchange::Registro& registro) { return exchange::ContarDatos(registro) < 2; }
// MenosDeDosDatos, noting the skipped record in the run's report.
bool OmitidoAviso(Contexto& ctx, const exchange::Registro& registro, const char* bloque, std::int64_t numero);
inline bool Omitido(Contexto& ctx, const exchange::Registro& registro, const char* bloque, std::int64_t numero) {
    return MenosDeDosDatos(registro) && OmitidoAviso(ctx, registro, bloque, numero);
}
// The run's report: a value stored cut to its field's width (`campo` names
// the table and field, "PROFT.NOMBRE"); nothing when it fits.
void AvisarCorteLargo(Contexto& ctx, const char* bloque, std::int64_t registro, const char* campo,
                      std::string_view valor, int ancho);
inline void AvisarCorte(Contexto& ctx, const char* bloque, std::int64_t registro, const char* campo,
                        std::string_view valor, int ancho) {
    if (valor.size() > static_cast<std::size_t>(ancho)) AvisarCorteLargo(ctx, bloque, registro, campo, valor, ancho);
}
// The run's report: a code that repeated and was made unique (nothing when
// `codigo` is `base`).
void AvisarCodigoCambiado(Contexto& ctx, const char* bloque, std::int64_t registro, const char* campo,
                          std::string_view base, std::string_view codigo);
inline void AvisarCodigo(Contexto& ctx, const char* bloque, std::int64_t registro, const char* campo,
                         std::string_view base, std::string_view codigo) {
    if (codigo != base) AvisarCodigoCambiado(ctx, bloque, registro, campo, base, codigo);
}

}  // namespace detalle

}  // namespace to_tables
