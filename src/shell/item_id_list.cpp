#include "item_id_list.h"

#include <cstring>
#include <new>

namespace shell {

namespace {

// The size field of the item at p; a size of 1 cannot hold its own field and ends the list as
// a zero would, so that a damaged list is never walked one byte at a time into the unknown.
std::uint16_t itemSize(CPidl p) {
    const auto cb = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    return cb < 2 ? 0 : cb;
}

Pidl allocate(Malloc& malloc, std::size_t size) {
    auto* block = static_cast<Pidl>(malloc.Alloc(size));
    if (!block)
        throw std::bad_alloc();
    return block;
}

} // namespace

std::uint32_t idlCount(CPidl list) {
    if (!list)
        return 0;
    std::uint32_t count = 0;
    for (std::uint16_t cb; (cb = itemSize(list)) != 0; list += cb)
        ++count;
    return count;
}

std::uint32_t idlSize(CPidl list) {
    if (!list)
        return 0;
    std::uint32_t size = 0;
    for (std::uint16_t cb; (cb = itemSize(list)) != 0; list += cb)
        size += cb;
    return size;
}

CPidl idlLast(CPidl list) {
    if (!list)
        return nullptr;
    CPidl last = list;
    for (std::uint16_t cb; (cb = itemSize(list)) != 0; list += cb)
        last = list;
    return last;
}

Pidl idlLast(Pidl list) {
    return const_cast<Pidl>(idlLast(static_cast<CPidl>(list)));
}

Pidl idlCopy(Malloc& malloc, CPidl list) {
    if (!list)
        return nullptr;
    const std::uint32_t size = idlSize(list);
    Pidl copy = allocate(malloc, size + 2);
    std::memcpy(copy, list, size);
    copy[size] = copy[size + 1] = 0;
    return copy;
}

namespace {

// A new list of the first headSize bytes of head and the first tailSize bytes of tail, ended.
Pidl joined(Malloc& malloc, CPidl head, std::uint32_t headSize, CPidl tail,
            std::uint32_t tailSize) {
    Pidl list = allocate(malloc, headSize + tailSize + 2u);
    if (headSize)
        std::memcpy(list, head, headSize);
    if (tailSize)
        std::memcpy(list + headSize, tail, tailSize);
    list[headSize + tailSize] = list[headSize + tailSize + 1] = 0;
    return list;
}

} // namespace

Pidl idlAppendFirst(Malloc& malloc, CPidl parent, CPidl item) {
    return joined(malloc, parent, idlSize(parent), item, item ? itemSize(item) : 0);
}

Pidl idlConcat(Malloc& malloc, CPidl a, CPidl b) {
    return joined(malloc, a, idlSize(a), b, idlSize(b));
}

void idlDropLast(Pidl list) {
    if (idlCount(list) < 2)
        return;
    Pidl last = idlLast(list);
    last[0] = last[1] = 0;
}

bool idlSameFirstItem(CPidl a, CPidl b) {
    if (!a || !b)
        return a == b;
    const std::uint16_t sa = itemSize(a);
    const std::uint16_t sb = itemSize(b);
    if (sa != sb)
        return false;
    return sa < 3 || std::memcmp(a + 2, b + 2, sa - 2u) == 0;
}

Pidl idlEmpty(Malloc& malloc) {
    Pidl list = allocate(malloc, 2);
    list[0] = list[1] = 0;
    return list;
}

void idlFree(Malloc& malloc, Pidl list) {
    malloc.FreeIfOwned(list);
}

} // namespace shell
