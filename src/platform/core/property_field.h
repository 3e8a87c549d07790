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
#include "platform/core/registry.h"

namespace truant {

template <class Owner, class V, class Arg>
FieldInfo propertyField(const char* name, V (Owner::*get)() const, void (Owner::*set)(Arg)) {
    using Traits = FieldTraits<V>;
    FieldInfo f;
    f.name = name;
    f.typeName = Traits::typeName();
    f.read = [get, set](void* o, const json& j, ReadContext& ctx, const std::string& path) {
        Owner& self = *static_cast<Owner*>(o);
        V value = (self.*get)();
        if (!Traits::read(j, value, ctx, path)) return false;
        (self.*set)(value);
        return true;
    };
    f.write = [get](const void* o) { return Traits::write((static_cast<const Owner*>(o)->*get)()); };
    f.schema = [] { return Traits::schema(); };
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
    f.workedOut = true;
    f.read = [name](void*, const json&, ReadContext& ctx, const std::string& path) {
        ctx.error(path, std::string(name) + " is worked out at run time and cannot be set");
        return false;
    };
    f.schema = [] { return Traits::schema(); };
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
    f.write = [member](const void* o) { return Traits::write(static_cast<const Owner*>(o)->*member); };
    f.label = [member, name](void* o) { Traits::label(static_cast<Owner*>(o)->*member, name); };
    return f;
}

template <class Owner, class V>
FieldInfo readOnlyProperty(const char* name, V (Owner::*get)() const) {
    FieldInfo f = detail::readOnlyInfo<V>(name);
    f.write = [get](const void* o) { return FieldTraits<V>::write((static_cast<const Owner*>(o)->*get)()); };
    return f;
}

}  // namespace truant
