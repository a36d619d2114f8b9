#pragma once
// Where a document comes from, as far as a conversion cares: the timetable
// program's own result (written by the tables-to-document run, to be sent to
// the school-administration service) is told apart from a document the
// service exported, which is the only kind either run takes as its input.
//
// A result document is one whose data block holds the timetables
// (HORARIOS_REGULARES); an export never carries them. The test needs only the
// block names a load met (Documento::TieneBloque), so a load that keeps no
// block at all can still make it.
#include <filesystem>
#include <string>

namespace exchange {

class Documento;

// The block the result document carries the timetables in.
inline constexpr const char* kBloqueHorarios = "HORARIOS_REGULARES";

// Whether `doc`, as loaded, is a result document.
bool EsDocumentoResultado(const Documento& doc);

// What a run says when it is given a result document where an export is
// expected (Spanish, Windows-1252): it names the file, says it is the one to
// send, not one received, and what to choose instead. The caller adds what
// was left unchanged.
std::string TextoDocumentoResultado(const std::filesystem::path& documento);

}  // namespace exchange
