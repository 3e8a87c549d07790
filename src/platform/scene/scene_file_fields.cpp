// The scene builder's field values: read once every object and asset of the file exists,
// so that references may point anywhere in it.
#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/scene/scene_file_builder.h"

namespace truant::scenefiles {

// nextComponent_ keeps the place between steps. With 2000 components and 800 per step, the third
// call reads the last 400 and also finishes the build; a file without components finishes on its
// first call.
void FileBuilder::readFields(Engine& engine) {
    for (size_t n = 0; n < componentsPerStep && nextComponent_ < components_.size(); ++n) {
        if (nextComponent_ + kLookAhead < components_.size())
            components_[nextComponent_ + kLookAhead].fields.prefetch(kFieldBytesAhead);
        readComponent(engine, components_[nextComponent_++]);
        // The stage is Done by now, so the finishing work below, warnings included, is skipped.
        if (tooManyErrors()) return;
    }
    if (nextComponent_ >= components_.size()) {
        // Must run before doc_ is released: sorting the warnings and naming their places both use
        // values of the document.
        collectComponentWarnings(engine);
        stage_ = Stage::Done;
        // The document is no longer needed: free it now rather than with the job.
        components_.clear();
        // The ids are views into the document, so they go first.
        ids_.clear();
        doc_.reset();
    }
}

void FileBuilder::readComponent(Engine& engine, const PendingComponent& p) {
    Component* c = engine.component(p.id);
    if (!c) return;
    if (collectWarnings && p.type->sceneWarnings) toWarn_.push_back({p.id, p.type, p.at});
    // References in the fields are resolved by objectById, which uses this scope to decide which
    // ids the component may see.
    currentScope_ = p.scope;
    // Without an "enabled" value the component keeps the state it was created with; the same goes
    // for its fields below.
    if (p.enabled) {
        if (p.enabled.isBool())
            c->setEnabled(p.enabled.asBool());
        else
            error(p.enabled, "expected true or false, found " + p.enabled.typeName());
    }
    if (p.fields) readFieldValues(p.type->self(*c), p.type->fields, p.fields, {}, p.type->name);
}

void FileBuilder::readAssetFields(const PendingAsset& p, AssetBase& asset) {
    std::vector<std::string> other = {"kind"};
    // The prototype is not a field: createAsset() has already queued it as an object, so it must
    // be passed over here.
    if (!p.kind->prototypeKey.empty()) other.push_back(p.kind->prototypeKey);
    readFieldValues(p.kind->self(asset), p.kind->fields, p.entry, other, "a " + p.kind->name + " asset");
    // The rule judges the entry as a whole, after its single fields; an empty answer means no
    // problem.
    if (p.kind->entryRule) {
        std::string problem = p.kind->entryRule(p.entry);
        if (!problem.empty()) error(p.entry, problem);
    }
}

// Follows the order of the file and goes on after a bad value, so one call can report several
// problems. Fields the file does not mention are left untouched.
void FileBuilder::readFieldValues(void* self, const std::vector<FieldInfo>& fields, JsonValue values,
                                  const std::vector<std::string>& other, const std::string& owner) {
    for (JsonValue value : values) {
        if (std::find(other.begin(), other.end(), value.key()) != other.end()) continue;
        auto field = std::find_if(fields.begin(), fields.end(),
                                  [&](const FieldInfo& f) { return sameKey(f.name, value.key()); });
        if (field == fields.end()) {
            std::string key(value.key());
            // The hint draws on the other keys as well, so a misspelled "kind" can be matched to
            // it.
            std::vector<std::string> names = other;
            for (auto& f : fields) names.push_back(f.name);
            // A component passes no other keys, so the message speaks of fields; an asset does,
            // and its message speaks of keys.
            if (other.empty())
                error(value, owner + " has no field \"" + key + "\"" + closestName(key, names));
            else
                error(value, "unknown key \"" + key + "\" of " + owner + closestName(key, names));
            continue;
        }
        // An exception from one field becomes an error at its value, and the remaining fields are
        // still read.
        try {
            field->read(self, value, ctx_);
        } catch (const std::exception& e) {
            error(value, std::string("cannot read the value: ") + e.what());
        }
    }
}

// Once every field is read, so that a component sees the references the file sets.
void FileBuilder::collectComponentWarnings(Engine& engine) {
    // In the order of the file: objects are created a level at a time, children after.
    std::stable_sort(toWarn_.begin(), toWarn_.end(),
                     [](const WarnedComponent& a, const WarnedComponent& b) { return a.at.before(b.at); });
    for (auto& w : toWarn_) {
        Component* c = engine.component(w.id);
        if (!c) continue;
        // Worked out ahead of the try block, since both the warnings and a failed check start with
        // it.
        std::string place = where(w.at.pointer()) + ": ";
        try {
            for (auto& message : w.type->sceneWarnings(*c)) warnings_.push_back(place + message);
        } catch (const std::exception& e) {
            // A check that throws gives a warning too, not an error, so it cannot make the file
            // fail.
            warnings_.push_back(place + "cannot check the " + w.type->name + ": " + e.what());
        }
    }
    toWarn_.clear();
}

}  // namespace truant::scenefiles
