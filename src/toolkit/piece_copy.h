#pragma once
#include <cstdint>
#include <string>

namespace platform {
class DialogService;
}

namespace toolkit {

constexpr std::size_t PieceBufferSize = 8191;

// Appends bytes first..last (1-based, both included) of source to the end of destination,
// creating destination when missing. Reports failures in error boxes and trace lines.
// Answers true when every byte asked for (up to the end of source) was written.
bool fpieceapp(platform::DialogService& dialogs, const std::string& source, std::int64_t first,
               std::int64_t last, const std::string& destination);

// Makes destination a copy of source with source's last-write time. The copy is built in a
// temporary file beside destination and renamed over it only when whole, so any failure
// leaves destination as it was; answers whether destination was replaced.
bool fcopykeepage(platform::DialogService& dialogs, const std::string& source,
                  const std::string& destination);

} // namespace toolkit
