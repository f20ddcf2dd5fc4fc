/*
 * Keeps a record of created folders and of one Thunar file as lines of text in a note file. The
 * constructor loads the note into memory, makeFolders and createdUca add to that copy and mark it
 * changed, and save writes it back only when it is marked. What was noted is lost unless save
 * follows. removeAll works from the copy in memory and leaves it blank.
 */
#include "creation_note.h"

#include "platform/host_files.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace desktop {

namespace {

// Holds no tab, so the constructor passes over it as a line without an entry.
constexpr const char* kHeader =
    "# Vekador: what switching its folder verbs on created; removed when they are switched "
    "off.\n";

// fromRawData does not copy the text; that is enough here because the hash is finished before text
// can go away.
std::string digestOf(const std::string& text) {
    const QByteArray bytes =
        QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()));
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A path the note can hold on one line.
bool notable(const std::string& path) {
    return !path.empty() && path.find('\n') == std::string::npos;
}

} // namespace

CreationNote::CreationNote(std::string path) : m_path(std::move(path)) {
    std::string text;
    if (!platform::readHostFile(m_path, text).ok())
        return;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        // A last line without a newline still counts; from then lands past the end and the loop
        // stops.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string kind = line.substr(0, tab);
        if (kind == "folder") {
            // Everything after the first tab is the path, so a path may itself hold tabs.
            m_folders.push_back(line.substr(tab + 1));
        } else if (kind == "thunar") {
            const std::size_t second = line.find('\t', tab + 1);
            if (second == std::string::npos)
                continue;
            m_ucaDigest = line.substr(tab + 1, second - tab - 1);
            m_ucaPath = line.substr(second + 1);
        }
    }
}

bool CreationNote::makeFolders(const std::string& folder, Problems& problems) {
    std::vector<std::string> made;
    // Folders reported in made are noted before the result is checked, so a partial failure still
    // leaves them on record.
    const platform::HostResult r = platform::makeHostFolders(folder, 0700, &made);
    for (const std::string& f : made) {
        if (notable(f) && std::find(m_folders.begin(), m_folders.end(), f) == m_folders.end()) {
            m_folders.push_back(f);
            m_changed = true;
        }
    }
    if (r.ok())
        return true;
    problems.push_back({Problem::Kind::CannotCreateFolder, r.path, std::strerror(r.error)});
    return false;
}

void CreationNote::createdUca(const std::string& path, const std::string& rest) {
    if (!notable(path))
        return;
    // One file is remembered at a time; a later call replaces the earlier path and digest.
    m_ucaPath = path;
    m_ucaDigest = digestOf(rest);
    m_changed = true;
}

bool CreationNote::isCreatedUca(const std::string& path, const std::string& rest) const {
    return !m_ucaPath.empty() && path == m_ucaPath && digestOf(rest) == m_ucaDigest;
}

bool CreationNote::createdUcaAt(const std::string& path) const {
    return !m_ucaPath.empty() && path == m_ucaPath;
}

void CreationNote::save(Problems& problems) {
    if (!m_changed)
        return;
    // The note's own folder first, so that a folder made for it is noted in it too.
    if (!makeFolders(folderOf(m_path), problems))
        return;
    std::string text = kHeader;
    for (const std::string& f : m_folders)
        text += "folder\t" + f + "\n";
    if (!m_ucaPath.empty())
        text += "thunar\t" + m_ucaDigest + "\t" + m_ucaPath + "\n";
    const platform::HostResult r = platform::replaceHostFile(m_path, text, 0600);
    if (!r.ok()) {
        problems.push_back({Problem::Kind::CannotWrite, r.path, std::strerror(r.error)});
        return;
    }
    // Reached only after a successful write, so a failed save can be tried again.
    m_changed = false;
}

void CreationNote::removeAll(Problems& problems) {
    // The note goes first, since its own folder may be among those noted and could not be empty
    // while it exists. A note already missing is no problem.
    if (::unlink(m_path.c_str()) != 0 && errno != ENOENT)
        problems.push_back({Problem::Kind::CannotRemove, m_path, std::strerror(errno)});
    std::vector<std::string> folders = m_folders;
    // Deepest first: a folder below another is longer than it.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& f : folders) {
        // rmdir removes only an empty folder, never a link: whatever holds anything stays.
        if (::rmdir(f.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST &&
            errno != ENOTDIR)
            problems.push_back({Problem::Kind::CannotRemove, f, std::strerror(errno)});
    }
    m_folders.clear();
    m_ucaPath.clear();
    m_ucaDigest.clear();
    m_changed = false;
}

} // namespace desktop
