#pragma once
// The scene-change fader: covers the screen with its colour over `fadeSeconds`, then
// loads the named scene in place of the current one. The new scene starts uncovered.
// It counts real time, so a paused game (time scale 0) still gets to its next scene.
// Traced as `scene-fade "NAME"` when a fade starts.
#include <string>

#include "platform/core/color.h"
#include "platform/core/component.h"

namespace truant {

class SceneFader : public Component {
public:
    float fadeSeconds = 0.5f;
    Color color{0, 0, 0, 255};

    // Through the scene's active fader, or one added for this change when there is none.
    static void changeScene(const std::string& scene);

    // Starts the fade out towards `scene`; asked again while fading, the later scene wins
    // and the fade goes on from where it is.
    void fadeTo(const std::string& scene);

    bool fading() const { return !target_.empty(); }
    const std::string& target() const { return target_; }
    float cover() const { return cover_; }  // 0 = clear, 1 = covered (the window draws it)

    void update() override;

private:
    void finish();
    std::string target_;
    float cover_ = 0.0f;
};

}  // namespace truant
