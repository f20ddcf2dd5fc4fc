#pragma once
#include "platform/file_system.h"

#include <cstdint>
#include <string>
#include <vector>

class QDateTime;

// Texts and path rules of a run that need no window.
namespace run {

// The date in the locale's short date form, a blank and the time in its long time form (the
// time zone left out); the time is left out at exactly midnight.
std::string dateTimeText(const QDateTime& when);

// "Elapsed time: H hours, M minutes and S seconds." for a span in milliseconds: hours and
// minutes truncated, seconds rounded to the nearest, halves to the even number.
std::string elapsedText(std::int64_t milliseconds);

// The destination drive text of a project as a run uses it: "<default>" stands for
// defaultdest, and a single letter names that drive ("e" is read as "e:").
std::string effectiveDestdrive(const std::string& destdrive, const std::string& defaultdest);

// A count with a comma between groups of three digits: 1234567 gives "1,234,567".
std::string withThousands(std::int64_t number);
// A count and its noun, singular for one: "1 file", "1,234 files".
std::string countOf(std::int64_t number, const std::string& singular, const std::string& plural);

// The path a bare drive ("S:") stands for in an item: its root ("S:\\"), never the current
// folder on that drive. Every other path is given back unchanged.
std::string diskPath(const std::string& path);

// The box of a project file that is there but cannot be read: which file, and why.
std::string projectReadErrorText(const std::string& path, platform::WinError error);

// A platform error's text inside a sentence: without its closing full stop.
std::string reasonOf(platform::WinError error);

// A name shown in a report line: "\\" and control characters (a line feed above all) as <HH>,
// so that no name can break a line of the report or the log.
std::string shownName(const std::string& name);

// Where a folder stands on the host, for telling whether one lies inside another: the
// identities (device and inode) of the nearest existing folder at or above it and of every
// folder above that one. A path on no drive keeps only its text.
struct FolderPlace {
    std::string text;   // the Windows path, one trailing "\\" removed
    bool known = false; // chain was read
    bool exact = false; // chain[0] is the folder itself
    std::vector<platform::FolderId> chain;
    // The folders mounted below it: whatever lies at or below one of them lies below it.
    std::vector<platform::FolderId> mounted;
};
FolderPlace placeOf(const std::string& winPath);

// Whether the folder inner is outer or lies below it, judged on the host folders the two
// Windows paths name by device and inode, so that two drive letters over one host tree, links
// and bind mounts (above inner, or mounted anywhere below outer) all count. Paths on no drive are
// compared as texts.
bool liesAtOrBelow(const FolderPlace& inner, const FolderPlace& outer);
bool liesAtOrBelow(const std::string& inner, const std::string& outer);

} // namespace run
