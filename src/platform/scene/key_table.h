#pragma once
// A fixed list of the keys an entry of a scene file may have, each key's place in the list
// found with one table look-up: building a large scene asks this for every member of every
// object and component.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/json_doc.h"

namespace truant::scenefiles {

class KeyTable {
public:
    explicit KeyTable(std::vector<std::string> keys) : names_(std::move(keys)) {
        if (names_.size() >= kEmpty) throw std::length_error("too many keys for a key table");
        buckets_.fill(kEmpty);
        for (size_t i = 0; i < names_.size(); ++i) {
            uint8_t& head = buckets_[bucketOf(names_[i])];
            next_.push_back(head);
            head = static_cast<uint8_t>(i);
        }
    }

    // The key's place in the list, or -1 for a key that is not in it.
    int indexOf(std::string_view key) const {
        for (uint8_t i = buckets_[bucketOf(key)]; i != kEmpty; i = next_[i])
            if (sameKey(names_[i], key)) return i;
        return -1;
    }
    size_t size() const { return names_.size(); }
    const std::vector<std::string>& names() const { return names_; }

private:
    static constexpr uint8_t kEmpty = 0xff;
    static size_t bucketOf(std::string_view key) { return keySlot(key); }
    static constexpr size_t kBuckets = 64;  // keySlot's range

    std::vector<std::string> names_;
    std::array<uint8_t, kBuckets> buckets_{};
    std::vector<uint8_t> next_;  // the next key in the same bucket, by place
};

}  // namespace truant::scenefiles
