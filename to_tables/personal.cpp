// Teachers (PROFT) and rooms (AULAT).
#include <string>

#include "exchange/texto.h"
#include "tables/esquemas.h"
#include "to_tables/codigos.h"
#include "to_tables/pasos.h"

namespace to_tables {

using namespace exchange;

void TransformarEmpleados(Contexto& ctx) {
    tablas::Tabla prof = detalle::CrearYAbrir(ctx, tablas::esquemas::PROFT());
    // Field positions are looked up once, outside the record loop.
    const int cAbrev = prof.PosicionCampo("ABREV"), cNombre = prof.PosicionCampo("NOMBRE"), cEmpleado = prof.PosicionCampo("X_EMPLEADO"),
              cTomaPos = prof.PosicionCampo("F_TOMAPOS");
    // Teacher codes given in this step; 'abg' is taken when 'ABG' is.
    ConjuntoCodigos codigos(Comparacion::IgnorarCase);
    CodigosUnicos unicos(codigos);
    std::string nombre, base, codigo;
    const auto& esq = tablas::esquemas::PROFT();
    const int anchoNombre = detalle::Ancho(esq, "NOMBRE"), anchoEmpleado = detalle::Ancho(esq, "X_EMPLEADO"),
              anchoTomaPos = detalle::Ancho(esq, "F_TOMAPOS");
    std::int64_t numero = 0;
    const auto& registros = LeerBloque(ctx.documento, "EMPLEADOS");
    codigos.Reservar(registros.size());  // one code per record
    // The initials of a record as the document gives them.
    auto iniciales = [](const Registro& r, std::string& codigo) {
        codigo.clear();
        // Example: parts "Ana", "", "Ruiz" give "AR".
        for (int pos = 3; pos <= 5; ++pos)
            if (const std::string_view parte = r.Valor(pos); !parte.empty()) codigo.push_back(parte[0]);
    };
    std::string adelanto;
    for (std::size_t i = 0; i < registros.size(); ++i) {
        const Registro& r = registros[i];
        ++numero;
        // Prefetch for the record kAdelanto ahead, with the same untrimmed initials that record
        // will use, even if it turns out to be skipped.
        if (codigos.Grande() && i + kAdelanto < registros.size()) {
            iniciales(registros[i + kAdelanto], adelanto);
            unicos.AnticiparAcortado(adelanto);
        }
        // `numero` is already counted, so report numbers match the record's position in the block,
        // skipped records included.
        if (detalle::Omitido(ctx, r, "EMPLEADOS", numero)) continue;
        const std::string_view empleado = DatoRecortado(r, 0);
        const std::string_view tomaPos = DatoRecortado(r, 1);
        // The initials come from the name parts as the document gives them (a
        // part that begins with a space contributes that space); the name
        // uses the parts trimmed.
        nombre.clear();
        // Parts A, B, C give "A B, C". Separators stay when parts are empty: "A", "", "" give "A ,
        // ".
        for (int pos = 3; pos <= 5; ++pos) {
            nombre += DatoRecortado(r, pos);
            if (pos == 3) nombre += " ";
            if (pos == 4) nombre += ", ";
        }
        iniciales(r, base);
        // A shortened code that does not repeat one already given, as long as a free one exists.
        codigo = unicos.UnicoAcortado(base);
        codigos.Agregar(codigo);
        detalle::AvisarCodigo(ctx, "EMPLEADOS", numero, "PROFT.ABREV", base, codigo);
        detalle::AvisarCorte(ctx, "EMPLEADOS", numero, "PROFT.NOMBRE", nombre, anchoNombre);
        detalle::AvisarCorte(ctx, "EMPLEADOS", numero, "PROFT.X_EMPLEADO", empleado, anchoEmpleado);
        detalle::AvisarCorte(ctx, "EMPLEADOS", numero, "PROFT.F_TOMAPOS", tomaPos, anchoTomaPos);

        prof.Agregar();  // DEPART stays empty, DNI unset
        prof.EscribirTexto(cAbrev, codigo);
        prof.EscribirTexto(cNombre, nombre);
        prof.EscribirTexto(cEmpleado, empleado);
        prof.EscribirTexto(cTomaPos, tomaPos);
        prof.Grabar();
    }
    // Closing writes the row count that TablasCreadas reports.
    prof.Cerrar();
}

void TransformarDependencias(Contexto& ctx) {
    tablas::Tabla aulas = detalle::CrearYAbrir(ctx, tablas::esquemas::AULAT());
    const int cAbrev = aulas.PosicionCampo("ABREV"), cNombre = aulas.PosicionCampo("NOMBRE"), cDep = aulas.PosicionCampo("DEPCENTRO");
    // Full room codes given in this step, compared ignoring case.
    ConjuntoCodigos codigos(Comparacion::IgnorarCase);
    CodigosUnicos unicos(codigos);
    const auto& esq = tablas::esquemas::AULAT();
    const int anchoNombre = detalle::Ancho(esq, "NOMBRE"), anchoDep = detalle::Ancho(esq, "DEPCENTRO");
    std::int64_t numero = 0;
    const auto& registros = LeerBloque(ctx.documento, "DEPENDENCIAS");
    codigos.Reservar(registros.size());  // one code per record
    for (const auto& r : registros) {
        ++numero;
        if (detalle::Omitido(ctx, r, "DEPENDENCIAS", numero)) continue;
        const std::string_view clave = DatoRecortado(r, 0);
        const std::string_view nombre = DatoRecortado(r, 1);
        // Example: no key and the name "Laboratorio" give "Labora". A name shorter than six is
        // taken whole.
        const std::string_view base = clave.empty() ? nombre.substr(0, 6) : clave;  // Izquierda(nombre, 6)
        // The full code is made unique. This step does not shorten it.
        const std::string codigo = unicos.Unico(base);
        codigos.Agregar(codigo);
        detalle::AvisarCodigo(ctx, "DEPENDENCIAS", numero, "AULAT.ABREV", base, codigo);
        detalle::AvisarCorte(ctx, "DEPENDENCIAS", numero, "AULAT.NOMBRE", nombre, anchoNombre);
        // DEPCENTRO keeps the key as given, empty when the record had none.
        detalle::AvisarCorte(ctx, "DEPENDENCIAS", numero, "AULAT.DEPCENTRO", clave, anchoDep);

        aulas.Agregar();  // EDIFICIO and MAXALUM unset
        // Example: "Labora" is stored as "bora". A code such as "A1" is stored whole.
        aulas.EscribirTexto(cAbrev, std::string_view(codigo).substr(codigo.size() > 4 ? codigo.size() - 4 : 0));  // Derecha(codigo, 4)
        aulas.EscribirTexto(cNombre, nombre);
        aulas.EscribirTexto(cDep, clave);
        aulas.Grabar();
    }
    aulas.Cerrar();
}

}  // namespace to_tables
