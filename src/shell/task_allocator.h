#pragma once
#include "item_id_list.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace shell {

// The shell allocator of this host: plain heap blocks, each remembered with the size asked
// for, so that GetSize and DidAlloc answer truly and Free never touches a block it did not
// hand out. Safe to use from several threads (the folder monitors allocate too).
class TaskAllocator : public Malloc {
  public:
    TaskAllocator() = default;
    ~TaskAllocator() override;
    TaskAllocator(const TaskAllocator&) = delete;
    TaskAllocator& operator=(const TaskAllocator&) = delete;

    void* Alloc(std::size_t size) override;
    void Free(void* block) override;                 // a block it did not allocate is left alone
    std::size_t GetSize(const void* block) override; // 0 for a block it did not allocate
    int DidAlloc(const void* block) override;        // -1 for nullptr
    void FreeIfOwned(void* block) override { Free(block); } // Free already checks

    // Blocks handed out and not freed yet.
    [[nodiscard]] std::size_t liveBlocks() const;

  private:
    mutable std::mutex m_mutex;
    std::unordered_map<const void*, std::size_t> m_blocks;
};

// The one allocator of the process, as SHGetMalloc gives it.
std::shared_ptr<TaskAllocator> processAllocator();

// An identifier list owned here, handed back to its allocator when it goes.
class PidlHolder {
  public:
    PidlHolder(Malloc& malloc, Pidl list = nullptr) : m_malloc(&malloc), m_list(list) {}
    ~PidlHolder() { idlFree(*m_malloc, m_list); }
    PidlHolder(const PidlHolder&) = delete;
    PidlHolder& operator=(const PidlHolder&) = delete;

    [[nodiscard]] Pidl get() const { return m_list; }
    Pidl* out() { // for an out parameter; what was held goes first
        reset();
        return &m_list;
    }
    Pidl release() {
        Pidl list = m_list;
        m_list = nullptr;
        return list;
    }
    void reset(Pidl list = nullptr) {
        idlFree(*m_malloc, m_list);
        m_list = list;
    }

  private:
    Malloc* m_malloc;
    Pidl m_list;
};

} // namespace shell
