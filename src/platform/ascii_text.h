#pragma once
#include <string>
#include <string_view>
#include <vector>

// Plain text as the program's own files and comparisons see it. Only A to Z fold, so that an
// 8-bit name never compares equal to another by a locale's rules.
namespace platform {

inline char lowerAZ(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string lowerAZ(std::string s) {
    for (char& c : s)
        c = lowerAZ(c);
    return s;
}

// The text without, at either end, the characters of blanks; without blanks, every character up
// to the space (blanks and control characters), as the form library's Trim cuts them.
inline std::string trimmed(std::string_view text, std::string_view blanks = {}) {
    const auto cut = [&](char c) {
        return blanks.empty() ? static_cast<unsigned char>(c) <= ' '
                              : blanks.find(c) != std::string_view::npos;
    };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && cut(text[first]))
        ++first;
    while (last > first && cut(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

// Whether a and b are the same text when A to Z fold.
inline bool equalAZ(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAZ(a[i]) != lowerAZ(b[i]))
            return false;
    }
    return true;
}

// The lines of a text file without their ends: CR LF, a lone LF and a lone CR each end a line.
// An end at the very end of the text starts no further line, so "a\r\n" is one line.
inline std::vector<std::string> textLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = bytes.size();
        lines.emplace_back(bytes.substr(start, end - start));
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() &&
            bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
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

// A field of the kernel's mount tables: blanks, tabs, newlines and backslashes are written
// "\ooo" (three octal digits, a byte).
inline std::string unescapeMountField(std::string_view field) {
    std::string out;
    const auto octal = [&](std::size_t k, char highest) {
        return field[k] >= '0' && field[k] <= highest;
    };
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1, '3') && octal(i + 2, '7') &&
            octal(i + 3, '7')) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

} // namespace platform
