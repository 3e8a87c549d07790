/*
 * Describes a mesh entry of a scene file and refuses one that does not name exactly one source for
 * its shape.
 */
#include "platform/render/mesh.h"

#include "platform/core/registration.h"
#include "platform/scene/json_doc.h"

namespace truant {

REGISTER_ASSET(Mesh) {
    FIELDS(primitive);
    afterRead([](Mesh& m) { return m.primitive == MeshPrimitive::none ? "a mesh primitive cannot be none" : ""; });
    file("file", &Mesh::file);
    entryRule([](JsonValue entry) -> std::string {
        // Goes by which keys the entry has, not by their values.
        bool primitive = static_cast<bool>(entry.find("primitive")), file = static_cast<bool>(entry.find("file"));
        if (primitive && file) return "a mesh is a \"primitive\" or a \"file\", not both";
        if (!primitive && !file)
            return "a mesh needs a \"primitive\" (cube, sphere, capsule, cylinder, plane, quad) or a \"file\"";
        return "";
    });
}

}  // namespace truant
