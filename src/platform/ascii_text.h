#pragma once
#include <string>

// Letter case and digits as the program's own comparisons see them: only A to Z fold, so that
// an 8-bit name never compares equal to another by a locale's rules.
namespace platform {

inline std::string lowerAZ(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// The value of one hexadecimal digit, or -1.
inline int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text with every control character (and, when asked, every "\") written as <XX> in hex,
// so that a name can stand in one report line or box without breaking it.
inline std::string withControlsShown(const std::string& text, bool backslashToo = false) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || (backslashToo && c == '\\')) {
            out += '<';
            out += Hex[u >> 4];
            out += Hex[u & 0xF];
            out += '>';
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace platform
