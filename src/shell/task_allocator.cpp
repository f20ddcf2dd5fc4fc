/*
 * Hands out malloc blocks and records each with its requested size in a map, which Free, the
 * queries and the destructor all work from.
 */
#include "task_allocator.h"

#include <cstdlib>

namespace shell {

TaskAllocator::~TaskAllocator() {
    for (auto& [block, size] : m_blocks)
        std::free(const_cast<void*>(block));
}

void* TaskAllocator::Alloc(std::size_t size) {
    // A block of size 0 is a real block too, as the shell's allocator gives one.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        return nullptr;
    // Recording the block may throw; it is then freed, and the caller sees nullptr as for an
    // exhausted heap.
    try {
        std::lock_guard lock(m_mutex);
        m_blocks.emplace(block, size);
    } catch (...) {
        std::free(block);
        return nullptr;
    }
    return block;
}

void TaskAllocator::Free(void* block) {
    if (!block)
        return;
    {
        std::lock_guard lock(m_mutex);
        // Erasing under the lock lets only one of two racing calls go on to free the block; the
        // other finds no entry.
        if (m_blocks.erase(block) == 0)
            return;
    }
    std::free(block);
}

std::size_t TaskAllocator::GetSize(const void* block) {
    std::lock_guard lock(m_mutex);
    const auto it = m_blocks.find(block);
    return it == m_blocks.end() ? 0 : it->second;
}

int TaskAllocator::DidAlloc(const void* block) {
    if (!block)
        return -1;
    std::lock_guard lock(m_mutex);
    return m_blocks.count(block) ? 1 : 0;
}

std::size_t TaskAllocator::liveBlocks() const {
    std::lock_guard lock(m_mutex);
    return m_blocks.size();
}

std::shared_ptr<TaskAllocator> processAllocator() {
    static const auto allocator = std::make_shared<TaskAllocator>();
    return allocator;
}

} // namespace shell
