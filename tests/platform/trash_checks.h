#pragma once
// What the trash tests read back: an info file's fields, and the way back out of the trash.
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace trashchecks {

struct TrashInfo {
    bool valid = false; // the group header, one Path and one DeletionDate of the right form
    std::string path;   // Path as written, still percent-encoded
    std::string date;
};

inline TrashInfo readTrashInfo(const std::string& hostPath) {
    TrashInfo info;
    std::ifstream in(hostPath);
    std::string line;
    if (!std::getline(in, line) || line != "[Trash Info]")
        return info;
    int paths = 0;
    int dates = 0;
    while (std::getline(in, line)) {
        if (line.rfind("Path=", 0) == 0 && ++paths)
            info.path = line.substr(5);
        else if (line.rfind("DeletionDate=", 0) == 0 && ++dates)
            info.date = line.substr(13);
    }
    static const std::regex Date(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)");
    static const std::regex Uri(R"(([A-Za-z0-9._~/-]|%[0-9A-F]{2})+)");
    info.valid = paths == 1 && dates == 1 && std::regex_match(info.date, Date) &&
                 std::regex_match(info.path, Uri);
    return info;
}

inline std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace trashchecks
