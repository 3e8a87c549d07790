#pragma once
// Scene files as reading and expanding them left them, kept for as long as the program runs:
// the game builds its scene again for every level, and reads the library for every game. A
// kept document is used again only while nothing it was made from has changed.
#include <memory>
#include <set>
#include <string>

#include "platform/scene/json_doc.h"
#include "platform/scene/placement.h"

namespace truant {

class Engine;

namespace scenefiles {

struct KeptDoc {
    std::shared_ptr<const JsonDoc> doc;
    std::set<const JsonDoc*> templateFiles;  // as the expansion reported them
    bool expanded = false;                   // whether it had placements to expand
    ExpansionInputs inputs;                  // the file itself among them
};

// What else a document's expansion depends on: the name the file is read by (errors say it),
// the assets folder files are named in, and whether it is read as the library.
struct KeptDocKey {
    std::string file;
    std::string assets;
    bool library = false;
    bool operator==(const KeptDocKey&) const = default;
};

// The document kept for the key, if everything it was made from is as it was (the shared
// templates as `engine` holds them); else none, and the stale one is dropped.
std::shared_ptr<const KeptDoc> findKeptDoc(const KeptDocKey& key, Engine* engine);
// Keeps a document made without errors. The least recently used go first beyond a few
// documents or their memory budget; a document larger than the budget is not kept.
void keepDoc(const KeptDocKey& key, std::shared_ptr<const KeptDoc> doc);

}  // namespace scenefiles
}  // namespace truant
