#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Reading Thunar's uca.xml so that our two actions can be added and removed while every
// other byte of the file stays as it was.
namespace platform::uca {

// One element directly inside <actions>, with the text of each of its own children.
struct UcaChild {
    size_t begin = 0;
    size_t end = 0;
    std::string name;
    std::map<std::string, std::string> fields;
};

struct UcaLayout {
    size_t rootBegin = 0;    // '<' of <actions>
    size_t rootTagEnd = 0;   // after the '>' of the start tag
    bool rootEmpty = false;  // <actions/>
    size_t rootEndTag = 0;   // '<' of </actions>
    std::vector<UcaChild> children;
};

// Reads the layout of the file; false with a reason in error when it is not XML we can keep.
bool readLayout(std::string_view text, UcaLayout& out, std::string& error);

bool validUtf8(std::string_view s);

} // namespace platform::uca
