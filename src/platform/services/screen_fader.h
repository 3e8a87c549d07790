#pragma once
// The screen fader with the squared pattern: fade to cover (the screen goes to the fader's
// colour) and fade to reveal (the colour goes away), each over a number of seconds.
// Requests play one after another in the order made. The renderer draws coverage().
#include <deque>

#include <glm/vec2.hpp>

#include "platform/core/color.h"
#include "platform/core/component.h"

namespace truant {

class ScreenFader : public Component {
public:
    Color color{0, 0, 0, 255};

    // Each request is traced ("fade cover 1") and waits for the ones before it.
    void fadeCover(float seconds);
    void fadeReveal(float seconds);

    // 0 = the screen is clear, 1 = fully covered. A new fader covers the screen, so a
    // scene opens from the fader's colour until someone asks for a reveal.
    float coverage() const { return coverage_; }
    bool fading() const { return !queue_.empty(); }
    // The requests not yet done, the one playing included.
    int queuedRequests() const { return static_cast<int>(queue_.size()); }

    // The squared pattern: how much of the square whose centre is at `cell` (0..1 across
    // the screen) is filled. Squares fill from the top-left corner to the bottom-right.
    float squareFill(glm::vec2 cell) const;

    // Fades run on real time, so a fade requested just before a pause still completes.
    void update() override;

private:
    struct Request {
        float target;
        float seconds;
        bool started = false;
        float from = 0.0f;
        double elapsed = 0.0;
    };
    void request(float target, float seconds, const char* word);
    std::deque<Request> queue_;
    float coverage_ = 1.0f;
};

}  // namespace truant
