#pragma once
#include "platform/file_system.h"
#include "platform/folder_handle.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace run {

// The source folder a destination folder is cleaned against, opened the first time the
// cleaning looks into it: a destination folder that holds no folder (most of them) never
// needs it. Unopened, it makes the cleaning look at the source by paths.
class CleaningSource {
  public:
    // What the source folder's listing shows under a name.
    enum class Listed { Folder, Other, Absent, Unknown };

    CleaningSource(platform::FolderHandle opened, std::string path)
        : m_handle(std::move(opened)), m_path(std::move(path)) {}
    // The child name of parent, at subSource; parent outlives it (it is the caller's).
    CleaningSource(CleaningSource& parent, const std::string& name, const std::string& subSource)
        : m_parent(&parent), m_name(name), m_path(subSource) {}

    const platform::FolderHandle& handle();

    // The evidence a removal needs: the source folder's listing, read in full once (Unknown,
    // with why, when it could not be read to its end).
    Listed listed(const std::string& name, platform::WinError& why);
    // Whether the failed listing was reported already (it is reported once).
    bool takeReport() { return !std::exchange(m_reported, true); }

  private:
    template <typename Listing> void readFrom(Listing& listing);
    void readListing();

    platform::FolderHandle m_handle;
    CleaningSource* m_parent = nullptr; // set until the folder was opened
    std::string m_name;
    std::string m_path;
    bool m_read = false;
    bool m_reported = false;
    platform::WinError m_error = platform::WinError::Success;
    std::unordered_map<std::string, bool> m_names; // name to "is a folder"
};

} // namespace run
