/*
 * Converts between Windows-1252 and Unicode. Windows-1252 to UTF-8 uses kFormas, a 256-entry table
 * built at compile time from kAltos and Utf8De. UTF-8 to Windows-1252 decodes with LeerUtf8 and
 * maps code points back with CodigoAAnsi; each invalid sequence and each code point with no byte
 * becomes '?' and is counted. The five bytes Windows-1252 leaves undefined map to the control
 * characters of the same number in both directions, so every byte survives a round trip. Encoding
 * names are looked up in a fixed list, ignoring the case of a-z.
 */
#include "core/ansi.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/mayusculas.h"

namespace core {

namespace {

// Code points of the bytes 0x80-0x9F; the five undefined bytes map to themselves.
constexpr char16_t kAltos[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The UTF-8 form of every byte, precomputed: length and up to 3 bytes.
struct FormaUtf8 {
    // One to three bytes: every code point a Windows-1252 byte maps to lies below U+10000, so a
    // fourth byte is never needed.
    unsigned char largo;
    char bytes[3];
};

// The one UTF-8 encoder (usable at compile time for the table below).
constexpr int Utf8De(char32_t cp, char* o) {
    if (cp < 0x80) {
        o[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        o[0] = char(0xC0 | (cp >> 6));
        o[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        o[0] = char(0xE0 | (cp >> 12));
        o[1] = char(0x80 | ((cp >> 6) & 0x3F));
        o[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    // From U+10000 on, four bytes are written, so the caller's buffer must hold four.
    o[0] = char(0xF0 | (cp >> 18));
    o[1] = char(0x80 | ((cp >> 12) & 0x3F));
    o[2] = char(0x80 | ((cp >> 6) & 0x3F));
    o[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

constexpr std::array<FormaUtf8, 256> CrearFormas() {
    std::array<FormaUtf8, 256> t{};
    for (int b = 0; b < 256; ++b) {
        // Bytes below 0x80 and from 0xA0 on are their own code point; only 0x80-0x9F go through
        // kAltos. Example: byte 0xE9 gives 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9, so
        // largo is 2.
        const char32_t cp = b < 0x80 ? char32_t(b) : b < 0xA0 ? char32_t(kAltos[b - 0x80]) : char32_t(b);
        // Four bytes of scratch space because Utf8De may write four; only the first three are
        // kept.
        char bytes[4] = {};
        t[b].largo = static_cast<unsigned char>(Utf8De(cp, bytes));
        for (int k = 0; k < 3; ++k) t[b].bytes[k] = bytes[k];
    }
    return t;
}

constexpr std::array<FormaUtf8, 256> kFormas = CrearFormas();


}  // namespace

char32_t AnsiACodigo(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return kAltos[c - 0x80];
    return c;
}

// Inverse of kAltos. Code points that equal their byte return directly, as do the control
// characters of the five undefined bytes; any other code point gives -1, which callers turn into
// '?'.
int CodigoAAnsi(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    switch (cp) {
        case 0x0081: case 0x008D: case 0x008F: case 0x0090: case 0x009D: return int(cp);
        case 0x20AC: return 0x80;
        case 0x201A: return 0x82;
        case 0x0192: return 0x83;
        case 0x201E: return 0x84;
        case 0x2026: return 0x85;
        case 0x2020: return 0x86;
        case 0x2021: return 0x87;
        case 0x02C6: return 0x88;
        case 0x2030: return 0x89;
        case 0x0160: return 0x8A;
        case 0x2039: return 0x8B;
        case 0x0152: return 0x8C;
        case 0x017D: return 0x8E;
        case 0x2018: return 0x91;
        case 0x2019: return 0x92;
        case 0x201C: return 0x93;
        case 0x201D: return 0x94;
        case 0x2022: return 0x95;
        case 0x2013: return 0x96;
        case 0x2014: return 0x97;
        case 0x02DC: return 0x98;
        case 0x2122: return 0x99;
        case 0x0161: return 0x9A;
        case 0x203A: return 0x9B;
        case 0x0153: return 0x9C;
        case 0x017E: return 0x9E;
        case 0x0178: return 0x9F;
        default: return -1;
    }
}

// Requires i < s.size(); reads one code point and advances i. It returns false for a byte that
// cannot start a sequence (one byte consumed) or for a sequence cut short.
bool LeerUtf8(std::string_view s, std::size_t& i, char32_t& cp) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        cp = c;
        ++i;
        return true;
    }
    // The sequence's length and the range its second byte must lie in: this
    // excludes overlong forms, surrogates and everything past U+10FFFF.
    int largo;
    unsigned char min2 = 0x80, max2 = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        largo = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        largo = 3;
        cp = c & 0x0F;
        // E0 80 80 would spell U+0000 in three bytes; a minimum of A0 rejects such overlong forms.
        // ED with a maximum of 9F keeps out the surrogates U+D800-U+DFFF, which would start ED A0.
        if (c == 0xE0) min2 = 0xA0;
        if (c == 0xED) max2 = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        largo = 4;
        cp = c & 0x07;
        // F0 with a minimum of 90 rejects overlong four-byte forms, and F4 with a maximum of 8F
        // stops at U+10FFFF.
        if (c == 0xF0) min2 = 0x90;
        if (c == 0xF4) max2 = 0x8F;
    } else {
        // C0, C1, continuation bytes and F5-FF cannot start a sequence.
        ++i;
        return false;
    }
    // Consume the longest valid prefix; a broken sequence is one error.
    int k = 1;
    for (; k < largo && i + k < s.size(); ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        const unsigned char lo = (k == 1) ? min2 : 0x80;
        const unsigned char hi = (k == 1) ? max2 : 0xBF;
        if (d < lo || d > hi) break;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Example: E2 82 41 stops at k = 2, so i moves past two bytes and the 41 is read next as a
    // character of its own.
    i += k;
    return k == largo;
}

int EscribirUtf8(char32_t cp, char* o) { return Utf8De(cp, o); }

// Writes one or two 16-bit units in the chosen byte order. Example: U+1F600 gives v = 0xF600 and
// the units D83D and DE00.
int EscribirUtf16(char32_t cp, bool bigEndian, char* o) {
    const auto unidad = [&](char32_t u, char* q) {
        q[bigEndian ? 1 : 0] = char(u & 0xFF);
        q[bigEndian ? 0 : 1] = char((u >> 8) & 0xFF);
    };
    if (cp < 0x10000) {
        unidad(cp, o);
        return 2;
    }
    const char32_t v = cp - 0x10000;
    unidad(0xD800 | (v >> 10), o);
    unidad(0xDC00 | (v & 0x3FF), o + 2);
    return 4;
}

// The destination needs utf8.size() bytes, since each input sequence yields at most one output
// byte. sustituidos is added to, never reset.
std::size_t Utf8AAnsiEn(std::string_view utf8, char* destino, std::size_t& sustituidos) {
    const char* const inicio = utf8.data();
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    char* o = destino;
    while (i < n) {
        // A run of ASCII eight bytes at a time. Each word is stored whole:
        // the output never runs ahead of the input, so the store stays
        // within the destination; the output then moves past the word's
        // ASCII bytes only.
        while (n - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, inicio + i, 8);
            const std::uint64_t altos = w & 0x8080808080808080ULL;
            std::memcpy(o, &w, 8);
            if (altos) {
                if constexpr (std::endian::native == std::endian::little) {
                    // On little-endian machines the lowest set bit of altos marks the first
                    // non-ASCII byte. Example: only bit 23 set gives k = 2, and those two bytes
                    // are already copied. On big-endian machines the loop just leaves, and the
                    // bytes are handled one at a time below.
                    const std::size_t k = static_cast<std::size_t>(std::countr_zero(altos)) >> 3;
                    o += k;
                    i += k;
                }
                break;
            }
            i += 8;
            o += 8;
        }
        if (i >= n) break;
        const unsigned char b0 = static_cast<unsigned char>(inicio[i]);
        if (b0 < 0x80) {
            *o++ = static_cast<char>(b0);
            ++i;
            continue;
        }
        // Latin letters and signs (U+00A0 to U+00FF) keep their code in Windows-1252.
        if ((b0 == 0xC2 || b0 == 0xC3) && i + 1 < n) {
            const unsigned char b1 = static_cast<unsigned char>(inicio[i + 1]);
            // C2 is taken here only with a second byte A0-BF; C2 80-9F are U+0080-U+009F and go
            // through CodigoAAnsi. Example: C3 A9 gives (3<<6)|0x29 = 0xE9.
            if ((b1 & 0xC0) == 0x80 && (b0 == 0xC3 || b1 >= 0xA0)) {
                *o++ = static_cast<char>(((b0 & 0x03) << 6) | (b1 & 0x3F));
                i += 2;
                continue;
            }
        }
        char32_t cp;
        const int b = LeerUtf8(utf8, i, cp) ? CodigoAAnsi(cp) : -1;
        // Invalid input and code points with no Windows-1252 byte each become one '?'.
        if (b < 0) ++sustituidos;
        *o++ = b < 0 ? '?' : char(b);
    }
    return static_cast<std::size_t>(o - destino);
}

std::size_t AgregarUtf8AAnsi(std::string_view utf8, std::string& out) {
    const std::size_t base = out.size();
    // The string grows by the input length first because the output never exceeds it, and then
    // shrinks to what was written.
    out.resize(base + utf8.size());  // never longer than the input
    std::size_t sustituidos = 0;
    out.resize(base + Utf8AAnsiEn(utf8, out.data() + base, sustituidos));
    return sustituidos;
}

std::string Utf8AAnsi(std::string_view utf8) {
    std::string out;
    AgregarUtf8AAnsi(utf8, out);
    return out;
}

// Two passes: the first adds up the output length from kFormas, and the second fills it. Input
// without bytes above 0x7F is copied whole.
std::string AnsiAUtf8(std::string_view ansi) {
    if (ansi.empty()) return {};
    std::size_t largo = ansi.size();
    for (unsigned char c : ansi)
        if (c >= 0x80) largo += kFormas[c].largo - 1;
    std::string out;
    out.resize(largo);
    if (largo == ansi.size()) {
        std::memcpy(out.data(), ansi.data(), ansi.size());
        return out;
    }
    char* o = out.data();
    for (unsigned char c : ansi) {
        if (c < 0x80) {
            *o++ = char(c);
        } else {
            const FormaUtf8& f = kFormas[c];
            for (int i = 0; i < f.largo; ++i) *o++ = f.bytes[i];
        }
    }
    return out;
}

bool AnsiIndefinido(unsigned char c) {
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

namespace {

struct NombreCodificacion {
    const char* nombre;
    Codificacion codificacion;
};

// Every name either direction accepts, compared ignoring the case of a-z.
constexpr NombreCodificacion kNombres[] = {
    {"UTF-8", Codificacion::Utf8},           {"UTF8", Codificacion::Utf8},
    {"UTF-16", Codificacion::Utf16},         {"UTF16", Codificacion::Utf16},
    {"UCS-2", Codificacion::Utf16},          {"ISO-10646-UCS-2", Codificacion::Utf16},
    {"UTF-16LE", Codificacion::Utf16LE},     {"UTF-16BE", Codificacion::Utf16BE},
    {"ISO-8859-1", Codificacion::Latin1},    {"ISO8859-1", Codificacion::Latin1},
    {"ISO_8859-1", Codificacion::Latin1},    {"LATIN1", Codificacion::Latin1},
    {"LATIN-1", Codificacion::Latin1},       {"L1", Codificacion::Latin1},
    {"WINDOWS-1252", Codificacion::Windows1252}, {"CP1252", Codificacion::Windows1252},
    {"CP-1252", Codificacion::Windows1252},  {"X-CP1252", Codificacion::Windows1252},
    {"US-ASCII", Codificacion::Ascii},       {"ASCII", Codificacion::Ascii},
};

}  // namespace

// Linear search through kNombres; a name not in the list gives nullopt.
std::optional<Codificacion> CodificacionPorNombre(std::string_view nombre) {
    for (const auto& n : kNombres)
        if (IgualesSinMayusculasAZ(nombre, n.nombre)) return n.codificacion;
    return std::nullopt;
}

const char* NombreCanonico(Codificacion c) {
    switch (c) {
        case Codificacion::Utf8: return "UTF-8";
        case Codificacion::Utf16: return "UTF-16";
        case Codificacion::Utf16LE: return "UTF-16LE";
        case Codificacion::Utf16BE: return "UTF-16BE";
        case Codificacion::Latin1: return "ISO-8859-1";
        case Codificacion::Windows1252: return "windows-1252";
        case Codificacion::Ascii: return "US-ASCII";
    }
    // Reached only for a value outside the enumeration.
    return "UTF-8";
}

}  // namespace core
