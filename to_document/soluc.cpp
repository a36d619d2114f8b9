#include "to_document/soluc.h"

#include <charconv>
#include <cstring>
#include <new>

#include "core/claves.h"
#include "core/entero.h"
#include "core/tabla_claves.h"
#include "core/errores.h"
#include "core/sistema.h"

namespace to_document {

using tablas::Tabla;

std::uint32_t Partes::NuevoTramo(std::string_view diho, std::string_view marco) {
    tramos_.push_back({std::string(diho), std::string(marco)});
    return static_cast<std::uint32_t>(tramos_.size() - 1);
}

std::uint32_t Partes::NuevaAsignacion(std::string_view asig, std::string_view grupo) {
    // A field's text is shorter than 256 bytes.
    Asignacion a;
    a.textos = textos_.size();
    a.largoAsig = static_cast<std::uint16_t>(asig.size());
    a.largoGrupo = static_cast<std::uint16_t>(grupo.size());
    textos_.append(asig);
    textos_.append(grupo);
    asignaciones_.push_back(a);
    return static_cast<std::uint32_t>(asignaciones_.size() - 1);
}

std::uint32_t Partes::NuevaAula(std::string_view aula) {
    aulas_.emplace_back(aula);
    return static_cast<std::uint32_t>(aulas_.size() - 1);
}

std::uint32_t Partes::NuevaTarea(std::string_view tarea) {
    tareas_.emplace_back(tarea);
    return static_cast<std::uint32_t>(tareas_.size() - 1);
}

namespace {

// A whole number with blanks around (none: 0), as a numeric or character
// field reads; false for any other text (the table reads it).
bool EnteroCorto(std::string_view v, int& valor) {
    v = SinBlancosDer(v);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    if (v.empty()) {
        valor = 0;
        return true;
    }
    return core::LeerEntero(v, valor);
}

}  // namespace

// The lessons of SOLUC's rows, read from their bytes. Each distinct raw key
// of a part is read as text once; the texts are numbered once in Partes.
class LectorSoluc {
public:
    LectorSoluc(Tabla& soluc, Partes& partes)
        : soluc_(soluc),
          partes_(partes),
          cDia_(soluc.PosicionCampo("DIA")),
          cHora_(soluc.PosicionCampo("HORA")),
          cMarco_(soluc.PosicionCampo("MARCO")),
          cAsig_(soluc.PosicionCampo("ASIG")),
          cGrupo_(soluc.PosicionCampo("CODGRUPO")),
          cTarea_(soluc.PosicionCampo("TAREA")),
          cAula_(soluc.PosicionCampo("AULA")),
          lugares_(Lugares(soluc)),
          largo_(lugares_.empty() ? 1 : lugares_.back().desde + lugares_.back().ancho),
          tramos_({Lugar(cDia_), Lugar(cHora_), Lugar(cMarco_)}, largo_),
          asignaciones_({Lugar(cAsig_), Lugar(cGrupo_)}, largo_),
          aulas_({Lugar(cAula_)}, largo_),
          tareas_({Lugar(cTarea_), Lugar(cAsig_)}, largo_) {
        diaNumerico_ = Tipo(cDia_) != 'C';
    }

    const std::vector<LlaveCruda::Lugar>& Lugares() const { return lugares_; }
    std::size_t Largo() const { return largo_; }

    // The lesson of row `fila` whose bytes are `r`. A value the row's bytes
    // do not give as a whole number is read by the table, on the row made
    // current: Movida() then tells the caller its pointers into the table
    // may have moved.
    FilaLeccion Leer(const char* r, std::uint32_t fila) {
        const auto bytes = [&](int campo) {
            const LlaveCruda::Lugar& l = lugares_[static_cast<std::size_t>(campo)];
            return std::string_view(r + l.desde, l.ancho);
        };
        const auto texto = [&](int campo, std::string& copia) -> std::string_view {
            if (Tipo(campo) == 'C') return SinBlancosDer(bytes(campo));
            copia = soluc_.TextoDeCampo(campo, bytes(campo));
            return copia;
        };
        const auto entero = [&](int campo) {
            int v = 0;
            const char t = Tipo(campo);
            if ((t == 'C' || t == 'N' || t == 'F') && EnteroCorto(bytes(campo), v)) return v;
            soluc_.IrAFila(fila);
            movida_ = true;
            r = soluc_.Registro().data();
            return soluc_.LeerEntero(campo);
        };
        bool nueva = false;
        FilaLeccion l{fila, kNada, 0, 0, 0};
        std::uint32_t n = tramos_.Numero(r, nueva);
        if (nueva) {
            // As the row's text reads: DIA first, HORA only when placed.
            std::uint32_t tramo = kNada;
            if (const int dia = entero(cDia_); dia != 0) {
                const int hora = entero(cHora_);
                const std::string_view marco = texto(cMarco_, copias_[2]).substr(0, 1);
                if (diaNumerico_) {
                    tramo = Tramo(dia, hora, marco);
                } else {
                    char cifras[16];
                    diho_.assign(texto(cDia_, copias_[3]));
                    diho_.append(cifras, std::to_chars(cifras, cifras + sizeof cifras, hora).ptr);
                    tramo = Tramo(diho_, marco);
                }
            }
            deTramo_.push_back(tramo);
        }
        l.tramo = deTramo_[n];
        n = asignaciones_.Numero(r, nueva);
        if (nueva) deAsignacion_.push_back(partes_.NuevaAsignacion(texto(cAsig_, copias_[0]), texto(cGrupo_, copias_[1])));
        l.asignacion = deAsignacion_[n];
        if (l.tramo == kNada) return l;
        n = aulas_.Numero(r, nueva);
        if (nueva) deAula_.push_back(Aula(texto(cAula_, copias_[3])));
        l.aula = deAula_[n];
        n = tareas_.Numero(r, nueva);
        if (nueva) deTarea_.push_back(Tarea(texto(cTarea_, copias_[4]), texto(cAsig_, copias_[0])));
        l.tarea = deTarea_[n];
        return l;
    }
    bool Movida() const { return movida_; }
    void Asentada() { movida_ = false; }

private:
    static std::vector<LlaveCruda::Lugar> Lugares(const Tabla& soluc) {
        std::vector<LlaveCruda::Lugar> v;
        std::size_t desde = 1;   // after the deletion flag
        for (const tablas::Campo& c : soluc.Campos()) {
            v.push_back({desde, static_cast<std::size_t>(c.ancho)});
            desde += static_cast<std::size_t>(c.ancho);
        }
        return v;
    }
    LlaveCruda::Lugar Lugar(int campo) const { return lugares_[static_cast<std::size_t>(campo)]; }
    char Tipo(int campo) const { return soluc_.Campos()[static_cast<std::size_t>(campo)].tipo; }

    // A part numbered by its text: new texts become new parts.
    template <class Nueva>
    static std::uint32_t Numero(core::TablaClaves& claves, std::vector<std::uint32_t>& partes,
                                std::string_view clave, Nueva&& nueva) {
        bool nuevo = false;
        const std::size_t i = claves.Insertar(clave, &nuevo);
        if (nuevo) partes.push_back(nueva());
        return partes[i];
    }
    std::uint32_t Tramo(std::string_view diho, std::string_view marco) {
        return Numero(cTramos_, pTramos_, core::ClaveDoble(clave_, diho, marco),
                      [&] { return partes_.NuevoTramo(diho, marco); });
    }
    // A slot of a numeric DIA, by its numbers (the text of DIA+HORA is made
    // once for each).
    std::uint32_t Tramo(int dia, int hora, std::string_view marco) {
        char clave[2 * sizeof(int) + 1];
        std::memcpy(clave, &dia, sizeof dia);
        std::memcpy(clave + sizeof dia, &hora, sizeof hora);
        std::size_t largo = 2 * sizeof(int);
        if (!marco.empty()) clave[largo++] = marco[0];
        return Numero(cTramos_, pTramos_, std::string_view(clave, largo),
                      [&] { return partes_.NuevoTramo(std::to_string(dia) + std::to_string(hora), marco); });
    }
    std::uint32_t Aula(std::string_view aula) {
        return Numero(cAulas_, pAulas_, aula, [&] { return partes_.NuevaAula(aula); });
    }
    // A task as read, or the subject's when it is blank.
    std::uint32_t Tarea(std::string_view tarea, std::string_view asig) {
        const bool blanca = tarea.find_first_not_of(' ') == std::string_view::npos;
        return Numero(blanca ? cTareasDeAsignatura_ : cTareas_, blanca ? pTareasDeAsignatura_ : pTareas_,
                      blanca ? asig : tarea, [&] { return partes_.NuevaTarea(tarea); });
    }

    Tabla& soluc_;
    Partes& partes_;
    const int cDia_, cHora_, cMarco_, cAsig_, cGrupo_, cTarea_, cAula_;
    const std::vector<LlaveCruda::Lugar> lugares_;   // each field's place in the row's bytes
    const std::size_t largo_;                        // the fields' bytes and the deletion flag
    bool diaNumerico_ = false;   // a numeric DIA reads as its number; a character one as it is stored
    // The raw keys and the parts their numbers stand for (tramo kNada: DIA 0).
    LlaveCruda tramos_, asignaciones_, aulas_, tareas_;
    std::vector<std::uint32_t> deTramo_, deAsignacion_, deAula_, deTarea_;
    // The texts' numbers and their parts; a slot's key is its text
    // (DIA+HORA, MARCO) or, when DIA is numeric, its numbers.
    core::TablaClaves cTramos_, cAulas_, cTareas_, cTareasDeAsignatura_;
    std::vector<std::uint32_t> pTramos_, pAulas_, pTareas_, pTareasDeAsignatura_;
    bool movida_ = false;
    std::string clave_, diho_, copias_[5];   // scratch
};

LeccionesSoluc::LeccionesSoluc(Tabla& soluc, Tabla& proft) {
    LectorSoluc lector(soluc, partes_);
    const int prof = soluc.PosicionCampo("PROF");
    const int pAbrev = proft.PosicionCampo("ABREV");
    // The teachers by the key the table's filter on PROF would compare.
    core::TablaClaves profesores;
    for (proft.Primero(); !proft.FinDeTabla(); proft.Siguiente())
        deFilaProft_.push_back(
            static_cast<std::uint32_t>(profesores.Insertar(soluc.ClaveDeValor(prof, proft.VerTexto(pAbrev)))));
    // Room for every stored row at once (the header's count, which the
    // file's size has proved): no copying as they grow. Each teacher's
    // lessons are linked in the order they are read.
    filas_.reserve(soluc.FilasGuardadas());
    primera_.assign(profesores.Tamano(), kNada);
    std::vector<std::uint32_t> ultima(profesores.Tamano(), kNada);
    // PROF by its raw bytes: each distinct one looked up once.
    const LlaveCruda::Lugar lugarProf = lector.Lugares()[static_cast<std::size_t>(prof)];
    LlaveCruda crudos({lugarProf}, lector.Largo());
    std::vector<std::uint32_t> profesorDe;
    const auto profesor = [&](const char* r) __attribute__((always_inline)) {
        bool nuevo = false;
        const std::uint32_t n = crudos.Numero(r, nuevo);
        if (nuevo) {
            const std::size_t p =
                profesores.Buscar(soluc.ClaveDeCampo(prof, std::string_view(r + lugarProf.desde, lugarProf.ancho)));
            profesorDe.push_back(p == core::TablaClaves::kNinguna ? kNada : static_cast<std::uint32_t>(p));
        }
        return profesorDe[n];
    };
    // The rows' bytes as the table reads them, a window at a time.
    Tabla::Filas b;
    for (std::size_t fila = 1;; ++fila) {
        if (fila >= b.primera + b.cuantas) {
            b = soluc.LeerFilas(fila);
            if (b.cuantas == 0) break;
        }
        const char* r = b.bytes + (fila - b.primera) * b.largo;
        if (r[0] == '*') continue;
        ++vivas_;
        const std::uint32_t p = profesor(r);
        if (p == kNada) continue;
        const FilaLeccion l = lector.Leer(r, static_cast<std::uint32_t>(fila));
        if (lector.Movida()) {
            lector.Asentada();
            b = {};
        }
        const auto i = static_cast<std::uint32_t>(filas_.size());
        if (i == kNada) throw std::bad_alloc();
        filas_.push_back(l);
        if (ultima[p] == kNada)
            primera_[p] = i;
        else
            filas_[ultima[p]].siguiente = i;
        ultima[p] = i;
    }
}

}  // namespace to_document
