// The identifier-list operations on hand-made lists, and the allocator that owns them.
#include "platform/case_name.h"
#include "shell/item_id_list.h"
#include "shell/task_allocator.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace shell;

namespace {

// A list from item payloads: {"ab", "c"} gives 04 00 'a' 'b' 03 00 'c' 00 00.
std::vector<std::uint8_t> listOf(const std::vector<std::string>& items) {
    std::vector<std::uint8_t> bytes;
    for (const auto& item : items) {
        // The size counts its own two bytes: "ab" gives 2 + 2 = 4. It is stored low byte first.
        const auto cb = static_cast<std::uint16_t>(item.size() + 2);
        bytes.push_back(static_cast<std::uint8_t>(cb & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(cb >> 8));
        bytes.insert(bytes.end(), item.begin(), item.end());
    }
    // A size of zero ends the list; these two bytes belong to no item.
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

struct ListCase {
    const char* name;
    std::vector<std::string> items;
    std::uint32_t count;
    // The bytes of the items without the closing zero size: {"ab", "c"} is 4 + 3 = 7.
    std::uint32_t size;
    std::size_t lastOffset;       // where the last item begins
    std::uint32_t countAfterDrop; // drop last leaves lists of 0 or 1 items alone
};

class ListOps : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListOps, CountSizeLastCopyDrop) {
    const ListCase& c = GetParam();
    auto bytes = listOf(c.items);
    TaskAllocator malloc;
    EXPECT_EQ(idlCount(bytes.data()), c.count);
    EXPECT_EQ(idlSize(bytes.data()), c.size);
    // For the empty list the last item is the list itself, at offset 0, so the result then points
    // to the closing zero.
    EXPECT_EQ(idlLast(static_cast<CPidl>(bytes.data())), bytes.data() + c.lastOffset);

    Pidl copy = idlCopy(malloc, bytes.data());
    ASSERT_NE(copy, nullptr);
    // The block holds the items and the two closing bytes, and nothing more.
    EXPECT_EQ(malloc.GetSize(copy), c.size + 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(copy, copy + c.size + 2), bytes);

    // Shortens the copy in place; the block stays the same and is freed as a whole below.
    idlDropLast(copy);
    EXPECT_EQ(idlCount(copy), c.countAfterDrop);
    idlFree(malloc, copy);
    EXPECT_EQ(malloc.liveBlocks(), 0u);
}

// For "three" the items take 3, 4 and 5 bytes, so the size is 12 and the last one begins at 3 + 4
// = 7. Items without payload still count, at 2 bytes each.
INSTANTIATE_TEST_SUITE_P(Table, ListOps,
                         ::testing::Values(ListCase{"empty", {}, 0, 0, 0, 0},
                                           ListCase{"one", {"abc"}, 1, 5, 0, 1},
                                           ListCase{"two", {"ab", "c"}, 2, 7, 4, 1},
                                           ListCase{"three", {"x", "yy", "zzz"}, 3, 12, 7, 2},
                                           ListCase{"size only items", {"", ""}, 2, 4, 2, 1}),
                         CaseName());

TEST(ListOps, AbsentListsAndDamagedSizes) {
    TaskAllocator malloc;
    EXPECT_EQ(idlCount(nullptr), 0u);
    EXPECT_EQ(idlSize(nullptr), 0u);
    EXPECT_EQ(idlLast(static_cast<CPidl>(nullptr)), nullptr);
    EXPECT_EQ(idlCopy(malloc, nullptr), nullptr);
    // A size of 1 cannot hold its own field: the list ends there instead of being walked.
    const std::uint8_t damaged[] = {3, 0, 'a', 1, 0, 'b', 'c', 0, 0};
    // The first item takes 3 bytes, and the size read after it is 1, so the walk stops with a
    // count of 1 and a size of 3.
    EXPECT_EQ(idlCount(damaged), 1u);
    EXPECT_EQ(idlSize(damaged), 3u);
}

// Only the first items decide: the "equal" row has different second items and still matches.
struct SameCase {
    const char* name;
    std::vector<std::string> a, b;
    bool same;
};

class SameFirst : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameFirst, ComparesFirstItemBytes) {
    const auto a = listOf(GetParam().a);
    const auto b = listOf(GetParam().b);
    EXPECT_EQ(idlSameFirstItem(a.data(), b.data()), GetParam().same);
}

// Bytes are compared exactly, so "ab" and "aB" differ. Two empty lists count as the same, but an
// empty list does not match one that has an item.
INSTANTIATE_TEST_SUITE_P(Table, SameFirst,
                         ::testing::Values(SameCase{"equal", {"ab", "x"}, {"ab", "y"}, true},
                                           SameCase{"other bytes", {"ab"}, {"aB"}, false},
                                           SameCase{"other sizes", {"ab"}, {"abc"}, false},
                                           SameCase{"both empty", {}, {}, true},
                                           SameCase{"empty and not", {}, {"a"}, false},
                                           SameCase{"sizes below three", {""}, {""}, true}),
                         CaseName());

TEST(ListOps, AppendFirstTakesOnlyTheFirstItem) {
    TaskAllocator malloc;
    const auto parent = listOf({"p", "q"});
    const auto child = listOf({"c", "d"});
    Pidl joined = idlAppendFirst(malloc, parent.data(), child.data());
    EXPECT_EQ(std::vector<std::uint8_t>(joined, joined + idlSize(joined) + 2),
              listOf({"p", "q", "c"}));
    // An absent parent counts as an empty list, so the result is the first item of the child
    // alone.
    Pidl alone = idlAppendFirst(malloc, nullptr, child.data());
    EXPECT_EQ(std::vector<std::uint8_t>(alone, alone + idlSize(alone) + 2), listOf({"c"}));
    Pidl empty = idlEmpty(malloc);
    EXPECT_EQ(idlCount(empty), 0u);
    // An empty list is a real block of its own, just the two closing bytes, and has to be freed
    // like any other.
    EXPECT_EQ(malloc.GetSize(empty), 2u);
    Pidl both = idlConcat(malloc, parent.data(), child.data());
    EXPECT_EQ(std::vector<std::uint8_t>(both, both + idlSize(both) + 2),
              listOf({"p", "q", "c", "d"}));
    // Joining nothing with nothing still gives a list, not a null pointer; it is freed with the
    // others.
    Pidl none = idlConcat(malloc, nullptr, empty);
    EXPECT_EQ(idlCount(none), 0u);
    for (Pidl p : {joined, alone, empty, both, none})
        idlFree(malloc, p);
    EXPECT_EQ(malloc.liveBlocks(), 0u);
}

// An allocator that gives nothing: the copying operations report it as out of memory.
class EmptyMalloc : public Malloc {
  public:
    // A null result stands for failure, which each copying operation must turn into std::bad_alloc
    // instead of writing through it.
    void* Alloc(std::size_t) override { return nullptr; }
    void Free(void*) override {}
    std::size_t GetSize(const void*) override { return 0; }
    int DidAlloc(const void*) override { return 0; }
};

TEST(ListOps, AllocationFailureThrows) {
    EmptyMalloc none;
    const auto list = listOf({"a"});
    // The cast to void drops the result on purpose, since only the exception matters.
    EXPECT_THROW((void)idlCopy(none, list.data()), std::bad_alloc);
    EXPECT_THROW((void)idlAppendFirst(none, list.data(), list.data()), std::bad_alloc);
    EXPECT_THROW((void)idlEmpty(none), std::bad_alloc);
    EXPECT_THROW((void)idlConcat(none, list.data(), list.data()), std::bad_alloc);
}

TEST(Allocator, AnswersOnlyForItsOwnBlocks) {
    TaskAllocator malloc;
    TaskAllocator other;
    void* mine = malloc.Alloc(10);
    void* zero = malloc.Alloc(0);
    auto list = listOf({"a"});
    EXPECT_EQ(malloc.DidAlloc(mine), 1);
    // A block of size 0 is on record like the others, so it must be freed too.
    EXPECT_EQ(malloc.DidAlloc(zero), 1);
    EXPECT_EQ(malloc.GetSize(zero), 0u);
    EXPECT_EQ(other.DidAlloc(mine), 0);
    EXPECT_EQ(malloc.DidAlloc(list.data()), 0);
    // Three answers are told apart: 1 for an own block, 0 for a foreign one, -1 for a null
    // pointer.
    EXPECT_EQ(malloc.DidAlloc(nullptr), -1);
    // A list the allocator did not give out is never handed to Free.
    idlFree(malloc, list.data());
    idlFree(other, static_cast<Pidl>(mine));
    // Freeing a block through the wrong allocator does nothing, whether by idlFree or by Free
    // itself; the next check shows that its owner still has it.
    other.Free(mine);
    EXPECT_EQ(malloc.DidAlloc(mine), 1);
    malloc.Free(mine);
    malloc.Free(zero);
    EXPECT_EQ(malloc.DidAlloc(mine), 0);
    EXPECT_EQ(malloc.liveBlocks(), 0u);
}

TEST(Allocator, SafeFromSeveralThreads) {
    TaskAllocator malloc;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The threads share the allocator by reference, so they must be joined before it goes out
        // of scope.
        threads.emplace_back([&malloc] {
            for (int i = 0; i < 2000; ++i) {
                // Sizes run from 0 to 63 again and again, so empty blocks are mixed in with the
                // others.
                void* block = malloc.Alloc(static_cast<std::size_t>(i % 64));
                // Only this thread frees the block, so its record must stay intact whatever the
                // other three do meanwhile.
                if (malloc.DidAlloc(block) != 1 || malloc.GetSize(block) != std::size_t(i % 64))
                    ADD_FAILURE() << "a block lost its record";
                malloc.Free(block);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Read after the joins: all 4 * 2000 = 8000 blocks must have been given back by then.
    EXPECT_EQ(malloc.liveBlocks(), 0u);
}

} // namespace
