#pragma once
#include <string>
#include <utility>
#include <vector>

namespace desktop {

// One thing that went wrong while the folder verbs were written or removed: what it was, the
// file or folder it concerns, and the system's (or the XML reader's) own text where there is
// one. The words for the user are the caller's.
struct Problem {
    enum class Kind {
        PlacesUnknown,       // the user's data and configuration folders are unknown
        ProgramNotAbsolute,  // path: the program path
        ProgramControlChar,  // path: the program path
        ProgramNotUtf8,      // path: the program path
        NemoLauncherPercent, // path: Nemo's launcher, whose path holds a "%"
        NotOurs,             // path: a file of one of our names that we did not write (kept)
        CannotRead,          // path, systemText
        CannotCreateFolder,  // path: the folder, systemText
        CannotWrite,         // path, systemText
        CannotRemove,        // path, systemText
        // Thunar's action file (path), left unchanged because it cannot be kept byte for byte:
        UcaLinkNowhere, // a link that leads nowhere
        UcaNotUtf8,     // line
        UcaEncoding,    // name: the declared encoding; line
        UcaOtherRoot,   // name: the root element; line
        UcaMalformed,   // systemText: the XML reader's text; line
    };
    Problem() = default;
    Problem(Kind k, std::string concerned = {}, std::string text = {})
        : kind(k), path(std::move(concerned)), systemText(std::move(text)) {}

    Kind kind = Kind::PlacesUnknown;
    std::string path;
    std::string systemText;
    std::string name;
    long long line = 0;

    bool operator==(const Problem&) const = default;
};

using Problems = std::vector<Problem>;

} // namespace desktop
