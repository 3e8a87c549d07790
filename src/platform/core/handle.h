#pragma once
// Opaque ids for everything that lives in a slot of the engine: a slot index, a
// generation and the engine. Removing the thing bumps its slot's generation, so every id
// that still names it reads as empty from then on; a slot whose generations run out is
// never used again. An id reads as empty in every engine but its own. Generation 0 is
// never live: a zero id is null.
#include <compare>
#include <cstdint>
#include <functional>
#include <vector>

namespace truant {

template <class Tag>
struct Id {
    uint32_t index = 0;
    uint32_t generation = 0;
    uint32_t engine = 0;  // the engine whose table made it

    constexpr bool isNull() const { return generation == 0; }
    constexpr explicit operator bool() const { return generation != 0; }
    friend constexpr auto operator<=>(const Id&, const Id&) = default;
};

struct ObjectTag {};
struct ComponentTag {};
struct AssetTag {};
struct RoutineTag {};

using ObjectId = Id<ObjectTag>;
using ComponentId = Id<ComponentTag>;
using AssetId = Id<AssetTag>;
using RoutineId = Id<RoutineTag>;

// A slot table: stable indices, generations, a free list. `engine` tags its ids.
template <class T, class Tag>
class SlotTable {
public:
    explicit SlotTable(uint32_t engine = 0) : engine_(engine) {}

    Id<Tag> insert(T value) {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
            slots_[index].value = std::move(value);
        } else {
            index = static_cast<uint32_t>(slots_.size());
            slots_.push_back(Slot{std::move(value), 1});
        }
        slots_[index].live = true;
        return Id<Tag>{index, slots_[index].generation, engine_};
    }

    T* get(Id<Tag> id) {
        if (id.generation == 0 || id.engine != engine_ || id.index >= slots_.size()) return nullptr;
        Slot& s = slots_[id.index];
        return (s.live && s.generation == id.generation) ? &s.value : nullptr;
    }
    const T* get(Id<Tag> id) const { return const_cast<SlotTable*>(this)->get(id); }

    void erase(Id<Tag> id) {
        if (!get(id)) return;
        Slot& s = slots_[id.index];
        s.live = false;
        s.value = T{};
        // A generation that wrapped would bring old ids of the slot back to life.
        if (++s.generation == 0)
            ++retired_;
        else
            free_.push_back(id.index);
    }

    size_t liveCount() const { return slots_.size() - free_.size() - retired_; }

    // Test seam: moves a free slot on to `generation`, as if it had been reused that often.
    void ageFreeSlot(uint32_t index, uint32_t generation) {
        if (index < slots_.size() && !slots_[index].live && generation != 0) slots_[index].generation = generation;
    }

private:
    struct Slot {
        T value{};
        uint32_t generation = 1;
        bool live = false;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t retired_ = 0;
    uint32_t engine_;
};

}  // namespace truant

template <class Tag>
struct std::hash<truant::Id<Tag>> {
    size_t operator()(const truant::Id<Tag>& id) const noexcept {
        return ((static_cast<size_t>(id.index) << 32) ^ id.generation) * 31 + id.engine;
    }
};
