/*
 * Encodes and decodes the single items that the host namespace's identifier lists are made of, and
 * orders names. The makers for each kind of item choose kind, attributes and name, and make writes
 * them in the layout that read checks and takes apart. next steps through a list, and compareNames
 * adds a tie-break to compareFolded.
 */
#include "item_data.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace shell::item {

View read(CPidl list) {
    // Kind, attrs and name may be filled in before the last check fails, so callers must test
    // valid() first. name points into the list and must not outlive it.
    View v;
    if (!list)
        return v;
    const auto cb = static_cast<std::uint16_t>(list[0] | (list[1] << 8));
    // Kind, attributes and at least the name's NUL, which must be the item's last byte.
    if (cb < NameOffset + 1 || list[cb - 1] != 0)
        return v;
    const std::uint8_t kind = list[KindOffset];
    if (kind < 1 || kind > 4)
        return v;
    v.kind = static_cast<Kind>(kind);
    v.attrs = static_cast<std::uint32_t>(list[AttrsOffset]) |
              static_cast<std::uint32_t>(list[AttrsOffset + 1]) << 8 |
              static_cast<std::uint32_t>(list[AttrsOffset + 2]) << 16 |
              static_cast<std::uint32_t>(list[AttrsOffset + 3]) << 24;
    const char* name = reinterpret_cast<const char*>(list + NameOffset);
    // strlen stays within the item because its last byte is known to be NUL.
    v.name = std::string_view(name, std::strlen(name));
    // A name field of ab, NUL, cd, NUL has cb 13, but strlen finds 2 and 7 + 2 + 1 is 10.
    if (NameOffset + v.name.size() + 1 != cb)
        return v; // a NUL inside the name: not an item of ours
    v.size = cb;
    v.ok = true;
    return v;
}

Pidl make(Malloc& malloc, Kind kind, std::uint32_t attrs, std::string_view name) {
    const std::size_t cb = NameOffset + name.size() + 1;
    // cb may reach 65533, which allows a name of 65525 bytes. A NUL inside the name is refused
    // because read would reject the item.
    if (cb > std::numeric_limits<std::uint16_t>::max() - 2 ||
        name.find('\0') != std::string_view::npos)
        return nullptr;
    auto* list = static_cast<Pidl>(malloc.Alloc(cb + 2));
    if (!list)
        throw std::bad_alloc();
    attrs &= LastingBits;
    list[0] = static_cast<std::uint8_t>(cb & 0xFF);
    list[1] = static_cast<std::uint8_t>(cb >> 8);
    list[KindOffset] = static_cast<std::uint8_t>(kind);
    for (int i = 0; i < 4; ++i)
        list[AttrsOffset + i] = static_cast<std::uint8_t>(attrs >> (8 * i));
    std::memcpy(list + NameOffset, name.data(), name.size());
    list[cb - 1] = 0;
    list[cb] = list[cb + 1] = 0;
    return list;
}

Pidl makeMyComputer(Malloc& malloc) {
    return make(malloc, Kind::Virtual, SFGAO_FOLDER | SFGAO_FILESYSANCESTOR, MyComputerKey);
}

Pidl makeMyDocuments(Malloc& malloc) {
    return make(malloc, Kind::Virtual, SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR,
                MyDocumentsKey);
}

Pidl makeDrive(Malloc& malloc, char letter, bool removable) {
    // There is no closing NUL in this array, so its length is passed explicitly.
    const char root[] = {letter, ':', '\\'};
    return make(malloc, Kind::Drive,
                SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR |
                    (removable ? SFGAO_REMOVABLE : 0u),
                std::string_view(root, 3));
}

Pidl makeFileSystemItem(Malloc& malloc, std::string_view name, bool isDirectory, bool isLink) {
    std::uint32_t attrs = SFGAO_FILESYSTEM;
    // The link test comes first so that a link to a directory gets no folder bit, and isFolder()
    // is false for it.
    if (isLink)
        attrs |= SFGAO_LINK;
    else if (isDirectory)
        attrs |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    if (!name.empty() && name.front() == '.')
        attrs |= SFGAO_HIDDEN;
    return make(malloc, isDirectory && !isLink ? Kind::Folder : Kind::File, attrs, name);
}

CPidl next(CPidl list) {
    if (!list)
        return nullptr;
    const auto cb = static_cast<std::uint16_t>(list[0] | (list[1] << 8));
    // At the terminator the same position comes back, so a loop must stop on an empty list, not on
    // nullptr.
    return cb < 2 ? list : list + cb;
}

int compareFolded(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned values make bytes from 0x80 up sort after ASCII even where char is signed.
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

int compareNames(std::string_view a, std::string_view b) {
    if (const int folded = compareFolded(a, b); folded != 0)
        return folded;
    // README and readme fold to the same name; the exact bytes put README first, as R is 0x52 and
    // r is 0x72.
    const int exact = a.compare(b);
    return exact < 0 ? -1 : exact > 0 ? 1 : 0;
}

} // namespace shell::item
