#pragma once
#include "shell_types.h"

#include <cstddef>
#include <cstdint>

namespace shell {

// The shell allocator (IMalloc). Every identifier list and every STRRET text the namespace
// hands out comes from it and goes back through Free.
class Malloc {
  public:
    virtual ~Malloc() = default;
    virtual void* Alloc(std::size_t size) = 0;          // nullptr when out of memory
    virtual void Free(void* block) = 0;                 // nullptr is ignored
    virtual std::size_t GetSize(const void* block) = 0; // the size asked for at Alloc
    virtual int DidAlloc(const void* block) = 0;        // 1 yes, 0 no, -1 cannot tell
    // Free for a block DidAlloc confirms, others left alone; an allocator that knows its
    // blocks does both in one look.
    virtual void FreeIfOwned(void* block) {
        if (block && DidAlloc(block) == 1)
            Free(block);
    }
};

// The empty list: just the terminator. A namespace call is never handed nullptr for a list:
// an absent list goes as this one.
inline constexpr std::uint8_t EmptyIdList[2] = {0, 0};
inline CPidl idlOrEmpty(CPidl list) {
    return list ? list : EmptyIdList;
}

// The order a CompareIDs answer gives: its low 16 bits read as a signed number (negative, zero
// or positive); zero says the two lists name the same item.
inline int compareOrder(HRESULT compared) {
    return static_cast<std::int16_t>(compared & 0xFFFF);
}
inline bool comparesEqual(HRESULT compared) {
    return compareOrder(compared) == 0;
}

// The list operations, on the ITEMIDLIST byte layout (see shell_types.h).
std::uint32_t idlCount(CPidl list); // items before the terminator; 0 for nullptr
std::uint32_t idlSize(CPidl list);  // bytes of all items, terminator excluded; 0 for nullptr
CPidl idlLast(CPidl list);          // the last item; the list itself for one item
Pidl idlLast(Pidl list);
// A copy of size + 2 bytes from the allocator; throws std::bad_alloc when it gives nothing.
// A nullptr source gives nullptr.
Pidl idlCopy(Malloc& malloc, CPidl list);
// The first item of `item` appended to `parent` (nullptr parent: the item alone), a new list;
// throws std::bad_alloc when the allocator gives nothing.
Pidl idlAppendFirst(Malloc& malloc, CPidl parent, CPidl item);
// All items of a followed by all items of b (either may be nullptr), a new list; throws
// std::bad_alloc when the allocator gives nothing.
Pidl idlConcat(Malloc& malloc, CPidl a, CPidl b);
// With two items or more, the last one is cut off (a zero size written where it begins).
void idlDropLast(Pidl list);
// The first items have equal sizes and equal bytes; a size below 3 compares sizes only.
bool idlSameFirstItem(CPidl a, CPidl b);
// An empty list (just the terminator) from the allocator; throws std::bad_alloc on failure.
Pidl idlEmpty(Malloc& malloc);
// Hands a list back to the allocator when it confirms that it allocated it.
void idlFree(Malloc& malloc, Pidl list);

} // namespace shell
