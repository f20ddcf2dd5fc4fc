#pragma once
#include "problem.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Reading Thunar's uca.xml so that our two actions can be added and removed while every other
// byte of the file stays as it was. Positions are byte offsets into the file's text.
namespace desktop::uca {

// One element directly inside <actions>, with the text of each of its own children; a
// translated child is known as "name[de]".
struct UcaChild {
    std::size_t begin = 0; // its '<'
    std::size_t end = 0;   // after its end tag
    std::string name;
    std::map<std::string, std::string> fields;
};

struct UcaLayout {
    std::size_t rootBegin = 0;  // '<' of <actions>
    std::size_t rootTagEnd = 0; // after the '>' of the start tag
    bool rootEmpty = false;     // <actions/>
    std::size_t rootEndTag = 0; // '<' of </actions>
    std::vector<UcaChild> children;
    // A document type declaration before the root, as distributions ship it: skipped while
    // reading; doctypeEnd is 0 when there is none.
    std::size_t doctypeBegin = 0; // its '<'
    std::size_t doctypeEnd = 0;   // after its '>'
};

// Reads the layout of the file (UTF-8). False when it is not XML that can be kept byte for
// byte; problem then tells why (one of the Uca kinds, its path left empty).
bool readLayout(std::string_view text, UcaLayout& out, Problem& problem);

bool validUtf8(std::string_view s);

} // namespace desktop::uca
