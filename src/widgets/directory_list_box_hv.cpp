/*
 * Shows a folder as a short tree: the path is cut into its root, the folders on the way and the
 * folder itself, and the subfolders are read, sorted and put beneath. rebuildlist works from
 * m_directory and hands its entries to the base from top to bottom, between clearEntries and
 * endEntries.
 */
#include "directory_list_box_hv.h"

#include "platform/file_system.h"

std::string joinpath(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

int TDirectoryListBoxHV::readfoldernames(const std::string& folder,
                                         std::vector<std::string>& list) {
    // The listing yields every entry, hidden and system ones among them.
    int count = 0;
    platform::DirListing listing(folder, platform::ListDetail::NamesAndKinds);
    platform::DirEntry entry;
    while (listing.next(entry)) {
        if (entry.isDirectory && entry.name != "." && entry.name != "..") {
            list.push_back(entry.name);
            ++count;
        }
    }
    setListingError(listing.error());
    return count;
}

namespace {

// The drive part with its backslash: "C:\", or "\\server\share\" for a network path.
std::string rootOf(const std::string& d) {
    // For "\\srv\pub\x" the second backslash after the leading pair ends the root, giving
    // "\\srv\pub\". A path that ends with the share has none there, so the whole text is taken and
    // the backslash added.
    if (d.size() >= 2 && d[0] == '\\' && d[1] == '\\') {
        std::size_t end = d.find('\\', 2);
        if (end != std::string::npos)
            end = d.find('\\', end + 1);
        return (end == std::string::npos ? d : d.substr(0, end)) + "\\";
    }
    return d.substr(0, 2) + "\\";
}

} // namespace

void TDirectoryListBoxHV::rebuildlist() {
    using widgets::EntryKind;
    const std::string& d = m_directory;
    clearEntries();
    const std::string root = rootOf(d);
    const auto volume = platform::volumeInformation(root);
    setCaseFlags(volume.casePreserving || volume.caseSensitive, volume.caseSensitive);

    std::string rest;
    int level = 0;
    // Only a network root has a backslash as its second character. It goes in as one entry, since
    // cutting it at its backslashes would give empty names. The size check is needed because d may
    // lack the final backslash of root, and substr throws when it starts past the end.
    if (root.size() > 1 && root[1] == '\\') {
        addEntry(root, EntryKind::Opened);
        rest = d.size() > root.size() ? d.substr(root.size()) : std::string();
        level = 1;
    } else {
        rest = d;
    }
    if (!rest.empty()) {
        // "C:\" ends with a backslash and stays whole as the current entry. "C:\A\B" gives "C:\"
        // and "A" as opened entries and leaves "B" as the current one.
        if (rest.back() != '\\') {
            for (std::size_t slash = rest.find('\\'); slash != std::string::npos;
                 slash = rest.find('\\')) {
                std::string name = rest.substr(0, slash);
                // The drive gets back the backslash the cut took away; a network path starts at
                // level 1, so its folder names stay bare.
                if (level == 0)
                    name += "\\";
                rest.erase(0, slash + 1);
                addEntry(name, EntryKind::Opened);
                ++level;
            }
        }
        addEntry(rest, EntryKind::Current);
    }
    // Taken before the subfolders are added, so it is the index of the folder itself, or of the
    // share when nothing follows the root.
    const int selected = static_cast<int>(entries().size()) - 1;

    std::vector<std::string> names;
    readfoldernames(d, names);
    widgets::sortFolderNames(names);
    for (const auto& name : names)
        addEntry(name, EntryKind::Closed);
    endEntries(selected);
}
