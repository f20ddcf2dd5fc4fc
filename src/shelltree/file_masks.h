#pragma once
#include <string>
#include <vector>

// The file masks of the shell tree: a FileMask text split at ";" into masks, and the match of a
// name against them. The match never backtracks: a literal after "*" is taken at its first
// occurrence only, as the stored masks have always behaved ('*.txt' fails 'a.txt.txt').
namespace shelltree {

// The masks of a FileMask text: trimmed, the empty ones left out; an empty text is "*.*".
std::vector<std::string> parseFileMask(const std::string& value);
// The masks joined with ";" (no trailing ";").
std::string joinFileMask(const std::vector<std::string>& masks);

bool MaskMatch(const std::string& name, const std::string& mask);
// True for an empty list; otherwise whether one of the masks matches.
bool MatchesAnyMask(const std::string& name, const std::vector<std::string>& masks);

} // namespace shelltree
