#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A read-ahead for the folder walks: a few threads list the folders a depth-first walk will
// enter next, in the walk's own order and a bounded number of folders ahead of it, so that the
// walk finds them in the kernel's cache instead of waiting for the disk one folder at a time.
//
// It only reads: nothing it sees reaches the walk, which makes every call it decides on itself,
// at the moment it decides. A folder that changes after it was read ahead costs at most a
// listing read in vain. It holds a bounded window (the folders listed ahead of the walk and the
// folders found in them still to list), never the tree; it follows no link below its roots.
namespace platform {

// How the walks read ahead, process-wide: threads 0 turns the read-ahead off.
struct ReadAheadSettings {
    int threads = 16;     // listing threads per walk; they mostly wait on the disk
    int window = 1024;    // folders listed ahead of the walk at most
    bool adaptive = true; // pause while the walk finds everything in the cache already
    // Folders found in listings and not listed yet, at most: beyond it the ones the walk reaches
    // last are forgotten (the walk reads them itself, and the read-ahead starts again there).
    int mostFound = 4096;
};
void setReadAheadSettings(const ReadAheadSettings& settings);
[[nodiscard]] ReadAheadSettings readAheadSettings();

enum class ReadAheadDepth {
    Listings,  // the folders' listings
    Attributes // their listings and the attributes of every entry (for the size walk)
};

class ReadAhead {
  public:
    // Reads ahead below the host folder root, in the order of a walk that lists each folder's
    // entries as the host gives them and enters its folders depth first. Each folder's
    // counterpart at the same place below each of companions (the other side of a mirror) is
    // listed with it. With the read-ahead off (readAheadSettings().threads 0) it does nothing.
    ReadAhead(const std::string& root, const std::vector<std::string>& companions,
              ReadAheadDepth depth = ReadAheadDepth::Listings);
    ~ReadAhead(); // stops and joins its threads
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The walk enters the folder at this host path (root or below it): the window moves on.
    void entering(const std::string& hostPath);

    // What it did so far, for the benchmarks and tests.
    struct Counts {
        std::uint64_t listed = 0;   // folders of the walked tree read ahead
        std::uint64_t restarts = 0; // the walk came to a folder it did not expect
        std::uint64_t pauses = 0;   // paused while the walk ran from the cache
        std::size_t mostHeld = 0;   // the most folders held at once (window and found)
    };
    [[nodiscard]] Counts counts() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
