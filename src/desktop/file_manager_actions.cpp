/*
 * Installs, removes and checks the folder actions of five file managers. Publishing and checking
 * both work from plan, which pairs each path with its exact content and mode, so a file counts as
 * published only if it equals what publish would write now. Removal goes by path and marker
 * instead and needs no program path. Thunar's shared file takes a separate route through the
 * detail functions. Failures collect in a Problems list, and one bad file does not stop the
 * others.
 */
#include "file_manager_actions.h"

#include "action_files.h"
#include "creation_note.h"
#include "platform/host_files.h"
#include "thunar_actions.h"
#include "xdg_places.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace desktop {

using detail::kVerbs;
using detail::Verb;

namespace {

// Adds a slash only where the folder lacks one: "/a" and "/a/" both give "/a/x" for the name "x".
// An empty folder would give "/x", at the file system root, which is one reason placesUsable runs
// first.
std::string joinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// "/a/b" gives "/a", "/a" gives "/" rather than an empty string, and a bare "a" gives ".".
std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Decides what may be done with a path: publish writes over missing and ours, withdraw unlinks
// only ours, and both keep and report foreign.
enum class Ownership { missing, ours, foreign };

// Whether path is a plain file that carries the marker near its top.
Ownership ownership(const std::string& path) {
    // lstat does not follow links, so a symbolic link is foreign even when it leads to a file with
    // the marker. Any doubt, such as a denied lookup or a failed read, also ends as foreign, so
    // the file is kept.
    struct stat st {};
    // ENOTDIR: a file stands where a folder above it belongs, so nothing can be there.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Ownership::missing : Ownership::foreign;
    if (!S_ISREG(st.st_mode))
        return Ownership::foreign;
    std::string text;
    if (!platform::readHostFile(path, text).ok())
        return Ownership::foreign;
    size_t lineStart = 0;
    // The marker must begin one of the first four lines; further down or in mid-line it does not
    // count. An empty file never enters the loop and is foreign.
    for (int line = 0; line < 4 && lineStart < text.size(); ++line) {
        if (std::string_view(text).substr(lineStart, detail::kMarker.size()) == detail::kMarker)
            return Ownership::ours;
        const size_t nl = text.find('\n', lineStart);
        if (nl == std::string::npos)
            break;
        lineStart = nl + 1;
    }
    return Ownership::foreign;
}

// Both home folders must be absolute, since a relative one would resolve against whatever the
// working directory happens to be.
bool placesUsable(const FileManagerPlaces& places, Problems& problems) {
    if (places.dataHome.empty() || places.dataHome[0] != '/' || places.configHome.empty() ||
        places.configHome[0] != '/') {
        problems.push_back({Problem::Kind::PlacesUnknown});
        return false;
    }
    return true;
}

} // namespace

FileManagerPlaces FileManagerPlaces::fromEnvironment() {
    return {userDataFolder(), userConfigFolder(), systemConfigFolders()};
}

FileManagerActions::FileManagerActions(FileManagerPlaces places) : m_places(std::move(places)) {}

std::string FileManagerActions::kdeServiceMenuPath() const {
    return joinPath(m_places.dataHome, "kio/servicemenus/vekador.desktop");
}
// The bool serves as the index into kVerbs: false takes entry 0, true entry 1. The other per-verb
// paths rely on the same order.
std::string FileManagerActions::nautilusScriptPath(bool paste) const {
    return joinPath(m_places.dataHome, std::string("nautilus/scripts/") + kVerbs[paste].caption);
}
std::string FileManagerActions::nemoActionPath(bool paste) const {
    return joinPath(m_places.dataHome,
                    std::string("nemo/actions/") + kVerbs[paste].id + ".nemo_action");
}
std::string FileManagerActions::nemoLauncherPath() const {
    return joinPath(m_places.dataHome, "nemo/actions/vekador-nemo-launch.sh");
}
std::string FileManagerActions::cajaScriptPath(bool paste) const {
    return joinPath(m_places.configHome, std::string("caja/scripts/") + kVerbs[paste].caption);
}
std::string FileManagerActions::thunarActionsPath() const {
    return joinPath(m_places.configHome, "Thunar/uca.xml");
}
std::string FileManagerActions::creationNotePath() const {
    return joinPath(m_places.configHome, "vekador/file-manager-actions.txt");
}

// Must name every path that plan can produce, or withdraw would leave files behind. It lists
// Nemo's files even when plan skips them for a "%". Thunar's uca.xml stays out because it is
// edited, not deleted by marker.
std::vector<std::string> FileManagerActions::ownFilePaths() const {
    std::vector<std::string> paths{kdeServiceMenuPath()};
    for (bool paste : {false, true}) {
        paths.push_back(nautilusScriptPath(paste));
        paths.push_back(nemoActionPath(paste));
        paths.push_back(cajaScriptPath(paste));
    }
    paths.push_back(nemoLauncherPath());
    return paths;
}

// The files publish writes for this program, and the problems that keep some from being
// written (Nemo's launcher path).
std::vector<FileManagerActions::OwnFile> FileManagerActions::plan(const std::string& program,
                                                                  Problems& problems) const {
    std::vector<OwnFile> files;
    files.push_back({kdeServiceMenuPath(), detail::kdeServiceMenu(program), 0755, "Dolphin"});
    for (bool paste : {false, true}) {
        const Verb& v = kVerbs[paste];
        files.push_back({nautilusScriptPath(paste), detail::folderScript(program, v, "Nautilus"),
                         0755, "Nautilus"});
        files.push_back(
            {cajaScriptPath(paste), detail::folderScript(program, v, "Caja"), 0755, "Caja"});
    }
    const std::string launcher = nemoLauncherPath();
    // Nemo looks at the first % of its command line only.
    if (launcher.find('%') != std::string::npos) {
        problems.push_back({Problem::Kind::NemoLauncherPercent, launcher});
    } else {
        // The launcher comes before the actions that call it, so publish writes it first.
        files.push_back({launcher, detail::nemoLauncher(program), 0755, "Nemo"});
        for (bool paste : {false, true})
            files.push_back(
                {nemoActionPath(paste), detail::nemoAction(launcher, kVerbs[paste]), 0644, "Nemo"});
    }
    return files;
}

Problems FileManagerActions::publish(const std::string& programHostPath) {
    Problems problems;
    if (!placesUsable(m_places, problems))
        return problems;
    // A bad program path ends the call before any file or folder is touched.
    if (auto p = detail::programPathProblem(programHostPath))
        return {*p};
    CreationNote note(creationNotePath());
    for (const OwnFile& f : plan(programHostPath, problems)) {
        if (ownership(f.path) == Ownership::foreign) {
            problems.push_back({Problem::Kind::NotOurs, f.path});
            continue;
        }
        if (!note.makeFolders(parentOf(f.path), problems))
            continue;
        const platform::HostResult r = platform::replaceHostFile(f.path, f.content, f.mode);
        if (!r.ok())
            problems.push_back({Problem::Kind::CannotWrite, r.path, std::strerror(r.error)});
    }
    detail::publishThunar(thunarActionsPath(), m_places.configDirs, programHostPath, note,
                          problems);
    // Saved only after the Thunar step, which can add folders and a created uca.xml to the note,
    // and saved even when some writes failed.
    note.save(problems);
    // Files in one folder that cannot be made meet the same problem: it is told once.
    Problems once;
    // Compares whole problems and keeps the first of equals, in order. Both Nautilus scripts share
    // a folder, so its failure would otherwise appear twice.
    for (Problem& p : problems) {
        if (std::find(once.begin(), once.end(), p) == once.end())
            once.push_back(std::move(p));
    }
    return once;
}

Problems FileManagerActions::withdraw() {
    Problems problems;
    if (!placesUsable(m_places, problems))
        return problems;
    for (const std::string& path : ownFilePaths()) {
        switch (ownership(path)) {
        case Ownership::missing:
            break;
        case Ownership::foreign:
            problems.push_back({Problem::Kind::NotOurs, path});
            break;
        case Ownership::ours:
            // ENOENT is no problem here: the file vanished after the ownership check, which is the
            // result wanted.
            if (::unlink(path.c_str()) != 0 && errno != ENOENT)
                problems.push_back({Problem::Kind::CannotRemove, path, std::strerror(errno)});
            break;
        }
    }
    CreationNote note(creationNotePath());
    detail::withdrawThunar(thunarActionsPath(), m_places.configDirs, note, problems);
    // Comes last because folders can only go once the files in them are gone.
    note.removeAll(problems);
    return problems;
}

// Demands byte-for-byte equal content, so a file written for another program path is not present.
// Of the mode, only the owner's execute bit is checked, and only where the plan asks for it: 0755
// needs it, 0644 does not.
bool FileManagerActions::present(const OwnFile& f) {
    struct stat st {};
    if (::lstat(f.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if ((f.mode & 0100) != 0 && (st.st_mode & 0100) == 0)
        return false;
    std::string text;
    return platform::readHostFile(f.path, text).ok() && text == f.content;
}

// One manager without its actions makes this false. Unusable places or a bad program path do too,
// since publishedIn then answers false for all five.
bool FileManagerActions::allPublished(const std::string& programHostPath) const {
    const auto managers = publishedIn(programHostPath);
    return std::all_of(managers.begin(), managers.end(), [](const auto& m) { return m.second; });
}

std::vector<std::pair<std::string, bool>>
FileManagerActions::publishedIn(const std::string& programHostPath) const {
    std::vector<std::pair<std::string, bool>> out;
    for (const char* name : {"Dolphin", "Nautilus", "Nemo", "Caja", "Thunar"})
        out.emplace_back(name, false);
    Problems problems;
    if (!placesUsable(m_places, problems) || detail::programPathProblem(programHostPath))
        return out;
    const std::vector<OwnFile> files = plan(programHostPath, problems);
    for (auto& [name, published] : out) {
        if (name == "Thunar") {
            published = detail::thunarPublished(thunarActionsPath(), programHostPath);
            continue;
        }
        // Without this flag, a manager with no planned files would keep the starting value true
        // and pass as published.
        bool any = false;
        published = true;
        for (const OwnFile& f : files) {
            if (name != f.manager)
                continue;
            any = true;
            published = published && present(f);
        }
        published = published && any; // Nemo without its files (a "%" in the path) has none
    }
    return out;
}

} // namespace desktop
