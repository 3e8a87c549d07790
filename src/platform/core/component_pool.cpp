/*
 * Hands out equal-sized slots cut from chunks of memory that grow in size. A released slot is
 * reused first, then the next untouched one is taken, and a new chunk is made when the newest is
 * used up. Chunks go back to the heap when the pool is destroyed; no destructor is run on what the
 * slots hold.
 */
#include "platform/core/component_pool.h"

#include <sanitizer/asan_interface.h>
#include <new>

namespace truant {

namespace {

constexpr size_t kLargestChunkSlots = 4096;
constexpr std::align_val_t kChunkAlignment{64};  // a cache line

}  // namespace

// Rounds up to whole alignments: with 16, a size of 40 becomes 48.
ComponentPool::ComponentPool(size_t componentSize)
    : stride_((componentSize + kAlignment - 1) / kAlignment * kAlignment) {}

ComponentPool::~ComponentPool() {
    for (Chunk& chunk : chunks_) {
        ASAN_UNPOISON_MEMORY_REGION(chunk.bytes, chunk.size);
        ::operator delete(chunk.bytes, kChunkAlignment);
    }
}

void ComponentPool::addChunk() {
    if (!chunks_.empty() && chunkSlots_ < kLargestChunkSlots) chunkSlots_ *= 2;
    const size_t size = stride_ * chunkSlots_;
    // Room is made first, so that push_back cannot throw and leak the new block.
    chunks_.reserve(chunks_.size() + 1);
    auto* bytes = static_cast<std::byte*>(::operator new(size, kChunkAlignment));
    chunks_.push_back(Chunk{bytes, size});
    next_ = bytes;
    end_ = bytes + size;
    // Untouched and released slots read as freed memory to the address sanitizer.
    ASAN_POISON_MEMORY_REGION(bytes, size);
}

void* ComponentPool::allocate() {
    std::byte* slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        if (next_ == end_) addChunk();
        slot = next_;
        next_ += stride_;
    }
    ASAN_UNPOISON_MEMORY_REGION(slot, stride_);
    return slot;
}

void ComponentPool::release(void* slot) noexcept {
    try {
        free_.push_back(static_cast<std::byte*>(slot));
    } catch (...) {
        return;  // out of memory: the room stays unused
    }
    ASAN_POISON_MEMORY_REGION(slot, stride_);
}

}  // namespace truant
