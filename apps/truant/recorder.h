#pragma once
// Writes what a player does in the window as a playtest script (docs/playtest.md), so that
// `truant test FILE` plays the same game: the seed, the frame time, the settings the play
// started with and its scene, then each input before the frame that first saw it, with
// `step N` for the frames between.
//
// A press and a release on a button is `click OBJECT`; keys are `key down` and `key up`;
// everything else a finger does (the joystick, a pedal, a dropdown) is `touch`, `drag` and
// `release` on the 1920 x 1080 screen a playtest's finger uses, checked against that
// screen's layout so that the replay presses what the player pressed. What a replay cannot
// repeat (the inspector's changes, a press the other screen cannot reach) is written as a
// comment at its frame.
#include <cstdint>
#include <ostream>
#include <string>

#include <glm/vec2.hpp>

#include "platform/core/handle.h"
#include "platform/input/input.h"
#include "truant/finger.h"

namespace truant {
class Engine;
class GameObject;
}  // namespace truant

namespace truant::app {

class Recorder {
public:
    Recorder(Engine& engine, std::ostream& out) : engine_(engine), out_(out) {}
    ~Recorder() { finish(); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Before the first frame. `scene` is the word the script loads it by: a scene name, or
    // a file relative to the recording's folder.
    void start(const std::string& scene, double frameTime, uint64_t seed);
    // After each frame the play ran.
    void frameRan(double frameTime);

    // Between frames, as the window hands them to the game. A finger's press and release
    // are told before they act, its moves after.
    void key(Key key, bool down);
    void fingerDown(const Finger& finger, glm::vec2 point);
    void fingerMoved(const Finger& finger);
    void fingerUp(const Finger& finger, glm::vec2 point);

    // A setting changed by hand (the inspector): written as a `setting` line.
    void settingChanged(const std::string& key);
    // A comment at this frame: something the replay will not do.
    void note(const std::string& text);

    // Writes what is pending; the recording is whole from then on.
    void finish();
    uint64_t frames() const { return frames_; }

private:
    // The finger a replay moves, on the playtest's screen.
    struct ReplayFinger {
        bool down = false;
        glm::vec2 position{0.0f};
        Hit pressed;
        ObjectId object;  // what it went down on, for `drag`
        std::string path;
    };

    void line(const std::string& text);
    void flushSteps();
    void flushDrag(const std::string& over);
    void settingLine(const std::string& key);
    void touch(const Finger& finger, glm::vec2 point, const Hit& hit);
    bool moveReplayTo(const Finger& finger, glm::vec2 point, const Release& wanted);
    GameObject* pressedObject(const Hit& hit) const;
    bool namedByPath(const GameObject& object) const;

    Engine& engine_;
    std::ostream& out_;
    bool started_ = false;
    bool finished_ = false;
    double frameTime_ = 0.0;
    uint64_t frames_ = 0;
    uint64_t steps_ = 0;  // frames run since the last line
    ReplayFinger replay_;
    bool pressIgnored_ = false;  // the press did nothing, and neither will its release
    ComponentId pendingClick_;   // a press on a button: a click if it is let go on it
    bool dragPending_ = false;
    glm::vec2 drag_{0.0f};
};

// The player's finger as a front end moves it, and the recorder told of each press, move
// and release in the order they act.
class PlayerFinger {
public:
    PlayerFinger(Engine& engine, glm::vec2 screen) : finger_(engine, screen) {}
    void setRecorder(Recorder* recorder) { recorder_ = recorder; }
    void setScreen(glm::vec2 screen) { finger_.setScreen(screen); }
    const Finger& finger() const { return finger_; }

    Hit press(glm::vec2 point);
    void move(glm::vec2 point);
    void lift(glm::vec2 point);

private:
    Finger finger_;
    Recorder* recorder_ = nullptr;
};

}  // namespace truant::app
