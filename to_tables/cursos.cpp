// Courses and groups (CURSOST, GRUPOST) and teaching assignments (ASIGT).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ansi.h"
#include "core/mayusculas.h"
#include "exchange/texto.h"
#include "tables/esquemas.h"
#include "to_tables/codigos.h"
#include "to_tables/pasos.h"
#include "to_tables/referencia.h"

namespace to_tables {

using namespace exchange;
using detalle::Almacenado;
using detalle::AlmacenadoVista;
using detalle::Ancho;

// Writes CURSOST from CURSOS_DEL_CENTRO, then GRUPOST from UNIDADES. The second pass needs the
// first: each group takes its NIVEL, CURSO and study from the course row whose stored CLAVE equals
// the group's course key. Both tables are created before either is opened.
void TransformarCursosUnidades(Contexto& ctx) {
    const auto& esqCursos = tablas::esquemas::CURSOST();
    detalle::Crear(ctx, esqCursos);
    detalle::Crear(ctx, tablas::esquemas::GRUPOST());
    // Codes given to GRUPOST.ABREV collect here, compared with IgnorarCase. CodigosUnicos makes
    // each new code differ from those already added.
    ConjuntoCodigos codigos(Comparacion::IgnorarCase);
    CodigosUnicos unicos(codigos);

    // Course pass. CURSOST by CLAVE: the first row's NIVEL, CURSO and ESTUD,
    // as the table stores them.
    struct Curso { std::string nivel, curso, estudio; };
    core::MapaClaves<Curso> cursos;
    const int anchoClave = Ancho(esqCursos, "CLAVE"), anchoNivel = Ancho(esqCursos, "NIVEL"),
              anchoCurso = Ancho(esqCursos, "CURSO"), anchoEstud = Ancho(esqCursos, "ESTUD");
    {
        tablas::Tabla tc = detalle::AbrirCreada(ctx, esqCursos);
        const int cClave = tc.PosicionCampo("CLAVE"), cNivel = tc.PosicionCampo("NIVEL"), cCurso = tc.PosicionCampo("CURSO"),
                  cEstud = tc.PosicionCampo("ESTUD");
        // Reference rows keyed by course number give the level abbreviation and the study that a
        // course clave maps to.
        const auto niveles = LeerReferencia(ctx.tablaReferencia);
        std::int64_t registro = 0;
        for (const auto& r : LeerBloque(ctx.documento, "CURSOS_DEL_CENTRO")) {
            ++registro;
            if (detalle::Omitido(ctx, r, "CURSOS_DEL_CENTRO", registro)) continue;
            const std::string clave = LeerDato(r, 0);
            const int numero = core::ConvertirEntero(clave);
            std::string nivel, estudio;
            if (auto it = niveles.find(numero); it != niveles.end()) {
                nivel = it->second.abreviatura;
                estudio = it->second.estudio;
            }
            // Reached when the reference lacks the number or gives an empty abbreviation. A
            // missing number also leaves the study empty.
            if (nivel.empty()) {
                nivel = "Niv";
                ctx.informe.Avisar(core::TipoAviso::CursoSinNivel, "CURSOS_DEL_CENTRO", registro, "CURSOST.NIVEL",
                                   clave, "nivel \"Niv\", sin estudio");
            }
            detalle::AvisarCorte(ctx, "CURSOS_DEL_CENTRO", registro, "CURSOST.CLAVE", clave, anchoClave);
            // CURSO keeps only the first character of the record's second value, e.g. "B2" gives
            // "B".
            const std::string letra = Izquierda(LeerDato(r, 1), 1);

            tc.Agregar();  // ABREV and TURNO unset
            tc.EscribirTexto(cClave, clave);
            tc.EscribirTexto(cNivel, nivel);
            tc.EscribirTexto(cCurso, letra);
            tc.EscribirTexto(cEstud, estudio);
            tc.Grabar();
            // Keys and values are what the fixed-width fields hold, so the group pass writes into
            // GRUPOST the same NIVEL, CURSO and ESTUD text that CURSOST holds.
            cursos.Emplazar(AlmacenadoVista(clave, anchoClave),
                            Curso{Almacenado(nivel, anchoNivel), Almacenado(letra, anchoCurso),
                                  Almacenado(estudio, anchoEstud)});
        }
        tc.Cerrar();
    }

    // Group pass.
    tablas::Tabla tg = detalle::AbrirCreada(ctx, tablas::esquemas::GRUPOST());
    const int gAbrev = tg.PosicionCampo("ABREV"), gNivel = tg.PosicionCampo("NIVEL"), gCurso = tg.PosicionCampo("CURSO"),
              gGrupo = tg.PosicionCampo("GRUPO"), gMarco = tg.PosicionCampo("MARCO"), gClave = tg.PosicionCampo("CLAVE"),
              gClaveCurso = tg.PosicionCampo("CLAVECURSO"), gDescrip = tg.PosicionCampo("DESCRIP");
    const auto& esqGrupos = tablas::esquemas::GRUPOST();
    const int anchoGClave = Ancho(esqGrupos, "CLAVE"), anchoGCurso = Ancho(esqGrupos, "CLAVECURSO"),
              anchoDescrip = Ancho(esqGrupos, "DESCRIP");
    std::int64_t registro = 0;
    std::string codigo, descripcion;  // scratch
    const auto& unidades = LeerBloque(ctx.documento, "UNIDADES");
    codigos.Reservar(unidades.size());  // one code per record
    // Up to ten characters of the name other than spaces; ten of them end
    // with the name's last character.
    auto codigoDeNombre = [](std::string_view nombre, std::string& codigo) {
        codigo.clear();
        for (char ch : nombre) {
            if (codigo.size() == 10) break;
            if (ch != ' ') codigo.push_back(ch);
        }
        if (codigo.size() == 10) codigo[9] = nombre.back();
    };
    std::string adelanto;
    for (std::size_t i = 0; i < unidades.size(); ++i) {
        const Registro& r = unidades[i];
        ++registro;
        // Once the code set is large, the code of the record kAdelanto places ahead is derived and
        // announced early. This runs before the skip check, so it happens for every index, and the
        // current record's own code is still computed below.
        if (codigos.Grande() && i + kAdelanto < unidades.size()) {
            codigoDeNombre(DatoRecortado(unidades[i + kAdelanto], 1), adelanto);
            unicos.AnticiparAcortado(adelanto);
        }
        if (detalle::Omitido(ctx, r, "UNIDADES", registro)) continue;
        const std::string_view clave = DatoRecortado(r, 0);
        const std::string_view nombre = DatoRecortado(r, 1);
        const std::string_view claveCurso = DatoRecortado(r, 2);
        // Shared empty course for groups whose course key matches no CURSOST row: their NIVEL,
        // CURSO and study stay empty.
        static const Curso kSinCurso;
        const Curso* hallado = cursos.Buscar(claveCurso);
        const Curso& curso = hallado ? *hallado : kSinCurso;
        // Last character of the name, or empty for an empty name, since substr(0) of an empty view
        // is empty.
        const std::string_view letra = nombre.substr(nombre.empty() ? 0 : nombre.size() - 1);  // Derecha(nombre, 1)

        codigoDeNombre(nombre, codigo);
        // The derived code is made unique among those already added, then added itself so later
        // groups avoid it too. AvisarCodigo receives both forms.
        const std::string unico = unicos.UnicoAcortado(codigo);
        codigos.Agregar(unico);
        detalle::AvisarCodigo(ctx, "UNIDADES", registro, "GRUPOST.ABREV", codigo, unico);

        // With a study the text is "(name) study", e.g. "(1A) Bachillerato". Without one it is
        // blank, level, blank, course letter, blank, group letter, e.g. " ESO 1 A". A group with
        // no matching course gets three blanks and its letter.
        descripcion.clear();
        if (!curso.estudio.empty()) {
            descripcion += '(';
            descripcion += nombre;
            descripcion += ") ";
            descripcion += curso.estudio;
        } else {
            descripcion += ' ';
            descripcion += curso.nivel;
            descripcion += ' ';
            descripcion += curso.curso;
            descripcion += ' ';
            descripcion += letra;
        }
        detalle::AvisarCorte(ctx, "UNIDADES", registro, "GRUPOST.CLAVE", clave, anchoGClave);
        detalle::AvisarCorte(ctx, "UNIDADES", registro, "GRUPOST.CLAVECURSO", claveCurso, anchoGCurso);
        detalle::AvisarCorte(ctx, "UNIDADES", registro, "GRUPOST.DESCRIP", descripcion, anchoDescrip);
        tg.Agregar();  // TURNO stays empty
        tg.EscribirTexto(gAbrev, unico);
        tg.EscribirTexto(gNivel, curso.nivel);
        tg.EscribirTexto(gCurso, curso.curso);
        tg.EscribirTexto(gGrupo, letra);
        tg.EscribirTexto(gMarco, "0");
        tg.EscribirTexto(gClave, clave);
        tg.EscribirTexto(gClaveCurso, claveCurso);
        tg.EscribirTexto(gDescrip, descripcion);
        tg.Grabar();
    }
    tg.Cerrar();
}

// Builds ASIGT from MATERIAS. A record gives rows only when its course has GRUPOST rows and its
// name resolves to a non-empty ASIGNOMT code; it then gives one row per group of that course, in
// the groups' stored order. GRUPOST and ASIGNOMT are read here, so they must already be written.
void TransformarAsignaciones(Contexto& ctx) {
    tablas::Tabla asigt = detalle::CrearYAbrir(ctx, tablas::esquemas::ASIGT());
    const int aCasig = asigt.PosicionCampo("CASIG"), aCgrup = asigt.PosicionCampo("CGRUP"), aNivel = asigt.PosicionCampo("NIVEL"),
              aCurso = asigt.PosicionCampo("CURSO"), aGrupo = asigt.PosicionCampo("GRUPO"), aHoras = asigt.PosicionCampo("HORAS"),
              aSesiones = asigt.PosicionCampo("SESIONES"), aClave = asigt.PosicionCampo("CLAVE"),
              aClaveCurso = asigt.PosicionCampo("CLAVECURSO"), aTarea = asigt.PosicionCampo("CTAREA");

    // GRUPOST by CLAVECURSO: every row, in stored order.
    struct Grupo { std::string abrev, nivel, curso, grupo; };
    core::MapaClaves<std::vector<Grupo>> gruposPorCurso;
    {
        tablas::Tabla t = detalle::AbrirCreada(ctx, tablas::esquemas::GRUPOST());
        const int cClave = t.IndiceCampo("CLAVECURSO"), cAbrev = t.IndiceCampo("ABREV"),
                  cNivel = t.IndiceCampo("NIVEL"), cCurso = t.IndiceCampo("CURSO"),
                  cGrupo = t.IndiceCampo("GRUPO");
        for (t.Primero(); !t.FinDeTabla(); t.Siguiente())
            gruposPorCurso.Emplazar(t.LeerTexto(cClave))
                .push_back(Grupo{t.LeerTexto(cAbrev), t.LeerTexto(cNivel), t.LeerTexto(cCurso), t.LeerTexto(cGrupo)});
        t.Cerrar();
    }
    // Without groups no subject gives a row.
    if (gruposPorCurso.Tamano() == 0) {
        // ASIGT stays created and empty.
        asigt.Cerrar();
        return;
    }
    // ASIGNOMT by its name in capitals A-Z and trimmed: the first row's COD.
    core::MapaClaves<std::string> codigoPorNombre;
    {
        tablas::Tabla t = detalle::AbrirCreada(ctx, tablas::esquemas::ASIGNOMT());
        const int cNombre = t.IndiceCampo("NOMBRE"), cCod = t.IndiceCampo("COD");
        std::string clave;
        for (t.Primero(); !t.FinDeTabla(); t.Siguiente()) {
            clave = t.LeerTexto(cNombre);
            // Capitals A-Z then trimming form the key; the record loop builds its lookup keys the
            // same way, so both sides compare alike.
            for (char& ch : clave) ch = core::MayusculaAZ(ch);
            codigoPorNombre.Emplazar(QuitarEspaciosVista(clave), t.LeerTexto(cCod));
        }
        t.Cerrar();
    }

    // Every assignment carries the fixed weekly load of 240 minutes: whole
    // hours rounded up, one one-hour lesson per hour.
    const int carga = 240;
    // Rounds up to whole hours: (240 + 59) / 60 = 4, so SESIONES is "1111".
    const int horas = (carga + 59) / 60;
    const std::string sesiones(static_cast<std::size_t>(horas), '1');

    // The code found for each name as the document writes it.
    core::MapaClaves<const std::string*> codigoDeNombre;
    std::string clave;  // scratch
    const auto& esqAsig = tablas::esquemas::ASIGT();
    const int anchoClave = Ancho(esqAsig, "CLAVE"), anchoCurso = Ancho(esqAsig, "CLAVECURSO");
    std::int64_t registro = 0;
    std::size_t filas = 0;                             // rows written
    const std::vector<Grupo>* anteriores = nullptr;    // the groups of the last subject that gave rows
    std::optional<std::string_view> cursoVisto;        // the last course key looked up...
    const std::vector<Grupo>* gruposVistos = nullptr;  // ...and its groups
    for (const auto& r : LeerBloque(ctx.documento, "MATERIAS")) {
        ++registro;
        if (detalle::MenosDeDosDatos(r)) continue;   // noted by the subjects step
        // A course without groups gives no rows: its subjects' names need no lookup.
        // A course's subjects come one after the other: its groups are looked up once for them.
        const std::string_view claveCurso = DatoRecortado(r, 0);
        // cursoVisto starts empty, so the first record always looks its course up. An absent
        // course caches null, and its later records skip at once.
        if (!cursoVisto || claveCurso != *cursoVisto) {
            cursoVisto = claveCurso;
            gruposVistos = gruposPorCurso.Buscar(claveCurso);
        }
        const std::vector<Grupo>* grupos = gruposVistos;
        if (!grupos) continue;
        const std::string_view nombre = DatoRecortado(r, 2);
        const std::string** conocido = codigoDeNombre.Buscar(nombre);
        if (!conocido) {
            // Only the first 80 characters of a new name form the key, upper-cased A-Z and trimmed
            // as in codigoPorNombre. The result, found or null, is cached under the full name.
            clave.assign(nombre.substr(0, 80));
            for (char& ch : clave) ch = core::MayusculaAZ(ch);
            conocido = &codigoDeNombre.Emplazar(nombre, codigoPorNombre.Buscar(QuitarEspaciosVista(clave)));
        }
        const std::string* cod = *conocido;
        // Names with no code, or with an empty stored COD, give no rows and leave anteriores as it
        // was.
        if (!cod || cod->empty()) continue;
        const std::string_view claveMateria = DatoRecortado(r, 1);
        detalle::AvisarCorte(ctx, "MATERIAS", registro, "ASIGT.CLAVE", claveMateria, anchoClave);
        detalle::AvisarCorte(ctx, "MATERIAS", registro, "ASIGT.CLAVECURSO", claveCurso, anchoCurso);
        // Rows repeat most of an earlier row: each starts as a copy of it
        // and gets only the values that differ.
        const bool mismoCurso = grupos == anteriores;
        anteriores = grupos;
        bool primera = true;
        for (const Grupo& g : *grupos) {
            if (mismoCurso) {
                // This group's row of the course's previous subject, as
                // many rows back as the course has groups.
                asigt.AgregarCopia(grupos->size());
                asigt.EscribirTexto(aCasig, *cod);
                asigt.EscribirTexto(aClave, claveMateria);
            } else {
                // The run's first row is filled from scratch. HORAS, SESIONES and CTAREA set here
                // pass on to every later row through the copies.
                if (filas == 0) {
                    asigt.Agregar();  // CPROF, CAULA, TURNO and NCONEX stay empty
                    asigt.EscribirReal(aHoras, horas);
                    asigt.EscribirTexto(aSesiones, sesiones);
                    asigt.EscribirTexto(aTarea, "1");
                } else {
                    asigt.AgregarCopia();
                }
                // Only a subject's first group sets the subject fields; later groups start from a
                // copy that already holds them.
                if (primera) {
                    asigt.EscribirTexto(aCasig, *cod);
                    asigt.EscribirTexto(aClave, claveMateria);
                    asigt.EscribirTexto(aClaveCurso, claveCurso);
                }
                asigt.EscribirTexto(aCgrup, g.abrev);
                asigt.EscribirTexto(aNivel, g.nivel);
                asigt.EscribirTexto(aCurso, g.curso);
                asigt.EscribirTexto(aGrupo, g.grupo);
            }
            asigt.Grabar();
            primera = false;
            ++filas;
        }
    }
    asigt.Cerrar();
}

}  // namespace to_tables
