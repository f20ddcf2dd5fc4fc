/*
 * Answers the shell folder calls once for the derived folder kinds and supplies the path, name and
 * STRRET helpers they share. A public call goes through guarded() to its private namesake in lower
 * case, which does the work. For a list of several items, bindParentOfLast walks down to the
 * folder that holds the last one, and a one-item copy of that item is handed to that folder's own
 * public call. A list of one item ends at this folder, where item::read decodes it and a virtual
 * hook of the derived class answers. The base keeps no state of its own but the allocator.
 */
#include "host_folders.h"
#include "host_item_menu.h"
#include "shell_namespace.h"
#include "strret_text.h"
#include "task_allocator.h"

#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/registry_store.h"
#include "platform/shell_items.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>

#include <cstring>

namespace shell::host {

namespace {

// Gives an empty string for three cases alike: no host path, no Windows path mapped to it, or a
// mapped path where no folder exists. Callers therefore need to test for empty only.
std::string mappedFolder(const QString& hostPath) {
    if (hostPath.isEmpty())
        return {};
    const auto win = platform::toWindowsPath(hostPath.toLocal8Bit().toStdString());
    return win && platform::folderExists(*win) ? *win : std::string();
}

// "E:\" and below, as opposed to the parsing names of virtual folders.
bool isFileSystemPath(const std::string& path) {
    // Setting bit 0x20 folds upper case to lower, so 'E' (0x45) becomes 'e' (0x65) and one range
    // test covers both. The ':' that starts "::{...}" stays 0x3A and falls below 'a'. The unsigned
    // type keeps bytes above 0x7F from turning negative.
    const auto letter = static_cast<unsigned char>(path.empty() ? 0 : path[0]);
    return path.size() >= 3 && ((letter | 0x20) >= 'a' && (letter | 0x20) <= 'z') &&
           path[1] == ':' && path[2] == '\\';
}

// No item left: what idlCount() == 0 tells, without walking the rest of the list (the sort of
// a large folder asks this several times per comparison).
bool atEnd(CPidl list) {
    // An item starts with its 16-bit size, low byte first, and that size counts its own two bytes:
    // 14 00 means 20 bytes in all. A size of 0 is the terminator, and 1 could not even cover the
    // size field, so it ends the list too. A null list counts as empty.
    return !list || (list[0] | (list[1] << 8)) < 2;
}

// An 8-bit text of a STRRET as the ANSI code page holds it.
QString fromEightBit(std::string_view text) {
    // The length is passed along because a string_view need not end in a null byte.
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

SpecialFolders specialFolders() {
    SpecialFolders f;
    f.documents = mappedFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // The home folder steps in both when the documents folder is missing and when it lies outside
    // the mapped drives. The desktop below has no such substitute and stays empty.
    if (f.documents.empty())
        f.documents = mappedFolder(QDir::homePath());
    f.desktop = mappedFolder(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    return f;
}

HRESULT hresultOf(platform::WinError error) {
    return HresultFromWin32(static_cast<std::uint32_t>(error));
}

// An empty folder gets no separator, so "" and "a" give "a" and not "\a", which would name the
// root of the current drive.
std::string joinPath(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    path += name;
    return path;
}

std::string driveCaption(char letter) {
    const auto volume = platform::driveVolume(letter);
    const std::string label = volume.label.empty() ? "Local Disk" : volume.label;
    return label + " (" + letter + ":)";
}

// Finds loss by converting the bytes back and comparing: a character the local encoding cannot
// hold comes back as something else. A null text yields an empty string with lossless still true,
// so a caller that needs a name must test for empty as well.
std::string toEightBit(const char16_t* text, bool* lossless) {
    if (lossless)
        *lossless = true;
    if (!text)
        return {};
    const QString q = QString::fromUtf16(text);
    const QByteArray bytes = q.toLocal8Bit();
    if (lossless)
        *lossless = QString::fromLocal8Bit(bytes) == q;
    return bytes.toStdString();
}

// On false, parts may still hold the names read before the bad one, so it is of use only after
// true. "a\b/" gives a and b, while "a\\b" with two separators, "\a" and "" are refused.
bool splitRelative(const std::string& text, std::vector<std::string>& parts) {
    parts.clear();
    std::size_t pos = 0;
    // The <= lets the position just past the last character be examined once. There "" is found to
    // be an empty name, and the end of "a\" is recognized as a trailing separator. For "a", pos
    // moves to 2, past the size of 1, and the loop ends.
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of("\\/", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(pos, end - pos);
        // A trailing separator names the same folder; an empty name anywhere else names none.
        if (part.empty() && end == text.size() && !parts.empty())
            break;
        if (part.empty() || part == "." || part == "..")
            return false;
        parts.push_back(std::move(part));
        pos = end + 1;
    }
    return !parts.empty();
}

// The text is copied into a buffer from the shell allocator, which passes to whoever receives the
// StrRet and must be freed through that allocator. out is written only once the allocation has
// succeeded.
HRESULT setWStr(Malloc& malloc, StrRet* out, std::string_view text) {
    const QString q = fromEightBit(text);
    // Counts UTF-16 units, not bytes, plus one for the terminator: "abc" needs 4 units, or 8
    // bytes. The copy takes the 3 units of text and the zero is stored separately.
    const std::size_t units = static_cast<std::size_t>(q.size()) + 1;
    auto* buffer = static_cast<char16_t*>(malloc.Alloc(units * sizeof(char16_t)));
    if (!buffer)
        return E_OUTOFMEMORY;
    std::memcpy(buffer, q.utf16(), (units - 1) * sizeof(char16_t));
    buffer[units - 1] = 0;
    *out = StrRet{};
    out->uType = STRRET_WSTR;
    out->pOleStr = buffer;
    return S_OK;
}

HRESULT setCStr(Malloc& malloc, StrRet* out, std::string_view text) {
    // The >= keeps one byte for the terminator: a text exactly as long as cStr has no room left
    // for it and goes out as WSTR.
    if (text.size() >= sizeof(out->cStr))
        return setWStr(malloc, out, text);
    *out = StrRet{};
    out->uType = STRRET_CSTR;
    std::memcpy(out->cStr, text.data(), text.size());
    out->cStr[text.size()] = 0;
    return S_OK;
}

void setOffset(StrRet* out, std::uint32_t offset) {
    *out = StrRet{};
    out->uType = STRRET_OFFSET;
    out->uOffset = offset;
}

// Only the WSTR answers allocate. The offset answer refers to bytes inside the item, so it means
// something only together with the list it was asked about. A kind outside the enumeration ends in
// E_INVALIDARG.
HRESULT setNormalName(Malloc& malloc, const item::View& v, StrRet* out) {
    switch (v.kind) {
    case item::Kind::Virtual:
        return setWStr(malloc, out, v.name);
    case item::Kind::Drive:
        return setCStr(malloc, out, driveCaption(v.name.front()));
    case item::Kind::Folder:
    case item::Kind::File:
        setOffset(out, item::NameOffset);
        return S_OK;
    }
    return E_INVALIDARG;
}

std::uint32_t folderPathAttributes(const std::string& winPath, std::uint32_t lasting,
                                   std::uint32_t mask, bool& exists) {
    std::uint32_t attrs = lasting;
    exists = true;
    // The file system is asked only for bits in the mask, which keeps plain queries cheap. Without
    // SFGAO_VALIDATE or SFGAO_READONLY nothing is looked up and exists stays true, so true then
    // does not prove that the folder is there.
    if (mask & (SFGAO_VALIDATE | SFGAO_READONLY)) {
        platform::ItemStatus st;
        exists = platform::itemStatus(winPath, st) == platform::WinError::Success;
        if (exists && st.readOnly)
            attrs |= SFGAO_READONLY;
    }
    if ((mask & SFGAO_HASSUBFOLDER) && exists && platform::hasSubfolder(winPath))
        attrs |= SFGAO_HASSUBFOLDER;
    return attrs;
}

// ---- HostFolder: identifiers of several items ----

HRESULT HostFolder::bindParentOfLast(CPidl relative, std::shared_ptr<ShellFolder>* parent,
                                     CPidl* last) {
    if (atEnd(relative))
        return E_INVALIDARG;
    std::shared_ptr<ShellFolder> folder = shared_from_this();
    CPidl p = relative;
    for (CPidl after = item::next(p); !atEnd(after); p = after, after = item::next(p)) {
        // Bind through one item at a time: a one-item copy of p.
        PidlHolder one(malloc(), idlAppendFirst(malloc(), nullptr, p));
        std::shared_ptr<ShellFolder> child;
        const HRESULT hr = folder->BindToObject(one.get(), &child);
        if (Failed(hr))
            return hr;
        folder = std::move(child);
    }
    *parent = std::move(folder);
    *last = p;
    return S_OK;
}

HRESULT HostFolder::bindToObject(CPidl relative, std::shared_ptr<ShellFolder>* out) {
    if (!out)
        return E_INVALIDARG;
    out->reset();
    std::shared_ptr<ShellFolder> parent;
    CPidl last = nullptr;
    if (const HRESULT hr = bindParentOfLast(relative, &parent, &last); Failed(hr))
        return hr;
    // The deeper folder receives a list of one item. If it is a HostFolder too, its own walk stops
    // at itself and reaches bindItem, which ends the recursion.
    if (parent.get() != this) {
        PidlHolder one(malloc(), idlAppendFirst(malloc(), nullptr, last));
        const HRESULT hr = parent->BindToObject(one.get(), out);
        return hr;
    }
    const item::View v = item::read(last);
    if (!v.valid())
        return E_INVALIDARG;
    return bindItem(v, out);
}

int HostFolder::compareItems(int column, const item::View& a, const item::View& b) {
    (void)column;
    // Folders (every kind but a file) before files, then by name.
    const bool fileA = a.kind == item::Kind::File;
    const bool fileB = b.kind == item::Kind::File;
    if (fileA != fileB)
        return fileA ? 1 : -1;
    // Different kinds that are not files sort in the order of their enumeration values, so a
    // rename does not move an item out of its group.
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    return item::compareNames(a.name, b.name);
}

// Compares the first items here and leaves the rest to the folder they name, one level per call.
// The result is no plain status: its low 16 bits hold -1, 0 or 1, and a failure code means that no
// comparison took place.
HRESULT HostFolder::compareIDs(std::intptr_t lParam, CPidl a, CPidl b) {
    const int column = static_cast<int>(lParam & 0xFFFF);
    const bool endA = atEnd(a);
    const bool endB = atEnd(b);
    int order = 0;
    if (endA || endB) {
        order = endA == endB ? 0 : endA ? -1 : 1; // a folder before what lies in it
    } else {
        const item::View va = item::read(a);
        const item::View vb = item::read(b);
        if (!va.valid() || !vb.valid())
            return E_INVALIDARG;
        order = compareItems(column, va, vb);
        // Equal values in another column do not make two items the same, so column 0 breaks the
        // tie. Only a tie there as well lets the comparison go on to deeper items.
        if (order == 0 && column != 0)
            order = compareItems(0, va, vb);
        CPidl restA = item::next(a);
        CPidl restB = item::next(b);
        if (order == 0 && (!atEnd(restA) || !atEnd(restB))) {
            if (atEnd(restA) || atEnd(restB)) {
                order = atEnd(restA) ? -1 : 1;
            } else {
                std::shared_ptr<ShellFolder> child;
                // The first items compared equal, so binding through a serves for both lists. The
                // child's answer is already encoded and is returned as it stands.
                PidlHolder one(malloc(), idlAppendFirst(malloc(), nullptr, a));
                const HRESULT hr = BindToObject(one.get(), &child);
                if (Failed(hr))
                    return hr;
                return child->CompareIDs(lParam, restA, restB);
            }
        }
    }
    const int clamped = order < 0 ? -1 : order > 0 ? 1 : 0;
    // The cast through uint16_t stops the sign from spreading: -1 becomes 0x0000FFFF, a success
    // code. Widened directly it would be 0xFFFFFFFF, whose top bit marks a failure.
    return static_cast<HRESULT>(static_cast<std::uint16_t>(static_cast<std::int16_t>(clamped)));
}

// Reports the bits that all items have in common: 0b110 and 0b011 leave 0b010. inOut carries the
// question in and the answer out, and it is written only at the end, so a failure leaves the
// caller's mask as it was.
HRESULT HostFolder::getAttributesOf(std::uint32_t count, const CPidl* items, std::uint32_t* inOut) {
    if (!inOut || (count > 0 && !items))
        return E_INVALIDARG;
    const std::uint32_t mask = *inOut;
    std::uint32_t all = 0xFFFFFFFFu;
    for (std::uint32_t i = 0; i < count; ++i) {
        // An empty list names this folder itself. A null pointer does not: it skips this branch
        // and is refused by bindParentOfLast.
        if (items[i] && atEnd(items[i])) {
            std::uint32_t bits = 0;
            if (const HRESULT hr = selfAttributes(mask, &bits); Failed(hr))
                return hr;
            all &= bits;
            continue;
        }
        std::shared_ptr<ShellFolder> parent;
        CPidl last = nullptr;
        if (const HRESULT hr = bindParentOfLast(items[i], &parent, &last); Failed(hr))
            return hr;
        if (parent.get() != this) {
            PidlHolder one(malloc(), idlAppendFirst(malloc(), nullptr, last));
            const CPidl lastOne = one.get();
            // The mask goes in as the request, and the call replaces it with the answer for this
            // one item.
            std::uint32_t bits = mask;
            const HRESULT hr = parent->GetAttributesOf(1, &lastOne, &bits);
            if (Failed(hr))
                return hr;
            all &= bits;
            continue;
        }
        const item::View v = item::read(last);
        if (!v.valid())
            return E_INVALIDARG;
        bool exists = true;
        const std::uint32_t bits = itemAttributes(v, mask, exists);
        if ((mask & SFGAO_VALIDATE) && !exists)
            return hresultOf(platform::WinError::FileNotFound);
        all &= bits;
    }
    *inOut = count == 0 ? 0 : (all & mask & ~SFGAO_VALIDATE);
    // With no items the loop leaves all bits set, hence the explicit 0 above. SFGAO_VALIDATE is
    // taken out because it is a request to check and not an attribute.
    return S_OK;
}

// The last item is decoded before any folder is bound, so an unreadable one is refused without the
// walk. A failed walk is reported as E_INVALIDARG, whatever its own error was.
HRESULT HostFolder::getDisplayNameOf(CPidl relative, std::uint32_t flags, StrRet* out) {
    if (!out)
        return E_INVALIDARG;
    if (relative && atEnd(relative))
        return selfDisplayName(flags, out);
    std::shared_ptr<ShellFolder> parent;
    CPidl last = nullptr;
    const item::View v = item::read(last = idlLast(relative));
    if (!v.valid())
        return E_INVALIDARG;
    if (last != relative) { // more than one item
        if (Failed(bindParentOfLast(relative, &parent, &last)) || parent.get() == this)
            return E_INVALIDARG;
        PidlHolder one(malloc(), idlAppendFirst(malloc(), nullptr, last));
        // The child counts an offset from the start of the one-item copy. If 20 bytes of items
        // stand before last in the caller's list, its offset 4 has to become 24.
        const HRESULT hr = parent->GetDisplayNameOf(one.get(), flags, out);
        // An offset names a byte of the list asked about, here of its last item.
        if (Succeeded(hr) && out->uType == STRRET_OFFSET)
            out->uOffset += static_cast<std::uint32_t>(last - relative);
        return hr;
    }
    return itemDisplayName(v, flags, out);
}

HRESULT HostFolder::setNameOf(OwnerWindow owner, CPidl relative, const char16_t* name,
                              std::uint32_t flags, Pidl* out) {
    if (out)
        *out = nullptr;
    std::shared_ptr<ShellFolder> parent;
    CPidl last = nullptr;
    if (const HRESULT hr = bindParentOfLast(relative, &parent, &last); Failed(hr))
        return hr;
    Pidl renamed = nullptr;
    HRESULT hr = S_OK;
    if (parent.get() != this) {
        PidlHolder one(malloc(), idlAppendFirst(malloc(), nullptr, last));
        hr = parent->SetNameOf(owner, one.get(), name, flags, &renamed);
    } else {
        const item::View v = item::read(last);
        if (!v.valid())
            return E_INVALIDARG;
        // A name that the 8-bit encoding cannot hold is refused, since the rename would otherwise
        // give the item a different name from the one asked for.
        bool lossless = true;
        const std::string newName = toEightBit(name, &lossless);
        if (!lossless || !platform::isValidWindowsName(newName))
            return hresultOf(platform::WinError::InvalidName);
        hr = renameItem(v, newName, &renamed);
    }
    if (Failed(hr))
        return hr;
    if (out && renamed) {
        // The new identifier is relative to this folder, as the old one was.
        PidlHolder held(malloc(), renamed);
        Pidl head = idlCopy(malloc(), relative);
        PidlHolder heldHead(malloc(), head);
        // Cuts the copy where the last item begins by zeroing both bytes of its size: [a][b]
        // becomes [a], and the renamed item is joined to that. For a single item the cut is at
        // byte 0, which leaves an empty head. The two holders own the head and the renamed item,
        // while the joined list goes to the caller.
        head[last - relative] = head[last - relative + 1] = 0;
        *out = idlConcat(malloc(), head, renamed);
        return S_OK;
    }
    // Without an out pointer nobody takes the new identifier, so it is given back here.
    idlFree(malloc(), renamed);
    return S_OK;
}

// It is all or nothing: one item that is empty, fails to give its name or has no drive path ends
// the call, and no menu is made for the others.
HRESULT HostFolder::getContextMenuOf(std::uint32_t count, const CPidl* items,
                                     std::shared_ptr<ContextMenu>* out) {
    if (count == 0 || !items)
        return E_INVALIDARG;
    std::vector<std::string> paths;
    paths.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (atEnd(items[i]))
            return E_INVALIDARG;
        StrRet name{};
        if (const HRESULT hr = getDisplayNameOf(items[i], SHGDN_FORPARSING, &name); Failed(hr))
            return hr;
        // The list goes along with the name because an offset answer can only be read from the
        // bytes of the list it was asked about.
        std::string path = strRetToText(malloc(), name, items[i]);
        if (!isFileSystemPath(path))
            return E_NOINTERFACE;
        paths.push_back(std::move(path));
    }
    *out = std::make_shared<HostItemMenu>(std::move(paths),
                                          platform::RegistryStore(folderVerbStore()));
    return S_OK;
}

// ---- The interface: no exception leaves a call ----

namespace {
// Every interface call that can allocate runs its work in here. Out pointers that must be null
// after a failure are cleared before entering or as the first step of the work, so they are null
// after a bad_alloc too.
template <class Call> HRESULT guarded(Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
} // namespace

HRESULT HostFolder::ParseDisplayName(OwnerWindow owner, const char16_t* displayName,
                                     std::uint32_t* eaten, Pidl* out, std::uint32_t* attributes) {
    (void)owner; // nothing here shows a window
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    return guarded([&] {
        bool lossless = true;
        const std::string text = toEightBit(displayName, &lossless);
        // An empty text also covers a null displayName, which is what allows its length to be
        // taken further down.
        if (!lossless || text.empty())
            return E_INVALIDARG;
        Pidl list = nullptr;
        if (const HRESULT hr = parseDisplayName(text, &list); Failed(hr))
            return hr;
        // Holds the list while the attributes are asked for, so a failure there frees it and out
        // stays null. release() hands it to the caller only after the last step that can fail.
        PidlHolder held(malloc(), list);
        if (attributes) {
            const CPidl item = list;
            if (const HRESULT hr = getAttributesOf(1, &item, attributes); Failed(hr))
                return hr;
        }
        // The whole name counts as consumed, measured in the caller's UTF-16 units and not in the
        // bytes of the converted text, which can differ in number.
        if (eaten)
            *eaten = static_cast<std::uint32_t>(std::char_traits<char16_t>::length(displayName));
        *out = held.release();
        return S_OK;
    });
}

HRESULT HostFolder::EnumObjects(OwnerWindow owner, std::uint32_t flags,
                                std::shared_ptr<EnumIdList>* out) {
    (void)owner;
    if (!out)
        return E_INVALIDARG;
    out->reset();
    return guarded([&] { return enumObjects(flags, out); });
}

HRESULT HostFolder::BindToObject(CPidl relative, std::shared_ptr<ShellFolder>* out) {
    return guarded([&] { return bindToObject(relative, out); });
}

HRESULT HostFolder::CompareIDs(std::intptr_t lParam, CPidl a, CPidl b) {
    return guarded([&] { return compareIDs(lParam, a, b); });
}

HRESULT HostFolder::GetAttributesOf(std::uint32_t count, const CPidl* items, std::uint32_t* inOut) {
    return guarded([&] { return getAttributesOf(count, items, inOut); });
}

HRESULT HostFolder::GetDisplayNameOf(CPidl relative, std::uint32_t flags, StrRet* out) {
    return guarded([&] { return getDisplayNameOf(relative, flags, out); });
}

HRESULT HostFolder::SetNameOf(OwnerWindow owner, CPidl relative, const char16_t* name,
                              std::uint32_t flags, Pidl* out) {
    // Cleared here as well as in setNameOf, so that the caller sees null however the guarded work
    // ends early.
    if (out)
        *out = nullptr;
    return guarded([&] { return setNameOf(owner, relative, name, flags, out); });
}

HRESULT HostFolder::GetContextMenuOf(OwnerWindow owner, std::uint32_t count, const CPidl* items,
                                     std::shared_ptr<ContextMenu>* out) {
    (void)owner; // the menu shows nothing until it is tracked
    if (!out)
        return E_INVALIDARG;
    out->reset();
    return guarded([&] { return getContextMenuOf(count, items, out); });
}

} // namespace shell::host
