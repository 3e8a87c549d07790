// The scene builder's objects: each entry becomes a detached object (or a template's
// prototype) with its components; their fields are read once every object exists.
#include "platform/core/field_traits.h"
#include "platform/engine/engine.h"
#include "platform/scene/assets.h"
#include "platform/scene/key_table.h"
#include "platform/scene/scene_file_builder.h"

namespace truant::scenefiles {

namespace {

// These values index the list that readMembers fills, so they must keep the order of the strings
// in componentKeys: kFields is 2 and "fields" is the third key.
enum ComponentKey { kType, kEnabled, kFields };
const KeyTable& componentKeys() {
    static const KeyTable keys({"type", "enabled", "fields"});
    return keys;
}

// An object's keys: its own, those that stand for a component ("rect"), then its
// components and children.
enum ObjectKey { kName, kId, kTag, kActive, kPosition, kRotation, kScale, kFirstComponentKey };
// Besides the table, this tells where the registry-dependent keys lie: keyedTypes[i] belongs to
// the key at kFirstComponentKey + i, and components and children are the positions of the last two
// keys.
struct ObjectKeys {
    KeyTable table;
    std::vector<const TypeInfo*> keyedTypes;  // the types of the keys from kFirstComponentKey on
    int components, children;
};

// Built once, on the first call, from the types registered by then; a type registered later gets
// no key here. With two keyed types the fixed keys take 0 to 6, the types 7 and 8, and of the 11
// keys "components" is 11 - 2 = 9 and "children" 10.
const ObjectKeys& objectKeys() {
    static const ObjectKeys keys = [] {
        std::vector<std::string> k = {"name", "id", "tag", "active", "position", "rotation", "scale"};
        std::vector<const TypeInfo*> keyed;
        for (auto& type : Registry::instance().types())
            if (!type->objectKey.empty()) {
                // Both lists grow together; a type pushed to only one would shift the later keys
                // onto the wrong types.
                k.push_back(type->objectKey);
                keyed.push_back(type.get());
            }
        k.insert(k.end(), {"components", "children"});
        // Taken before k is moved into the table, after which its size can no longer be relied on.
        int components = static_cast<int>(k.size()) - 2;
        return ObjectKeys{KeyTable(std::move(k)), std::move(keyed), components, components + 1};
    }();
    return keys;
}

// "\"a\", \"b\" and \"c\""
std::string quotedList(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        // With three names, i = 1 adds a comma and i = 2 adds " and "; with two, i = 1 already
        // adds " and ".
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += "\"" + names[i] + "\"";
    }
    return out;
}

}  // namespace

// Does one slice of at most objectsPerStep entries; nextObject_ carries the position over to the
// next call. Children are appended to the same queue while it is drained, so a parent is created
// before its children, and the Fields stage begins only when nothing is left.
void FileBuilder::createObjects(Engine& engine) {
    for (size_t n = 0; n < objectsPerStep && nextObject_ < objects_.size(); ++n) {
        if (nextObject_ + kLookAhead < objects_.size())
            objects_[nextObject_ + kLookAhead].entry.prefetch(kObjectBytesAhead);
        // Copy: creating the object may add to the queue.
        PendingObject p = objects_[nextObject_++];
        createObject(engine, p);
        if (tooManyErrors()) return;
    }
    if (nextObject_ >= objects_.size()) {
        objects_.clear();
        objects_.shrink_to_fit();
        stage_ = Stage::Fields;
    }
}

// Problems are recorded and the work goes on where it can: an object without a usable name is
// still created, with an empty one, so that its components and children are checked in the same
// run.
void FileBuilder::createObject(Engine& engine, const PendingObject& p) {
    JsonValue entry = p.entry;
    if (!entry.isObject()) {
        error(entry, "expected an object (with at least a \"name\"), found " + entry.typeName());
        return;
    }
    const ObjectKeys& keys = objectKeys();
    // A buffer shared by all calls. That works because children are queued instead of created from
    // here: a nested call would overwrite the values still to be read below.
    std::vector<JsonValue>& members = objectMembers_;
    readMembers(entry, keys.table, "an object", members);
    std::string name;
    JsonValue nameValue = members[kName];
    if (!nameValue)
        error(entry, "an object needs a \"name\" (a string)");
    else if (!nameValue.isString())
        error(nameValue, "expected a string, found " + nameValue.typeName());
    else
        name = std::string(nameValue.str());

    GameObject* parent = p.parent.isNull() ? nullptr : engine.object(p.parent);
    if (!p.parent.isNull() && !parent) return;  // its parent went away while the scene was being built
    GameObject& o =
        parent ? engine.createObject(std::move(name), &parent->transform()) : engine.createDetached(std::move(name));
    if (!parent) {
        // An object without a parent is either a root of the scene or a template's prototype. The
        // prototype is handed to its asset and kept out of roots_, so it does not appear in the
        // scene itself.
        if (p.templateAsset.isNull()) {
            roots_.push_back(o.id());
        } else if (AssetBase* a = engine.assets().get(p.templateAsset)) {
            if (const AssetKindInfo* kind = Registry::instance().assetKind(a->kind()); kind && kind->setPrototype)
                kind->setPrototype(*a, o.id());
        }
    }
    readObjectKeys(o, entry, members, p);

    // Components given by their own key come first, in registry order, whatever their order in the
    // file; those of the "components" array follow in file order.
    for (size_t k = 0; k < keys.keyedTypes.size(); ++k) {
        JsonValue value = members[kFirstComponentKey + k];
        if (!value) continue;
        const TypeInfo& type = *keys.keyedTypes[k];
        if (!value.isObject()) {
            error(value, "expected an object with " + quotedList(type.fieldNames()) + ", found " + value.typeName());
            continue;
        }
        // Under such a key the value is itself the set of fields, so it serves both as the place
        // for errors and as the fields, and no "enabled" value is passed.
        addComponent(engine, o, type, value, value, {}, p.scope);
    }

    if (JsonValue comps = members[keys.components]) {
        if (!comps.isArray()) {
            error(comps, "expected an array of components, found " + comps.typeName());
        } else {
            for (JsonValue c : comps) addComponentEntry(engine, o, c, p.scope);
        }
    }

    if (JsonValue children = members[keys.children]) {
        if (!children.isArray()) {
            error(children, "expected an array of objects, found " + children.typeName());
        } else {
            // Queued instead of recursed into, so deep nesting costs no stack. The push may move
            // the queue's storage, which is why p has to be a copy and not a reference into
            // objects_.
            for (JsonValue c : children) objects_.push_back({c, o.id(), p.scope, {}});
        }
    }
}

// The object's id, tag, activity and pose.
void FileBuilder::readObjectKeys(GameObject& o, JsonValue entry, const std::vector<JsonValue>& members,
                                 const PendingObject& p) {
    if (JsonValue id = members[kId]) {
        if (!id.isString()) {
            error(id, "expected a string, found " + id.typeName());
        } else if (id.str().empty()) {
            error(id, "an id cannot be empty");
        } else {
            // The first object to use an id keeps it; a later one is reported with the place of
            // the first. The key is the id alone, so equal ids clash even when their scopes
            // differ.
            auto [it, added] = ids_.tryEmplace(id.str(), IdEntry{o.id(), p.scope, entry});
            if (!added)
                error(id, "duplicate id \"" + std::string(it->key) + "\" (also used by the object at " +
                              it->value.at.pointer() + ")");
        }
    }
    if (JsonValue tag = members[kTag]) {
        if (tag.isString())
            o.setTag(std::string(tag.str()));
        else
            error(tag, "expected a string, found " + tag.typeName());
    }
    if (JsonValue active = members[kActive]) {
        if (active.isBool())
            o.setActive(active.asBool());
        else
            error(active, "expected true or false, found " + active.typeName());
    }
    // Shared by the three reads and not initialised: each setter runs only after its read
    // succeeded, and otherwise the transform keeps what it had.
    glm::vec3 v;
    if (JsonValue pos = members[kPosition])
        if (FieldTraits<glm::vec3>::read(pos, v, ctx_)) o.transform().setLocalPosition(v);
    if (JsonValue rot = members[kRotation])
        if (FieldTraits<glm::vec3>::read(rot, v, ctx_)) o.transform().setLocalEulerAngles(v);
    if (JsonValue scale = members[kScale])
        if (FieldTraits<glm::vec3>::read(scale, v, ctx_)) o.transform().setLocalScale(v);
}

// Creates the component now but only notes its JSON, because a field may refer to an object that
// is still in the queue. A component that throws becomes an error at its entry, and the rest of
// the object is still built.
void FileBuilder::addComponent(Engine& engine, GameObject& object, const TypeInfo& type, JsonValue at, JsonValue fields,
                               JsonValue enabled, int scope) {
    try {
        Component& c = engine.addComponent(object, type);
        components_.push_back({c.id(), &type, fields, enabled, at, scope});
    } catch (const std::exception& e) {
        error(at, "cannot create the " + type.name + ": " + e.what());
    }
}

void FileBuilder::addComponentEntry(Engine& engine, GameObject& object, JsonValue entry, int scope) {
    if (!entry.isObject()) {
        error(entry, "expected a component (an object with a \"type\"), found " + entry.typeName());
        return;
    }
    // Separate from objectMembers_, which createObject is still reading while it loops over the
    // components.
    std::vector<JsonValue>& members = componentMembers_;
    readMembers(entry, componentKeys(), "a component", members);
    JsonValue typeValue = members[kType];
    if (!typeValue || !typeValue.isString()) {
        error(entry, "type", "a component needs a \"type\" (a string)");
        return;
    }
    const Registry& registry = Registry::instance();
    const TypeInfo* type = registry.find(typeValue.str());
    if (!type) {
        std::string typeName(typeValue.str());
        error(typeValue, "unknown component type \"" + typeName + "\"" + closestName(typeName, registry.names()));
        return;
    }
    // Fields may be left out, and then an empty value is passed on; a value of another kind than
    // an object stops the component from being created.
    JsonValue fields = members[kFields];
    if (fields && !fields.isObject()) {
        error(fields, "expected an object of field values, found " + fields.typeName());
        return;
    }
    addComponent(engine, object, *type, entry, fields, members[kEnabled], scope);
}

}  // namespace truant::scenefiles
