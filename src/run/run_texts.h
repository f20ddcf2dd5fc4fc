#pragma once
#include <cstdint>
#include <string>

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

// Whether the folder inner is outer or lies below it, judged on the host folders the two
// Windows paths name (links resolved), so that two drive letters over one host tree count.
bool liesAtOrBelow(const std::string& inner, const std::string& outer);

} // namespace run
