#pragma once
// Where components live: each registered type has a pool that hands out its components
// one after another in memory, in the order they are made, so that a frame's calls walk
// through memory in order instead of jumping over the heap. A removed component's place
// goes to the next one of its type. Used from the main thread only, like the scene tree.
#include <cstddef>
#include <vector>

namespace truant {

class ComponentPool {
public:
    // Slots start on a cache line and are whole multiples of the slot alignment.
    static constexpr size_t kAlignment = alignof(std::max_align_t);

    explicit ComponentPool(size_t componentSize);
    ComponentPool(const ComponentPool&) = delete;
    ComponentPool& operator=(const ComponentPool&) = delete;
    ~ComponentPool();

    void* allocate();
    void release(void* slot) noexcept;

private:
    void addChunk();

    size_t stride_;
    size_t chunkSlots_ = 16;
    struct Chunk {
        std::byte* bytes;
        size_t size;
    };
    std::vector<Chunk> chunks_;
    std::byte* next_ = nullptr;  // the next untouched slot of the newest chunk
    std::byte* end_ = nullptr;
    std::vector<std::byte*> free_;  // released slots, the last released first
};

}  // namespace truant
