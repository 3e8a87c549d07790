#pragma once
// The key to the operations that change an object's links and activation and a
// component's lifecycle state: only the scene tree makes one, so only it changes them.
namespace truant {

class TreeKey {
    friend class SceneTree;
    TreeKey() = default;
};

}  // namespace truant
