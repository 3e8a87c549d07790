#pragma once
// Registered fields that are not plain scene-set members.
//
// A field backed by a getter and a setter instead of a public member, so the setter's rule
// (a clamp, a range) holds for scene files, copies and playtests alike:
//   REGISTER_COMPONENT(Image) { fields.push_back(propertyField("fillAmount", &Image::fillAmount,
//   &Image::setFillAmount)); }
// A working field the component keeps for itself, or a getter's value, which playtests
// read and scene files cannot set:
//   REGISTER_COMPONENT(Lvl7scr) { fields.push_back(workingField("lives", &Lvl7scr::lives)); }
//   REGISTER_COMPONENT(MeshRenderer) { fields.push_back(readOnlyProperty("hasOwnMaterial",
//   &MeshRenderer::hasOwnMaterial)); }
#include "platform/core/registration.h"

namespace truant {

template <class Owner, class V, class Arg>
FieldInfo propertyField(const char* name, V (Owner::*get)() const, void (Owner::*set)(Arg)) {
    using Traits = FieldTraits<V>;
    FieldInfo f;
    f.name = name;
    f.typeName = Traits::typeName();
    f.read = [get, set](void* o, JsonValue j, ReadContext& ctx) {
        Owner& self = *static_cast<Owner*>(o);
        V value = (self.*get)();
        if (!Traits::read(j, value, ctx)) return false;
        (self.*set)(value);
        return true;
    };
    f.writeValue = [get](const void* o, json& out) { Traits::write((static_cast<const Owner*>(o)->*get)(), out); };
    f.writeSchema = [](json& out) { Traits::schema(out); };
    f.remap = [](void*, const Remap&) {};
    f.copy = [get, set](void* d, const void* s) {
        (static_cast<Owner*>(d)->*set)((static_cast<const Owner*>(s)->*get)());
    };
    f.label = [](void*) {};
    return f;
}

namespace detail {
template <class V>
FieldInfo readOnlyInfo(const char* name) {
    using Traits = FieldTraits<V>;
    FieldInfo f;
    f.name = name;
    f.typeName = Traits::typeName();
    f.read = [name](void*, JsonValue j, ReadContext& ctx) {
        ctx.error(j, std::string(name) + " is worked out at run time and cannot be set");
        return false;
    };
    f.writeSchema = [](json& out) { Traits::schema(out); };
    f.remap = [](void*, const Remap&) {};
    f.copy = [](void*, const void*) {};
    f.label = [](void*) {};
    return f;
}
}  // namespace detail

// Copies of the component start the working field afresh, as the component itself does.
template <class Owner, class V>
FieldInfo workingField(const char* name, V Owner::*member) {
    using Traits = FieldTraits<V>;
    FieldInfo f = detail::readOnlyInfo<V>(name);
    f.writeValue = [member](const void* o, json& out) { Traits::write(static_cast<const Owner*>(o)->*member, out); };
    f.label = [member, name](void* o) { Traits::label(static_cast<Owner*>(o)->*member, name); };
    return f;
}

template <class Owner, class V>
FieldInfo readOnlyProperty(const char* name, V (Owner::*get)() const) {
    FieldInfo f = detail::readOnlyInfo<V>(name);
    f.writeValue = [get](const void* o, json& out) {
        FieldTraits<V>::write((static_cast<const Owner*>(o)->*get)(), out);
    };
    return f;
}

}  // namespace truant
