#pragma once
// The asset kinds scene files can hold. Assets are plain data; components refer to
// them through Asset<T>.
#include <filesystem>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/asset.h"
#include "platform/core/color.h"
#include "platform/core/handle.h"
#include "platform/core/ref.h"

namespace truant {

class SoundClip : public AssetBase {
public:
    static constexpr const char* kKind = "sound";
    const char* kind() const override { return kKind; }
    std::string file;
};

// A picture from a file, tinted: a texture (drawn on meshes) and a sprite (drawn by the
// UI) are the same data, kept apart as two kinds so that a field asks for the one it draws.
inline constexpr char kTextureKind[] = "texture";
inline constexpr char kSpriteKind[] = "sprite";
template <const char* Kind>
class Picture : public AssetBase {
public:
    static constexpr const char* kKind = Kind;
    const char* kind() const override { return kKind; }
    std::string file;
    Color color;
};
using Texture = Picture<kTextureKind>;
using Sprite = Picture<kSpriteKind>;

// Materials and meshes, what the renderer draws with, are in platform/render/.

enum class AnimatorParameterType { Bool, Int, Float, Trigger };

class AnimationControllerAsset : public AssetBase {
public:
    static constexpr const char* kKind = "animation-controller";
    const char* kind() const override { return kKind; }
    struct Parameter {
        std::string name;
        AnimatorParameterType type;
    };
    std::vector<Parameter> parameters;
    std::vector<std::vector<std::string>> layers;  // state names by layer; the first is the default
};

// An object template: a detached prototype subtree, copied with Engine::instantiate.
class TemplateAsset : public AssetBase {
public:
    static constexpr const char* kKind = "template";
    const char* kind() const override { return kKind; }
    ObjectId prototype;
    std::filesystem::path sourceFile;  // the file that describes it; placements read it from there
};

class GameObject;
class Transform;
// A live copy of a template (a root of the scene, or a child of `parent`); references
// inside the template point into the copy. A template without its objects is a missing
// reference.
GameObject& instantiateTemplate(const TemplateAsset& asset, Transform* parent = nullptr);
// The same, a root of the scene placed at a world pose before it is created.
GameObject& instantiateTemplate(const TemplateAsset& asset, glm::vec3 position, glm::quat rotation);

}  // namespace truant
