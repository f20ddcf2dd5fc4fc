#include "thunar_actions.h"

#include "action_files.h"
#include "creation_note.h"
#include "platform/host_files.h"
#include "uca_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace desktop::detail {

namespace {

using uca::UcaChild;
using uca::UcaLayout;

bool isOurs(const UcaChild& child) {
    if (child.name != "action")
        return false;
    const auto it = child.fields.find("unique-id");
    if (it == child.fields.end())
        return false;
    for (const Verb& v : kVerbs) {
        if (it->second == v.id)
            return true;
    }
    return false;
}

bool isBlank(std::string_view s) {
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    }
    return true;
}

bool blankText(const std::string& text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

// The text without our actions. An action alone on its lines takes those lines with it.
std::string withoutOurs(const std::string& text, const UcaLayout& layout) {
    std::string out = text;
    for (auto it = layout.children.rbegin(); it != layout.children.rend(); ++it) {
        if (!isOurs(*it))
            continue;
        size_t from = it->begin;
        size_t to = it->end;
        const size_t lineStart = out.rfind('\n', from == 0 ? 0 : from - 1);
        const size_t ls = lineStart == std::string::npos ? 0 : lineStart + 1;
        const size_t lineEnd = out.find('\n', to);
        if (lineEnd != std::string::npos && isBlank(std::string_view(out).substr(ls, from - ls)) &&
            isBlank(std::string_view(out).substr(to, lineEnd - to))) {
            from = ls;
            to = lineEnd + 1;
        }
        out.erase(from, to - from);
    }
    return out;
}

std::string lineBreakOf(const std::string& text) {
    return text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
}

std::string withOurs(const std::string& text, const UcaLayout& layout, const std::string& program) {
    const std::string nl = lineBreakOf(text);
    std::string ours;
    for (const Verb& v : kVerbs)
        ours += thunarAction(program, v, nl);
    std::string out = text;
    if (layout.rootEmpty) {
        std::string open(text.substr(layout.rootBegin, layout.rootTagEnd - layout.rootBegin - 2));
        while (!open.empty() && (open.back() == ' ' || open.back() == '\t' || open.back() == '\n' ||
                                 open.back() == '\r'))
            open.pop_back();
        out.replace(layout.rootBegin, layout.rootTagEnd - layout.rootBegin,
                    open + ">" + nl + ours + "</actions>");
        return out;
    }
    const size_t at = layout.rootEndTag;
    const size_t lineStart = out.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t ls = lineStart == std::string::npos ? std::string::npos : lineStart + 1;
    if (ls != std::string::npos && isBlank(std::string_view(out).substr(ls, at - ls)))
        out.insert(ls, ours);
    else
        out.insert(at, nl + ours);
    return out;
}

// The layout of text, or the problem (naming path) that keeps it from being edited.
bool layoutOf(const std::string& path, const std::string& text, UcaLayout& layout,
              Problems& problems) {
    Problem problem;
    if (uca::readLayout(text, layout, problem))
        return true;
    problem.path = path;
    problems.push_back(std::move(problem));
    return false;
}

// The Thunar action file, read for an edit: where it really lies (uca.xml itself, or where it
// leads when it is a link, which stays a link), its text, and (unless it is missing or blank)
// the layout of its elements.
struct UcaFile {
    std::string target;
    std::string text;
    bool missing = false;
    bool blank = true;
    UcaLayout layout;
};

bool readUcaFile(const std::string& path, UcaFile& file, Problems& problems) {
    file.target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            problems.push_back({Problem::Kind::UcaLinkNowhere, path});
            return false;
        }
        file.target = resolved;
        std::free(resolved);
    }
    const platform::HostResult r = platform::readHostFile(file.target, file.text);
    if (!r.ok() && r.error != ENOENT) {
        problems.push_back({Problem::Kind::CannotRead, file.target, std::strerror(r.error)});
        return false;
    }
    file.missing = !r.ok();
    file.blank = file.missing || blankText(file.text);
    return file.blank || layoutOf(file.target, file.text, file.layout, problems);
}

// The system's action file that a new user file starts from: the first Thunar/uca.xml along
// the configuration folders. Nothing (an empty path) when there is none.
bool systemUca(const std::vector<std::string>& configDirs, std::string& path, std::string& text,
               Problems& problems) {
    for (const std::string& dir : configDirs) {
        const std::string candidate = dir + "/Thunar/uca.xml";
        const platform::HostResult r = platform::readHostFile(candidate, text);
        if (r.ok()) {
            path = candidate;
            return true;
        }
        if (r.error != ENOENT && r.error != ENOTDIR) {
            problems.push_back({Problem::Kind::CannotRead, candidate, std::strerror(r.error)});
            return false;
        }
    }
    path.clear();
    text.clear();
    return true;
}

// The text with our actions written anew for this program: any old ones are taken out first.
bool withFreshOurs(const std::string& path, const std::string& text, const UcaLayout& layout,
                   const std::string& program, std::string& out, Problems& problems) {
    const std::string cleaned = withoutOurs(text, layout);
    UcaLayout cleanedLayout;
    if (!layoutOf(path, cleaned, cleanedLayout, problems))
        return false;
    out = withOurs(cleaned, cleanedLayout, program);
    return true;
}

// The text without its document type declaration; the line break after it goes with it.
std::string withoutDoctype(const std::string& text, const UcaLayout& layout) {
    std::size_t to = layout.doctypeEnd;
    if (text.compare(to, 2, "\r\n") == 0)
        to += 2;
    else if (to < text.size() && text[to] == '\n')
        ++to;
    return text.substr(0, layout.doctypeBegin) + text.substr(to);
}

// The text of a new user file: the system's file with our actions, or ours alone.
bool newUcaText(const std::vector<std::string>& configDirs, const std::string& program,
                std::string& out, Problems& problems) {
    std::string path;
    std::string system;
    if (!systemUca(configDirs, path, system, problems))
        return false;
    if (path.empty() || blankText(system)) {
        out = freshUca(program);
        return true;
    }
    UcaLayout layout;
    if (!layoutOf(path, system, layout, problems))
        return false;
    if (layout.doctypeEnd == 0)
        return withFreshOurs(path, system, layout, program, out, problems);
    // The user's file is written as Thunar writes it: without the system file's declaration.
    const std::string plain = withoutDoctype(system, layout);
    return layoutOf(path, plain, layout, problems) &&
           withFreshOurs(path, plain, layout, program, out, problems);
}

// The actions of a file by name and command, sorted: what Thunar shows of them. Thunar keeps
// neither unique-ids nor translations nor the layout when it rewrites a file, so only these
// two tell whether two files hold the same actions.
std::vector<std::pair<std::string, std::string>> actionsOf(const UcaLayout& layout) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const UcaChild& c : layout.children) {
        if (c.name != "action")
            continue;
        const auto name = c.fields.find("name");
        const auto command = c.fields.find("command");
        out.emplace_back(name == c.fields.end() ? "" : name->second,
                         command == c.fields.end() ? "" : command->second);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Whether text (our actions taken out) holds the same actions as the system's file. A system
// file that is missing or cannot be read matches nothing.
bool sameActionsAsSystem(const std::string& text, const std::vector<std::string>& configDirs) {
    std::string path;
    std::string system;
    Problems ignored;
    if (!systemUca(configDirs, path, system, ignored) || path.empty())
        return false;
    UcaLayout systemLayout;
    UcaLayout userLayout;
    Problem unreadable;
    return uca::readLayout(system, systemLayout, unreadable) &&
           uca::readLayout(text, userLayout, unreadable) &&
           actionsOf(systemLayout) == actionsOf(userLayout);
}

bool writeUca(const std::string& target, const std::string& text, bool isNew, Problems& problems) {
    const platform::HostResult r = platform::replaceHostFile(
        target, text, isNew ? std::optional<unsigned>(0644) : std::nullopt);
    if (r.ok())
        return true;
    problems.push_back({Problem::Kind::CannotWrite, r.path, std::strerror(r.error)});
    return false;
}

} // namespace

void publishThunar(const std::string& ucaPath, const std::vector<std::string>& configDirs,
                   const std::string& program, CreationNote& note, Problems& problems) {
    UcaFile file;
    if (!readUcaFile(ucaPath, file, problems))
        return;
    if (file.missing) {
        std::string text;
        if (!newUcaText(configDirs, program, text, problems))
            return;
        const auto slash = file.target.find_last_of('/');
        if (!note.makeFolders(file.target.substr(0, slash == 0 ? 1 : slash), problems))
            return;
        if (!writeUca(file.target, text, true, problems))
            return;
        // What the file holds besides our actions, as withdrawThunar will see it.
        UcaLayout layout;
        Problem unreadable;
        if (uca::readLayout(text, layout, unreadable))
            note.createdUca(file.target, withoutOurs(text, layout));
        return;
    }
    if (file.blank) {
        writeUca(file.target, freshUca(program), false, problems);
        return;
    }
    std::string updated;
    if (!withFreshOurs(file.target, file.text, file.layout, program, updated, problems))
        return;
    if (updated != file.text)
        writeUca(file.target, updated, false, problems);
}

void withdrawThunar(const std::string& ucaPath, const std::vector<std::string>& configDirs,
                    const CreationNote& note, Problems& problems) {
    UcaFile file;
    if (!readUcaFile(ucaPath, file, problems) || file.blank)
        return;
    const std::string cleaned = withoutOurs(file.text, file.layout);
    struct stat st {};
    const bool plainFile = ::lstat(ucaPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (plainFile && note.createdUcaAt(file.target) &&
        (note.isCreatedUca(file.target, cleaned) || sameActionsAsSystem(cleaned, configDirs))) {
        if (::unlink(file.target.c_str()) != 0 && errno != ENOENT)
            problems.push_back({Problem::Kind::CannotRemove, file.target, std::strerror(errno)});
        return;
    }
    if (cleaned != file.text)
        writeUca(file.target, cleaned, false, problems);
}

bool thunarPublished(const std::string& ucaPath, const std::string& program) {
    UcaFile file;
    Problems ignored;
    if (!readUcaFile(ucaPath, file, ignored) || file.blank)
        return false;
    for (const Verb& v : kVerbs) {
        bool found = false;
        for (const UcaChild& c : file.layout.children) {
            if (!isOurs(c) || c.fields.at("unique-id") != v.id)
                continue;
            const auto command = c.fields.find("command");
            const auto caption = c.fields.find("name");
            found = command != c.fields.end() && caption != c.fields.end() &&
                    command->second == thunarCommand(program, v) && caption->second == v.caption &&
                    c.fields.count("directories") != 0;
            if (found)
                break;
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace desktop::detail
