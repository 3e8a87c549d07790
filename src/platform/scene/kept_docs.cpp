#include "platform/scene/kept_docs.h"

#include <list>
#include <mutex>
#include <utility>

namespace truant::scenefiles {

namespace {

// Enough for the scenes one game goes through again; far below what a machine running it has.
constexpr size_t kMaxKeptDocs = 8;
constexpr size_t kMaxKeptBytes = size_t{256} << 20;

struct Kept {
    KeptDocKey key;
    std::shared_ptr<const KeptDoc> doc;
    size_t bytes;
};

// Loads may build on other threads than the main one: every use takes the lock, and what is
// kept is never changed once kept, only shared.
struct KeptDocs {
    std::mutex mutex;
    std::list<Kept> entries;  // the most recently used first
    size_t bytes = 0;

    void drop(std::list<Kept>::iterator it) {
        bytes -= it->bytes;
        entries.erase(it);
    }
};

KeptDocs& keptDocs() {
    static KeptDocs kept;
    return kept;
}

}  // namespace

std::shared_ptr<const KeptDoc> findKeptDoc(const KeptDocKey& key, Engine* engine) {
    KeptDocs& kept = keptDocs();
    std::shared_ptr<const KeptDoc> found;
    {
        std::lock_guard lock(kept.mutex);
        for (auto it = kept.entries.begin(); it != kept.entries.end(); ++it)
            if (it->key == key) {
                kept.entries.splice(kept.entries.begin(), kept.entries, it);
                found = it->doc;
                break;
            }
    }
    // Checked outside the lock: it asks the file system, and another thread may keep meanwhile.
    if (!found || found->inputs.unchanged(engine)) return found;
    std::lock_guard lock(kept.mutex);
    for (auto it = kept.entries.begin(); it != kept.entries.end(); ++it)
        if (it->doc == found) {
            kept.drop(it);
            break;
        }
    return nullptr;
}

void keepDoc(const KeptDocKey& key, std::shared_ptr<const KeptDoc> doc) {
    if (!doc || !doc->doc || !doc->inputs.trustworthy) return;
    size_t bytes = doc->doc->memoryBytes();
    if (bytes > kMaxKeptBytes) return;
    KeptDocs& kept = keptDocs();
    std::lock_guard lock(kept.mutex);
    for (auto it = kept.entries.begin(); it != kept.entries.end(); ++it)
        if (it->key == key) {
            kept.drop(it);
            break;
        }
    kept.entries.push_front({key, std::move(doc), bytes});
    kept.bytes += bytes;
    while (kept.entries.size() > kMaxKeptDocs || kept.bytes > kMaxKeptBytes) kept.drop(std::prev(kept.entries.end()));
}

}  // namespace truant::scenefiles
