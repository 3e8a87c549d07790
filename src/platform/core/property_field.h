#pragma once
// A registered field backed by a getter and a setter instead of a public member, so the
// setter's rule (a clamp, a range) holds for scene files, copies and playtests alike:
//   REGISTER_COMPONENT(Image) { fields.push_back(propertyField("fillAmount", &Image::fillAmount,
//   &Image::setFillAmount)); }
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

}  // namespace truant
