#pragma once
// A table from string views to values, each entry kept in one flat array with its key's
// hash: a look-up reads one slot, where a node-based map chases a bucket, then a node.
// A scene's builder looks up every reference of the file by the id it names.
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace truant::scenefiles {

template <class Value>
class ViewTable {
public:
    struct Entry {
        std::string_view key;
        Value value;
    };

    // Room for `count` keys without growing.
    void reserve(size_t count) {
        if (count * 2 > slots_.size()) rehash(count * 2);
    }

    // The entry of `key`, and whether it was added (else `key` was there already and keeps its value).
    std::pair<Entry*, bool> tryEmplace(std::string_view key, const Value& value) {
        if ((size_ + 1) * 2 > slots_.size()) rehash((size_ + 1) * 2);
        uint64_t hash = hashOf(key);
        Slot& slot = slots_[indexFor(key, hash)];
        if (slot.used) return {&slot.entry, false};
        slot = Slot{hash, true, Entry{key, value}};
        ++size_;
        return {&slot.entry, true};
    }

    // The value of `key`, or null.
    const Value* find(std::string_view key) const {
        if (slots_.empty()) return nullptr;
        const Slot& slot = slots_[indexFor(key, hashOf(key))];
        return slot.used ? &slot.entry.value : nullptr;
    }

    void clear() {
        slots_.clear();
        size_ = 0;
    }

private:
    struct Slot {
        uint64_t hash = 0;
        bool used = false;
        Entry entry{};
    };

    static uint64_t hashOf(std::string_view key) { return std::hash<std::string_view>()(key); }

    // The slot that holds `key`, or the free one where it would go (linear probing; the
    // table is never more than half full).
    size_t indexFor(std::string_view key, uint64_t hash) const {
        size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (!slot.used || (slot.hash == hash && slot.entry.key == key)) return i;
        }
    }

    void rehash(size_t atLeast) {
        size_t size = 16;
        while (size < atLeast) size *= 2;
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
        for (Slot& slot : old)
            if (slot.used) slots_[indexFor(slot.entry.key, slot.hash)] = std::move(slot);
    }

    std::vector<Slot> slots_;  // a power of two in size
    size_t size_ = 0;
};

}  // namespace truant::scenefiles
