#pragma once
// Windows-1252, the system's 8-bit code page, the Unicode forms that meet it
// at the edges (UTF-8, UTF-16), and the one table of encoding names that both
// the document reader and the document writer use.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// The Unicode code point of a Windows-1252 byte. The five bytes that
// Windows-1252 leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) map to U+0081...
// as the platform's conversion does.
char32_t AnsiACodigo(unsigned char c);

// True for the five bytes that Windows-1252 leaves undefined.
bool AnsiIndefinido(unsigned char c);

// The Windows-1252 byte of a code point, or -1 when it has none.
int CodigoAAnsi(char32_t cp);

// Decodes the UTF-8 character at s[i] and advances i past it. Strict:
// overlong forms, surrogates, code points above U+10FFFF, stray continuation
// bytes and truncated sequences are errors; then it returns false and i is
// advanced past the maximal invalid part (at least one byte).
bool LeerUtf8(std::string_view s, std::size_t& i, char32_t& cp);

// Writes the UTF-8 form of a Unicode scalar value to `out` (room for 4
// bytes) and returns its length.
int EscribirUtf8(char32_t cp, char* out);

// Writes the UTF-16 form of a Unicode scalar value to `out` (room for 4
// bytes) and returns its length (2 or 4).
int EscribirUtf16(char32_t cp, bool bigEndian, char* out);

// UTF-8 to Windows-1252, appended to `out`. A character without a
// Windows-1252 form, and each invalid part of malformed input, becomes '?';
// returns how many were replaced.
std::size_t AgregarUtf8AAnsi(std::string_view utf8, std::string& out);

// The same into `destino`, which has room for utf8.size() bytes (the
// result is never longer); returns the bytes written and adds the
// replacements to `sustituidos`.
std::size_t Utf8AAnsiEn(std::string_view utf8, char* destino, std::size_t& sustituidos);

// UTF-8 to Windows-1252 ('?' as AgregarUtf8AAnsi says): for messages and names.
std::string Utf8AAnsi(std::string_view utf8);

// Windows-1252 to UTF-8.
std::string AnsiAUtf8(std::string_view ansi);

// The encodings a document may be read or written in. `Utf16` is a name
// that leaves the byte order to the byte-order mark.
enum class Codificacion { Utf8, Utf16, Utf16LE, Utf16BE, Latin1, Windows1252, Ascii };

// The encoding a name in an XML declaration stands for (any case; the usual
// aliases), or none when the system does not handle it.
std::optional<Codificacion> CodificacionPorNombre(std::string_view nombre);

// The encoding's name as the XML parser knows it ("UTF-8", "ISO-8859-1",
// "windows-1252", ...).
const char* NombreCanonico(Codificacion c);

// The names to list in a message about an encoding the system does not handle.
inline constexpr const char* kCodificacionesAdmitidas = "UTF-8, UTF-16, ISO-8859-1, Windows-1252 y US-ASCII";

}  // namespace core
