/*
 * Names the document fields that hold keys and codes, and reports each such value whose ends carry
 * white space other than blanks. AvisarClavesConEspacios walks them through CadaClaveConEspacios
 * and attaches the text from ConsecuenciaEspacios, which quotes the value with that edge white
 * space removed.
 */
#include "to_tables/espacios.h"

#include <string>
#include <vector>

namespace to_tables {

const std::vector<ClaveDocumento>& ClavesDocumento() {
    // Each entry gives a block, a zero-based value position and the target field. Warnings come
    // out in this order.
    static const std::vector<ClaveDocumento> claves = {
        {"MATERIAS", 0, "ASIGT.CLAVECURSO"},
        {"MATERIAS", 1, "ASIGT.CLAVE"},
        {"ACTIVIDADES", 1, "ASIGNOMT.COD"},
        {"EMPLEADOS", 0, "PROFT.X_EMPLEADO"},
        {"DEPENDENCIAS", 0, "AULAT.DEPCENTRO"},
        {"CURSOS_DEL_CENTRO", 0, "CURSOST.CLAVE"},
        {"UNIDADES", 0, "GRUPOST.CLAVE"},
        {"UNIDADES", 2, "GRUPOST.CLAVECURSO"},
        {"JORNADAS_ESCOLARES", 0, "PERIODOS.CJORNADA"},
        {"TRAMOS_HORARIOS", 0, "DIASHORAST.CODDIHO"},
        {"TRAMOS_HORARIOS", 4, "DIASHORAST.MARCOXML"},
    };
    return claves;
}

std::string ConsecuenciaEspacios(std::string_view valor) {
    return "empieza o termina con tabuladores o saltos de l\xEDnea: se guarda con ellos y no coincidir\xE1 con '" +
           std::string(exchange::SinEspaciosEnBordes(valor)) + "'";
}

void AvisarClavesConEspacios(const exchange::Documento& doc, core::Informe& informe) {
    CadaClaveConEspacios(doc, [&](const ClaveDocumento& c, const exchange::Registro& r, std::int64_t numero) {
        // Once Completo reports this kind full, further values are only counted by Sumar, not
        // listed.
        if (informe.Completo(core::TipoAviso::EspacioEnBorde)) return informe.Sumar(core::TipoAviso::EspacioEnBorde);
        const std::string_view valor = exchange::DatoRecortado(r, c.posicion);
        informe.Avisar(core::TipoAviso::EspacioEnBorde, c.bloque, numero, c.campo, std::string(valor),
                       ConsecuenciaEspacios(valor));
    });
}

}  // namespace to_tables
