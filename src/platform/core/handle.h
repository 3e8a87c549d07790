#pragma once
// Opaque ids for everything that lives in a slot of the engine: a slot index plus a
// generation. Removing the thing bumps its slot's generation, so every id that still
// names it reads as empty from then on. Generation 0 is never live: a zero id is null.
#include <compare>
#include <cstdint>
#include <functional>
#include <vector>

namespace truant {

template <class Tag>
struct Id {
    uint32_t index = 0;
    uint32_t generation = 0;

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

// A slot table: stable indices, generations, a free list.
template <class T, class Tag>
class SlotTable {
public:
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
        return Id<Tag>{index, slots_[index].generation};
    }

    T* get(Id<Tag> id) {
        if (id.generation == 0 || id.index >= slots_.size()) return nullptr;
        Slot& s = slots_[id.index];
        return (s.live && s.generation == id.generation) ? &s.value : nullptr;
    }
    const T* get(Id<Tag> id) const { return const_cast<SlotTable*>(this)->get(id); }

    void erase(Id<Tag> id) {
        if (!get(id)) return;
        Slot& s = slots_[id.index];
        s.live = false;
        s.value = T{};
        if (++s.generation == 0) s.generation = 1;
        free_.push_back(id.index);
    }

    size_t liveCount() const { return slots_.size() - free_.size(); }

private:
    struct Slot {
        T value{};
        uint32_t generation = 1;
        bool live = false;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

}  // namespace truant

template <class Tag>
struct std::hash<truant::Id<Tag>> {
    size_t operator()(const truant::Id<Tag>& id) const noexcept {
        return (static_cast<size_t>(id.index) << 32) ^ id.generation;
    }
};
