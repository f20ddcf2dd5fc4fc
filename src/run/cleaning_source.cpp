#include "cleaning_source.h"

#include "run_texts.h"

#include <utility>

namespace run {

using platform::FolderHandle;

namespace {

// The source child to clean against: opened inside the source folder, or by its path when it
// is a link (or the source folder could not be held). An unopened handle makes the cleaning
// look at the source by paths.
void openCounterpart(const FolderHandle& src, const std::string& name, const std::string& subSource,
                     FolderHandle& out) {
    if (src.isOpen() && platform::succeeded(src.openChild(name, out)))
        return;
    (void)FolderHandle::open(subSource, out, platform::LinkRule::Follow);
}

} // namespace

const FolderHandle& CleaningSource::handle() {
    if (m_parent != nullptr) {
        openCounterpart(m_parent->handle(), m_name, m_path, m_handle);
        m_parent = nullptr;
    }
    return m_handle;
}

CleaningSource::Listed CleaningSource::listed(const std::string& name, platform::WinError& why) {
    if (!m_read)
        readListing();
    why = m_error;
    if (m_error != platform::WinError::Success)
        return Listed::Unknown;
    const auto found = m_names.find(name);
    if (found == m_names.end())
        return Listed::Absent;
    return found->second ? Listed::Folder : Listed::Other;
}

template <typename Listing> void CleaningSource::readFrom(Listing& listing) {
    platform::DirEntry entry;
    while (listing.next(entry))
        m_names[entry.name] = entry.isDirectory;
    m_error = listing.error();
}

void CleaningSource::readListing() {
    m_read = true;
    const FolderHandle& folder = handle();
    if (folder.isOpen()) {
        platform::FolderListing listing(folder, platform::ListDetail::NamesAndKinds, true);
        if (!listing.isOpen())
            m_error = listing.error();
        else
            readFrom(listing);
    } else {
        platform::DirListing listing(diskPath(m_path), platform::ListDetail::NamesAndKinds, true);
        if (!listing.isOpen())
            m_error = listing.error();
        else
            readFrom(listing);
    }
    if (m_error != platform::WinError::Success)
        m_names.clear();
}

} // namespace run
