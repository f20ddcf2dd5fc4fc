#pragma once
#include "item_id_list.h"
#include "shell_types.h"

#include <cstdint>
#include <string>
#include <string_view>

// The data of one item of the host namespace, decided once:
//
//   offset 0  size   16-bit little-endian, counting these two bytes (the ITEMIDLIST rule)
//   offset 2  kind   1 virtual folder, 2 drive, 3 folder, 4 file
//   offset 3  attrs  32-bit little-endian: the item's lasting SFGAO bits, those that only
//                    change when the item is renamed or replaced: FOLDER, FILESYSTEM,
//                    FILESYSANCESTOR, LINK, HIDDEN, REMOVABLE
//   offset 7  name   8-bit text (the host's bytes, as every path of the program), then a NUL:
//                    a virtual folder's fixed key ("My Computer", "My Documents"), a drive's
//                    root ("E:\"), a folder's or file's name within its folder
//
// No times, sizes or counts are held, so a folder whose contents change keeps byte-identical
// identifiers (its node survives a refresh), and a rename changes the bytes. What may change
// without a rename (HASSUBFOLDER, READONLY, CANRENAME, the drive's label) is looked up when
// asked for. A symbolic link is a file item with LINK, whatever it points at: the namespace
// never descends into one.
namespace shell::item {

enum class Kind : std::uint8_t { Virtual = 1, Drive = 2, Folder = 3, File = 4 };

constexpr std::size_t KindOffset = 2;
constexpr std::size_t AttrsOffset = 3;
constexpr std::size_t NameOffset = 7; // the STRRET_OFFSET of a name within its item

// The bits an item carries in its bytes.
constexpr std::uint32_t LastingBits = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR |
                                      SFGAO_LINK | SFGAO_HIDDEN | SFGAO_REMOVABLE;

// The keys of the two virtual folders.
constexpr std::string_view MyComputerKey = "My Computer";
constexpr std::string_view MyDocumentsKey = "My Documents";

// One item read from a list; valid() is false for bytes that are no item of this namespace.
struct View {
    Kind kind = Kind::File;
    std::uint32_t attrs = 0;
    std::string_view name;
    std::uint16_t size = 0; // the item's size field
    bool ok = false;
    [[nodiscard]] bool valid() const { return ok; }
    [[nodiscard]] bool isFileSystemItem() const {
        return ok && (kind == Kind::Folder || kind == Kind::File);
    }
    [[nodiscard]] bool isFolder() const { return ok && (attrs & SFGAO_FOLDER); }
};

// The first item of a list (nullptr or an empty list give an invalid view).
View read(CPidl list);

// A one-item list from the allocator; throws std::bad_alloc when it gives nothing. Only the
// lasting bits of attrs are kept. A name too long for one item gives nullptr.
Pidl make(Malloc& malloc, Kind kind, std::uint32_t attrs, std::string_view name);

Pidl makeMyComputer(Malloc& malloc);
Pidl makeMyDocuments(Malloc& malloc);
// The drive item of a letter ("E:\"); removable adds SFGAO_REMOVABLE.
Pidl makeDrive(Malloc& malloc, char letter, bool removable);
// A folder or file item; a dot name is hidden, a link is a file item with LINK.
Pidl makeFileSystemItem(Malloc& malloc, std::string_view name, bool isDirectory, bool isLink);

// The item after the first (the terminator when there is none); nullptr for nullptr.
CPidl next(CPidl list);

// Names in the order of the program's own comparisons: A to Z fold, other bytes as they are;
// names equal that way are ordered by their exact bytes, so that two names differing only in
// case are two items. Negative, zero or positive.
int compareNames(std::string_view a, std::string_view b);
// The first part of that order alone: A to Z fold, no tie-break (extensions, for the type).
int compareFolded(std::string_view a, std::string_view b);

} // namespace shell::item
