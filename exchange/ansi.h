#pragma once
// The Windows-1252 / UTF-8 / UTF-16 codec and the table of encoding names live
// in core/ansi.h (every layer converts at its edges); these names stay so that
// the exchange layer and its users read as before.
#include "core/ansi.h"

namespace exchange {

using core::AgregarUtf8AAnsi;
using core::Utf8AAnsiEn;
using core::AnsiACodigo;
using core::AnsiAUtf8;
using core::AnsiIndefinido;
using core::Codificacion;
using core::CodificacionPorNombre;
using core::CodigoAAnsi;
using core::EscribirUtf16;
using core::EscribirUtf8;
using core::kCodificacionesAdmitidas;
using core::LeerUtf8;
using core::NombreCanonico;
using core::Utf8AAnsi;

}  // namespace exchange
