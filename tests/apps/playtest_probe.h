#pragma once
// A small scene for the playtest tests, built in code: a canvas with buttons, a text and
// a dropdown; a logic object with a probe component that has a field of each kind and an
// operation for each argument kind; two objects of the same name; a box with an arm.
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/scene/assets.h"
#include "platform/ui/widgets.h"

namespace truant {

enum class ProbeState { idle, busy };
template <>
struct EnumTraits<ProbeState> {
    static constexpr const char* name = "ProbeState";
    static inline const std::vector<std::pair<std::string, int>> values = {{"idle", 0}, {"busy", 1}};
};

class Probe : public Component {
public:
    float speed = 1.5f;
    int lives = 3;
    ProbeState state = ProbeState::idle;
    std::string label = "probe";
    bool flag = false;
    Ref<GameObject> target;
    glm::vec3 point{1.0f, 2.0f, 3.0f};
    Color tint{255, 0, 0, 255};
    std::vector<std::string> names{"a", "b"};
    Asset<Sprite> sprite;
    Ref<Canvas> canvas;

    void start() override;
    void update() override;

    void Hit(int amount) { lives -= amount; }
    void Scale(float factor) { speed *= factor; }
    void SetFlag(bool on) { flag = on; }
    void Rename(std::string name) { label = std::move(name); }
    void SetState(ProbeState s) { state = s; }
    void Aim(Ref<GameObject> at) { target = at; }
    void Ping();
    void Say(std::string text);
    void Say(std::string text, int times);                          // logs the text that many times
    void SetNames(const std::vector<std::string>& list, int keep);  // the first `keep` of the list
    std::string NameOf(int index);                                  // throws past the names
    float Speed() const { return speed; }
    void AskAd(int placement);
    void Pause();
    void CloseCanvas();
    void Roll();            // logs "roll N", N a random number from 0 to 999
    void Kill();            // the process dies at once, as a crash or the system would end it
    void onGUI() override;  // a label with its label, while the flag is set
};

class Engine;

// Registers "Lobby" (the scene above) and "Other" (one object), and makes "Lobby" the
// build's first scene.
void registerProbeScenes(Engine& engine);

}  // namespace truant
