// The identifier-list operations for the tests, built only when the shell namespace library
// (which has its own) is not part of the build.
#include "shell/item_id_list.h"

#include <cstring>
#include <new>

namespace shell {
namespace {

// Walks and builds item identifier lists held as plain bytes. An item starts with its own size in
// two bytes, low byte first and counting themselves, and a size of zero ends the list. The loops
// step from size to size, and new lists come from the caller's Malloc with that closing zero in
// place.
std::size_t sizeAt(CPidl item) {
    return static_cast<std::size_t>(item[0] | (item[1] << 8));
}

} // namespace

std::uint32_t idlCount(CPidl list) {
    std::uint32_t count = 0;
    for (CPidl p = list; p && sizeAt(p) != 0; p += sizeAt(p))
        ++count;
    return count;
}

std::uint32_t idlSize(CPidl list) {
    std::uint32_t size = 0;
    for (CPidl p = list; p && sizeAt(p) != 0; p += sizeAt(p))
        size += static_cast<std::uint32_t>(sizeAt(p));
    return size;
}

// For an empty list this is its terminator, and for null it is null.
CPidl idlLast(CPidl list) {
    CPidl last = list;
    for (CPidl p = list; p && sizeAt(p) != 0; p += sizeAt(p))
        last = p;
    return last;
}

Pidl idlLast(Pidl list) {
    return const_cast<Pidl>(idlLast(static_cast<CPidl>(list)));
}

Pidl idlCopy(Malloc& malloc, CPidl list) {
    if (!list)
        return nullptr;
    // idlSize leaves out the two closing bytes, so they are added here and copied along.
    const std::size_t size = idlSize(list) + 2;
    auto* copy = static_cast<Pidl>(malloc.Alloc(size));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, list, size);
    return copy;
}

Pidl idlAppendFirst(Malloc& malloc, CPidl parent, CPidl item) {
    const std::size_t head = idlSize(parent);
    const std::size_t first = item ? sizeAt(item) : 0;
    auto* list = static_cast<Pidl>(malloc.Alloc(head + first + 2));
    if (!list)
        throw std::bad_alloc();
    if (head)
        std::memcpy(list, parent, head);
    if (first)
        std::memcpy(list + head, item, first);
    list[head + first] = 0;
    list[head + first + 1] = 0;
    return list;
}

void idlDropLast(Pidl list) {
    // A list of one item is left as it is. Otherwise the last item's size becomes zero, which ends
    // the list there.
    if (idlCount(list) >= 2) {
        Pidl last = idlLast(list);
        last[0] = 0;
        last[1] = 0;
    }
}

bool idlSameFirstItem(CPidl a, CPidl b) {
    const std::size_t sa = a ? sizeAt(a) : 0;
    const std::size_t sb = b ? sizeAt(b) : 0;
    if (sa != sb)
        return false;
    // Below 3 bytes there is no data to compare, so two empty lists or nulls are equal.
    return sa < 3 || std::memcmp(a, b, sa) == 0;
}

Pidl idlEmpty(Malloc& malloc) {
    auto* list = static_cast<Pidl>(malloc.Alloc(2));
    if (!list)
        throw std::bad_alloc();
    list[0] = 0;
    list[1] = 0;
    return list;
}

// Frees only what this allocator confirms as its own; null is passed over.
void idlFree(Malloc& malloc, Pidl list) {
    if (list && malloc.DidAlloc(list) == 1)
        malloc.Free(list);
}

} // namespace shell
