#pragma once
// `truant play`'s loop: the player's input, a frame of the game, the picture, over and
// over. Frames last the real time since the last one, or a fixed frame time (a recording's,
// paced to real time); the inspector can pause the game, step it a frame or a fixed step
// at a time, and change the frame time.
#include <chrono>
#include <optional>

#include "truant/window/inspector.h"

namespace truant {
class Engine;
}

namespace truant::app {
class Recorder;
}

namespace truant::window {

class GameWindow;

struct SessionOptions {
    std::optional<double> frameTime;  // fixed; none: the real time since the last frame
    bool paced = true;                // fixed frames wait for their time (tests run them at once)
    std::optional<double> seconds;    // stop after this much frame time
};

class PlaySession {
public:
    PlaySession(Engine& engine, GameWindow& window, app::Recorder* recorder, const SessionOptions& options);
    ~PlaySession();
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    // One turn: reads the window's events, runs the frames due, shows the picture. False
    // once the window is closed, the game quits or the time is up.
    bool step();
    void run() {
        while (step()) {
        }
    }
    double played() const { return played_; }
    TimeControls& time() { return time_; }

private:
    void runFrame(double dt);
    void runToNextFixedStep(double dt);

    using Clock = std::chrono::steady_clock;
    Engine& engine_;
    GameWindow& window_;
    app::Recorder* recorder_;
    SessionOptions options_;
    TimeControls time_;
    Clock::time_point last_, due_;
    double played_ = 0.0;
};

}  // namespace truant::window
