/*
 * Keeps a small text file of run counts per project and looks a count up in it. Both lastRunCount
 * and keepRunCount load the file through readEntries, which skips malformed lines. keepRunCount
 * then rebuilds the whole text with the new line on top, so the order of the lines is itself the
 * record of age.
 */
#include "stored/run_counts.h"

#include "platform/ascii_text.h"
#include "platform/file_system.h"

#include <vector>

namespace stored {

namespace {

struct Entry {
    std::int64_t count = 0;
    std::string project;
};

// The well-formed lines of the file; any other line is dropped.
std::vector<Entry> readEntries(const std::string& path) {
    std::string bytes;
    std::vector<Entry> entries;
    if (!platform::succeeded(platform::readWholeFile(path, bytes)))
        return entries;
    for (const std::string& line : platform::textLines(bytes)) {
        const auto blank = line.find(' ');
        // A line needs a count, a blank and a project. At most 18 digits are taken because any
        // such number fits in 64 bits.
        if (blank == 0 || blank == std::string::npos || blank + 1 == line.size() || blank > 18)
            continue;
        Entry e;
        bool digits = true;
        for (std::size_t i = 0; i < blank; ++i) {
            digits = digits && line[i] >= '0' && line[i] <= '9';
            e.count = e.count * 10 + (line[i] - '0');
        }
        if (!digits)
            continue;
        // Only the first blank separates, so a project path may itself hold blanks.
        e.project = line.substr(blank + 1);
        entries.push_back(std::move(e));
    }
    return entries;
}

} // namespace

std::string runCountsPath(const std::string& programdir) {
    // "C:\p" needs a backslash before the name; "C:\", "C:" and an empty folder do not get one.
    if (programdir.empty() || programdir.back() == '\\' ||
        (programdir.size() == 2 && programdir[1] == ':'))
        return programdir + RunCountsName;
    return programdir + "\\" + RunCountsName;
}

std::optional<std::int64_t> lastRunCount(const std::string& programdir,
                                         const std::string& project) {
    if (programdir.empty())
        return std::nullopt;
    for (const Entry& e : readEntries(runCountsPath(programdir)))
        if (platform::equalAZ(e.project, project))
            return e.count;
    return std::nullopt;
}

platform::WinError keepRunCount(const std::string& programdir, const std::string& project,
                                std::int64_t count) {
    // A path with a line break in it could not be read back as one line.
    if (programdir.empty() || count < 0 || project.find_first_of("\r\n") != std::string::npos)
        return platform::WinError::InvalidParameter;
    const std::string path = runCountsPath(programdir);
    std::string bytes = std::to_string(count) + " " + project + "\r\n";
    // Starts at 1 for the new line, which leaves room for 99 older ones.
    std::size_t kept = 1;
    for (const Entry& e : readEntries(path)) {
        if (kept == RunCountsKept)
            break;
        // The project's former line is left out without being counted, so a repeated run moves the
        // project to the top instead of listing it twice.
        if (platform::equalAZ(e.project, project))
            continue;
        bytes += std::to_string(e.count) + " " + e.project + "\r\n";
        ++kept;
    }
    return platform::replaceFileAtomically(path, bytes);
}

} // namespace stored
