#pragma once
// Text for the user on standard output or standard error: UTF-8 everywhere.
// On Windows a console gets it through the console's own wide-character
// interface, so that accents show whatever the console's code page; a pipe
// or a file gets the UTF-8 bytes with "\n" line ends, exactly as on Linux.
#include <cstdio>
#include <string_view>

namespace core {

// Writes UTF-8 text to `flujo` (stdout or stderr) and flushes it.
void EscribirSalida(std::FILE* flujo, std::string_view utf8);

}  // namespace core
