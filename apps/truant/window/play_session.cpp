#include "truant/window/play_session.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/engine/engine.h"
#include "truant/recorder.h"
#include "truant/window/game_window.h"

namespace truant::window {

namespace {
// A long stall (the window dragged, the machine busy) counts as a quarter second.
constexpr double kLongestRealFrame = 0.25;
constexpr double kSteppedFrame = 1.0 / 60.0;
}  // namespace

PlaySession::PlaySession(Engine& engine, GameWindow& window, app::Recorder* recorder, const SessionOptions& options)
    : engine_(engine), window_(window), recorder_(recorder), options_(options) {
    time_.frameTime = options.frameTime;
    time_.frameTimeStaysFixed = options.frameTime.has_value() && recorder != nullptr;
    if (Inspector* inspector = window_.inspector()) {
        inspector->setTimeControls(&time_);
        inspector->setRecorder(recorder);
    }
    window_.setRecorder(recorder);
    window_.present();
    last_ = due_ = Clock::now();
}

PlaySession::~PlaySession() {
    // The window may outlive the play (and the recording).
    if (Inspector* inspector = window_.inspector()) {
        inspector->setTimeControls(nullptr);
        inspector->setRecorder(nullptr);
    }
    window_.setRecorder(nullptr);
}

void PlaySession::runFrame(double dt) {
    engine_.frame(dt);
    time_.lastFrameTime = dt;
    if (recorder_) recorder_->frameRan(dt);
    played_ += dt;
}

void PlaySession::runToNextFixedStep(double dt) {
    double scaled = dt * engine_.timeScale();
    if (!(scaled > 0.0)) return;  // game time stands still: no fixed step comes
    double before = engine_.clock().fixedTime;
    // At most ten seconds of frames: a game nearly standing still (a failed level's time
    // scale) does not freeze the window for its next step.
    constexpr double kMostFrames = 600.0;
    int most = static_cast<int>(std::min(std::ceil(engine_.clock().fixedDeltaTime / scaled) + 1.0, kMostFrames));
    for (int i = 0; i < most && engine_.clock().fixedTime == before; ++i) runFrame(dt);
}

bool PlaySession::step() {
    if (!window_.pumpEvents() || engine_.device().quitRequested()) return false;
    auto now = Clock::now();
    double real = std::min(std::chrono::duration<double>(now - last_).count(), kLongestRealFrame);
    last_ = now;
    double dt = time_.frameTime.value_or(time_.paused ? kSteppedFrame : real);
    double before = played_;
    if (!time_.paused) {
        runFrame(dt);
    } else if (time_.framesToStep > 0) {
        --time_.framesToStep;
        runFrame(dt);
    } else if (time_.fixedStepsToRun > 0) {
        --time_.fixedStepsToRun;
        runToNextFixedStep(dt);
    }
    if (played_ != before) window_.afterFrame(real);
    window_.present();
    // Fixed frames keep to real time: each waits for its turn, unless the play is behind.
    if (time_.frameTime && options_.paced) {
        due_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*time_.frameTime));
        auto late = Clock::now() -
                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kLongestRealFrame));
        if (due_ < late) due_ = Clock::now();
        std::this_thread::sleep_until(due_);
    }
    if (options_.seconds && played_ >= *options_.seconds) return false;
    return !engine_.device().quitRequested();
}

}  // namespace truant::window
