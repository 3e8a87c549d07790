// The weak references' way to the current engine's tables, and what field traits ask of them.
#include "platform/core/ref.h"

#include "platform/core/engine_core.h"

namespace truant {

namespace detail {
// Checks that an engine exists before asking for the current one, so without an engine a reference
// resolves to null, just as it does for an id that finds nothing.
GameObject* resolveObject(ObjectId id) { return EngineCore::exists() ? EngineCore::current().object(id) : nullptr; }
Component* resolveComponent(ComponentId id) {
    return EngineCore::exists() ? EngineCore::current().component(id) : nullptr;
}
AssetBase* resolveAsset(AssetId id) { return EngineCore::exists() ? EngineCore::current().assets().get(id) : nullptr; }
ObjectId idOf(const GameObject& o) { return o.id(); }
ObjectId idOf(const Transform& t) { return t.objectId(); }
ComponentId idOf(const Component& c) { return c.id(); }
AssetId idOf(const AssetBase& a) { return a.id(); }
Transform& transformOf(GameObject& o) { return o.transform(); }
// The label is optional: type "Image" with label "icon" gives "field icon (Image) is empty",
// without one "a Image reference is empty".
std::string describeEmpty(const char* typeName, const char* label) {
    if (label) return std::string("field ") + label + " (" + typeName + ") is empty";
    return std::string("a ") + typeName + " reference is empty";
}
// A missing object and an object without such a component both give a default id.
ComponentId findComponentOn(ObjectId object, const TypeInfo& type) {
    GameObject* o = resolveObject(object);
    Component* c = o ? o->findComponent(type) : nullptr;
    return c ? c->id() : ComponentId{};
}
ObjectId objectOfComponent(ComponentId id) {
    Component* c = resolveComponent(id);
    return c ? c->gameObject().id() : ObjectId{};
}
// Falls back to the text "none", so a message can be built from an empty reference without a
// check.
std::string assetName(AssetId id) {
    AssetBase* a = resolveAsset(id);
    return a ? a->name() : "none";
}
const char* assetKind(AssetId id) {
    AssetBase* a = resolveAsset(id);
    return a ? a->kind() : "none";
}
// Asks the registry rather than the current engine, so no check for an engine is needed; an
// unknown name gives null.
const TypeInfo* componentTypeByName(std::string_view name) { return Registry::instance().find(name); }
bool isRegisteredComponentType(std::string_view name) { return componentTypeByName(name) != nullptr; }
}  // namespace detail

std::string objectPath(ObjectId id) {
    GameObject* o = detail::resolveObject(id);
    return o ? o->path() : "none";
}

}  // namespace truant
