#pragma once
// The shape a MeshRenderer draws: one of the built-in primitives, or a triangle mesh from a
// glTF 2.0 or OBJ file under the assets folder. Plain data: the window front end builds
// the geometry; headless runs only name it.
#include <string>
#include <vector>

#include "platform/core/enum_traits.h"
#include "platform/scene/assets.h"

namespace truant {

enum class MeshPrimitive { none, cube, sphere, capsule, cylinder, plane, quad };
template <>
struct EnumTraits<MeshPrimitive> {
    static constexpr const char* name = "MeshPrimitive";
    static inline const std::vector<std::pair<std::string, int>> values = {
        {"none", 0}, {"cube", 1}, {"sphere", 2}, {"capsule", 3}, {"cylinder", 4}, {"plane", 5}, {"quad", 6}};
};

class Mesh : public AssetBase {
public:
    static constexpr const char* kKind = "mesh";
    const char* kind() const override { return kKind; }
    MeshPrimitive primitive = MeshPrimitive::none;  // used when no file is given
    std::string file;                               // .gltf, .glb or .obj, relative to the assets folder
};

}  // namespace truant
