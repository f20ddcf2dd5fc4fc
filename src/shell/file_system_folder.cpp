#include "host_folders.h"

#include "platform/file_system.h"
#include "platform/shell_items.h"

#include <algorithm>

namespace shell::host {

// ---- HostEnumerator ----

// A listing of folders alone (what a folder tree asks for) is read whole at the first request
// and handed out in the order that CompareIDs gives in column 0 (by name), as a volume that
// keeps its folders sorted lists them: a caller that sorts the items finds them in order
// already, after one cheap sort of names here. A listing with files streams in the host's
// order: a caller that wants only the first item (a tree probing a folder of files for an
// expand button) then reads no more of a large folder than that. No look at each entry beyond
// what the listing tells: whether a folder holds folders is asked of the disk only for the
// items someone asks about (a tree asks for the rows it shows), not for every entry.
struct HostEnumerator::Listing {
    // One wanted entry; its name lies in names.
    struct Entry {
        std::uint64_t head; // the first 8 bytes of the name, A to Z folded, big-endian, 0-padded
        std::uint32_t offset;
        std::uint32_t size;
        bool file; // files and links come after the folders
        bool isDirectory;
        bool isLink;
    };

    explicit Listing(const std::string& folder) : listing(folder, false) {}
    platform::ShellListing listing;
    std::string names;
    std::vector<Entry> entries; // the wanted ones, in the order handed out once read
    std::size_t next = 0;
    bool read = false;

    [[nodiscard]] std::string_view nameOf(const Entry& e) const {
        return std::string_view(names).substr(e.offset, e.size);
    }
    void readAll(std::uint32_t flags);
};

namespace {

std::uint64_t foldedHead(std::string_view name) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        auto c = static_cast<unsigned char>(i < name.size() ? name[i] : 0);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        head = head << 8 | c;
    }
    return head;
}

} // namespace

void HostEnumerator::Listing::readAll(std::uint32_t flags) {
    read = true;
    platform::ShellEntry entry;
    while (listing.next(entry)) {
        if (entry.name.front() == '.' && !(flags & SHCONTF_INCLUDEHIDDEN))
            continue;
        if (!(flags & (entry.isDirectory ? SHCONTF_FOLDERS : SHCONTF_NONFOLDERS)))
            continue;
        entries.push_back({foldedHead(entry.name), static_cast<std::uint32_t>(names.size()),
                           static_cast<std::uint32_t>(entry.name.size()),
                           !entry.isDirectory || entry.isLink, entry.isDirectory, entry.isLink});
        names += entry.name;
    }
    // The names hold no NUL, so the padded heads order as the names' folded bytes do, a
    // shorter name first; equal heads leave it to the whole names.
    std::sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
        if (a.file != b.file)
            return b.file;
        if (a.head != b.head)
            return a.head < b.head;
        return item::compareNames(nameOf(a), nameOf(b)) < 0;
    });
}

HostEnumerator::HostEnumerator(std::shared_ptr<Malloc> malloc, std::vector<Maker> fixed,
                               std::string listedFolder, std::uint32_t flags)
    : m_malloc(std::move(malloc)), m_fixed(std::move(fixed)), m_folder(std::move(listedFolder)),
      m_flags(flags) {}

HostEnumerator::~HostEnumerator() = default;

HRESULT HostEnumerator::open() {
    m_nextFixed = 0;
    m_listing.reset();
    if (m_folder.empty())
        return S_OK;
    m_listing = std::make_unique<Listing>(m_folder);
    if (!m_listing->listing.isOpen()) {
        const auto error = m_listing->listing.error();
        m_listing.reset();
        return hresultOf(error == platform::WinError::Success ? platform::WinError::PathNotFound
                                                              : error);
    }
    return S_OK;
}

HRESULT HostEnumerator::Reset() {
    return open();
}

HRESULT HostEnumerator::nextOne(Pidl* out) {
    while (m_nextFixed < m_fixed.size()) {
        if ((*out = m_fixed[m_nextFixed++](*m_malloc)) != nullptr)
            return S_OK;
    }
    if (!m_listing)
        return S_FALSE;
    Listing& listed = *m_listing;
    if (!(m_flags & SHCONTF_NONFOLDERS)) {
        if (!listed.read)
            listed.readAll(m_flags);
        while (listed.next < listed.entries.size()) {
            const Listing::Entry& entry = listed.entries[listed.next++];
            if ((*out = item::makeFileSystemItem(*m_malloc, listed.nameOf(entry), entry.isDirectory,
                                                 entry.isLink)) != nullptr)
                return S_OK;
        }
    } else {
        platform::ShellEntry entry;
        while (listed.listing.next(entry)) {
            if (entry.name.front() == '.' && !(m_flags & SHCONTF_INCLUDEHIDDEN))
                continue;
            if (!(m_flags & (entry.isDirectory ? SHCONTF_FOLDERS : SHCONTF_NONFOLDERS)))
                continue;
            if ((*out = item::makeFileSystemItem(*m_malloc, entry.name, entry.isDirectory,
                                                 entry.isLink)) != nullptr)
                return S_OK;
        }
    }
    const auto error = m_listing->listing.error();
    return error == platform::WinError::Success ? S_FALSE : hresultOf(error);
}

HRESULT HostEnumerator::Next(std::uint32_t celt, Pidl* out, std::uint32_t* fetched) {
    if (fetched)
        *fetched = 0;
    if (!out || (celt != 1 && !fetched))
        return E_INVALIDARG;
    std::uint32_t got = 0;
    HRESULT hr = S_OK;
    try {
        while (got < celt && (hr = nextOne(&out[got])) == S_OK)
            ++got;
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (fetched)
        *fetched = got;
    if (got == celt)
        return S_OK;
    return Failed(hr) && got == 0 ? hr : S_FALSE;
}

// ---- FileSystemFolder ----

HRESULT FileSystemFolder::enumObjects(std::uint32_t flags, std::shared_ptr<EnumIdList>* out) {
    auto e = std::make_shared<HostEnumerator>(mallocPtr(), std::vector<HostEnumerator::Maker>{},
                                              m_path, flags);
    if (const HRESULT hr = e->open(); Failed(hr))
        return hr;
    (void)renamesHere(true); // what the items listed now are asked next
    *out = std::move(e);
    return S_OK;
}

HRESULT FileSystemFolder::parseParts(const std::vector<std::string>& parts, Pidl* out) {
    Pidl list = idlEmpty(malloc());
    std::string path = m_path;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        path = joinPath(path, parts[i]);
        platform::ItemStatus st;
        auto error = platform::itemStatus(path, st);
        // Only a real folder has items: nothing lies below a file or a link.
        const bool onTheWay = i + 1 < parts.size();
        if (error == platform::WinError::Success && onTheWay && !st.isDirectory)
            error = platform::WinError::PathNotFound;
        if (error == platform::WinError::FileNotFound && onTheWay)
            error = platform::WinError::PathNotFound; // a missing folder on the way
        Pidl one = error == platform::WinError::Success
                       ? item::makeFileSystemItem(malloc(), parts[i], st.isDirectory, st.isLink)
                       : nullptr;
        if (!one) {
            idlFree(malloc(), list);
            return hresultOf(
                error == platform::WinError::Success ? platform::WinError::FilenameTooLong : error);
        }
        Pidl longer = idlAppendFirst(malloc(), list, one);
        idlFree(malloc(), one);
        idlFree(malloc(), list);
        list = longer;
    }
    *out = list;
    return S_OK;
}

HRESULT FileSystemFolder::parseDisplayName(const std::string& text, Pidl* out) {
    std::vector<std::string> parts;
    // Names within this folder only: no drive, no root, nothing that climbs out.
    if (text.find(':') != std::string::npos || text[0] == '\\' || text[0] == '/' ||
        !splitRelative(text, parts))
        return E_INVALIDARG;
    return parseParts(parts, out);
}

HRESULT FileSystemFolder::bindItem(const item::View& v, std::shared_ptr<ShellFolder>* out) {
    // A file, or a link to anything, is no folder to enter.
    if (v.kind != item::Kind::Folder)
        return E_INVALIDARG;
    *out = std::make_shared<FileSystemFolder>(mallocPtr(), joinPath(m_path, v.name));
    return S_OK;
}

int FileSystemFolder::compareItems(int column, const item::View& a, const item::View& b) {
    const int byKind = HostFolder::compareItems(0, a, b);
    if (column == 0 || !a.isFileSystemItem() || !b.isFileSystemItem())
        return byKind;
    if ((a.kind == item::Kind::File) != (b.kind == item::Kind::File))
        return byKind; // folders before files in every column
    auto extension = [](std::string_view name) {
        const auto dot = name.find_last_of('.');
        return dot == std::string_view::npos || dot == 0 ? std::string_view()
                                                         : name.substr(dot + 1);
    };
    int order = 0;
    if (column == 2) {
        order = item::compareFolded(extension(a.name), extension(b.name));
    } else if (column == 1 || column == 3) {
        platform::ItemStatus sa, sb;
        (void)platform::itemStatus(joinPath(m_path, a.name), sa);
        (void)platform::itemStatus(joinPath(m_path, b.name), sb);
        if (column == 1)
            order = sa.size < sb.size ? -1 : sa.size > sb.size ? 1 : 0;
        else
            order = sa.lastWrite < sb.lastWrite ? -1 : sa.lastWrite > sb.lastWrite ? 1 : 0;
    }
    return order != 0 ? order : byKind;
}

bool FileSystemFolder::renamesHere(bool lookAgain) {
    int known = m_renames.load(std::memory_order_relaxed);
    if (known < 0 || lookAgain) {
        // The layer renames an item unless the folder holding it is read-only.
        platform::ItemStatus self;
        known = platform::itemStatus(m_path, self) == platform::WinError::Success &&
                self.isDirectory && !self.readOnly;
        m_renames.store(known, std::memory_order_relaxed);
    }
    return known == 1;
}

std::uint32_t FileSystemFolder::itemAttributes(const item::View& v, std::uint32_t mask,
                                               bool& exists) {
    exists = false;
    if (!v.isFileSystemItem())
        return 0;
    std::uint32_t attrs = v.attrs & item::LastingBits;
    exists = true;
    // The item itself is looked at only for what needs it: one look per folder item asked
    // about for HASSUBFOLDER (its link count), none for the bits its identifier carries.
    if (mask & (SFGAO_VALIDATE | SFGAO_READONLY)) {
        platform::ItemStatus st;
        exists = platform::itemStatus(joinPath(m_path, v.name), st) == platform::WinError::Success;
        if (exists && st.readOnly)
            attrs |= SFGAO_READONLY;
    }
    if ((mask & SFGAO_CANRENAME) && exists && renamesHere(false))
        attrs |= SFGAO_CANRENAME;
    if ((mask & SFGAO_HASSUBFOLDER) && exists && v.kind == item::Kind::Folder) {
        if (platform::hasSubfolder(joinPath(m_path, v.name)))
            attrs |= SFGAO_HASSUBFOLDER;
    }
    return attrs;
}

HRESULT FileSystemFolder::itemDisplayName(const item::View& v, std::uint32_t flags, StrRet* out) {
    if (!v.isFileSystemItem() || !(flags & SHGDN_FORPARSING) || (flags & SHGDN_INFOLDER))
        return setNormalName(malloc(), v, out);
    return setWStr(malloc(), out, joinPath(m_path, v.name));
}

HRESULT FileSystemFolder::renameItem(const item::View& v, const std::string& newName, Pidl* out) {
    if (!v.isFileSystemItem())
        return hresultOf(platform::WinError::AccessDenied);
    const bool isLink = (v.attrs & SFGAO_LINK) != 0;
    if (newName != v.name) {
        const auto error = platform::moveFile(joinPath(m_path, v.name), joinPath(m_path, newName));
        if (error != platform::WinError::Success) {
            if (error == platform::WinError::AccessDenied)
                (void)renamesHere(true);
            return hresultOf(error);
        }
    }
    *out = item::makeFileSystemItem(malloc(), newName, v.kind == item::Kind::Folder, isLink);
    return *out ? S_OK : hresultOf(platform::WinError::FilenameTooLong);
}

} // namespace shell::host
