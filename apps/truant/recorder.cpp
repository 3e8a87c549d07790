/*
 * Turns the frames, keys, settings and finger actions it is told of into script lines. Two things
 * are held back: the count of plain frames, which line() writes ahead of its text, and the last
 * joystick drag, which the other inputs write before their own lines, so the script keeps the
 * order of events. replay_ mirrors the finger on the reference screen: touch() sets it,
 * flushDrag() and moveReplayTo() move it, and fingerUp() compares what letting go does there and
 * in the window. PlayerFinger drives the real finger and calls the recorder around each action.
 */
#include "truant/recorder.h"

#include "platform/engine/engine.h"
#include "truant/playtest_script.h"
#include "truant/playtest_settings.h"

namespace truant::app {

namespace {

std::string point(glm::vec2 p) { return formatNumber(p.x) + " " + formatNumber(p.y); }

// A window's point on the playtest's screen, for presses no object names.
glm::vec2 onReferenceScreen(const Finger& finger, glm::vec2 p) { return p * kReferenceResolution / finger.screen(); }

}  // namespace

// The steps go first because those frames ran before whatever `text` tells of: three plain frames
// and then a key give `step 3` above the key's line. Flushing each line keeps what was written so
// far if the play ends without finish().
void Recorder::line(const std::string& text) {
    if (finished_) return;
    flushSteps();
    out_ << text << "\n";
    out_.flush();
}

// Writes to out_ directly, since line() would call back here with steps_ not yet zero.
void Recorder::flushSteps() {
    if (steps_ == 0) return;
    out_ << (steps_ == 1 ? std::string("step") : "step " + std::to_string(steps_)) << "\n";
    steps_ = 0;
}

void Recorder::start(const std::string& scene, double frameTime, uint64_t seed) {
    started_ = true;
    frameTime_ = frameTime;
    line("# What the player did in `truant play --record`, frame by frame. `truant test` plays it");
    line("# again; add expect lines to make it a test.");
    line("seed " + std::to_string(seed));
    line("dt " + formatNumber(frameTime));
    for (const auto& entry : engine_.settings().values()) settingLine(entry.first);
    line("scene " + playtest::scriptWord(scene));
}

void Recorder::frameRan(double frameTime) {
    if (!started_ || finished_) return;
    // The pending drag and the steps counted so far must stand above the new `dt`, because a
    // `step` lasts as long as the dt in force. The drag goes out without `over`, so this frame is
    // counted below as a plain step.
    if (frameTime != frameTime_) {
        flushDrag("");
        line("dt " + formatNumber(frameTime));
        frameTime_ = frameTime;
    }
    ++frames_;
    // A finger's move is seen by this frame alone: the two go on one line.
    if (dragPending_)
        flushDrag(" over " + formatNumber(frameTime));
    else
        ++steps_;
}

void Recorder::key(Key key, bool down) {
    flushDrag("");
    line(std::string("key ") + (down ? "down " : "up ") + keyName(key));
}

void Recorder::settingLine(const std::string& key) {
    const Settings& settings = engine_.settings();
    std::string word = playtest::scriptWord(key);
    if (!settings.hasKey(key)) {
        line("setting " + word + " absent");
        return;
    }
    line("setting " + word + " " + playtest::settingWords(settings.values().at(key)));
}

void Recorder::settingChanged(const std::string& key) {
    flushDrag("");
    settingLine(key);
}

void Recorder::note(const std::string& text) {
    flushDrag("");
    line("# " + text);
}

void Recorder::finish() {
    // The destructor calls this too, so a second call does nothing. finished_ is set last because
    // line() drops its text once it is true.
    if (finished_ || !started_) return;
    flushDrag("");
    flushSteps();
    out_.flush();
    finished_ = true;
}

// ---------------------------------------------------------------- the finger

GameObject* Recorder::pressedObject(const Hit& hit) const {
    for (ComponentId c : {hit.joystick, hit.pedal, hit.button, hit.dropdown})
        if (Component* component = engine_.component(c)) return &component->gameObject();
    return nullptr;
}

// Where two objects share a path, findByPath gives one of them; a line naming the other by that
// path would act on the wrong object.
bool Recorder::namedByPath(const GameObject& object) const { return engine_.findByPath(object.path()) == &object; }

void Recorder::fingerDown(const Finger& finger, glm::vec2 p) {
    flushDrag("");
    Hit hit = finger.hitAt(p);
    bool closes = finger.closesLists(hit);
    bool answers = hit.button || hit.dropdown || hit.dropdownList || hit.joystick;
    if (!answers && !closes) {
        pressIgnored_ = true;  // a picture or nothing: the press and its release do nothing
        return;
    }
    // A press that also closes a list has an effect at once, so it cannot wait for the release and
    // goes on to touch(), as a pedal does.
    if (hit.button && !hit.pedal && !closes) {
        pendingClick_ = hit.button;  // nothing happens until it is let go
        return;
    }
    touch(finger, p, hit);
}

void Recorder::touch(const Finger& finger, glm::vec2 p, const Hit& hit) {
    const glm::vec2 screen = kReferenceResolution;
    replay_ = {};
    replay_.down = true;
    GameObject* object = pressedObject(hit);
    if (object && namedByPath(*object)) {
        replay_.object = object->id();
        replay_.path = object->path();
    }
    // By the object's name where its centre is the same press there; else by the point.
    glm::vec2 centre;
    float scale = 1.0f;
    if (object && !replay_.path.empty() && !hit.dropdownList && centreOf(*object, screen, centre, scale) &&
        hitTest(engine_, screen, centre).sameTarget(hit)) {
        replay_.position = centre;
        replay_.pressed = hitTest(engine_, screen, centre);
        line("touch " + playtest::scriptWord(replay_.path));
        return;
    }
    // Each axis scales on its own: in a 1280 x 720 window, (320, 180) becomes (480, 270).
    glm::vec2 at = onReferenceScreen(finger, p);
    if (hit.dropdownList) {
        // An option of an open list: the middle of its row.
        for (const ScreenWidget& w : layoutWidgets(engine_, screen)) {
            if (w.kind != WidgetKind::DropdownList || w.component != hit.dropdownList) continue;
            auto* d = static_cast<Dropdown*>(engine_.component(w.component));
            if (!d) continue;
            auto rows = dropdownOptionRects(w, d->options.size());
            if (hit.option >= 0 && static_cast<size_t>(hit.option) < rows.size())
                at = rows[hit.option].min + rows[hit.option].size * 0.5f;
        }
    }
    replay_.position = at;
    // What the replay's finger presses, the same thing or not; fingerUp() works out the replay's
    // release from it.
    replay_.pressed = hitTest(engine_, screen, at);
    if (!replay_.pressed.sameTarget(hit))
        note("the press at " + point(p) + " in the window may not press the same thing at " + point(at) +
             " on a playtest's screen");
    line("touch " + point(at));
}

// Later moves before the next frame overwrite drag_, so they make one `drag` line with the last
// offset.
void Recorder::fingerMoved(const Finger& finger) {
    if (!replay_.down || !finger.pressed().joystick) return;
    dragPending_ = true;
    drag_ = finger.joystickOffset();
}

void Recorder::flushDrag(const std::string& over) {
    if (!dragPending_) return;
    dragPending_ = false;
    float scale = 1.0f;
    glm::vec2 centre;
    // The offset is scaled to the object's size on the reference screen: centre (300, 800), drag
    // (40, -20) and scale 0.5 give (320, 790).
    if (GameObject* o = engine_.object(replay_.object); o && centreOf(*o, kReferenceResolution, centre, scale))
        replay_.position = centre + drag_ * scale;
    line("drag " + playtest::scriptWord(replay_.path) + " " + point(drag_) + over);
}

// Looks for a place on the reference screen where letting go does what `wanted` says. On false
// nothing was written or moved, so the caller can leave a note instead. Off a joystick, a window
// centre of (100, 100), scale 0.5 and p (130, 100) give the offset (60, 0).
bool Recorder::moveReplayTo(const Finger& finger, glm::vec2 p, const Release& wanted) {
    GameObject* o = engine_.object(replay_.object);
    glm::vec2 windowCentre, centre;
    float windowScale = 1.0f, scale = 1.0f;
    if (!o || !centreOf(*o, finger.screen(), windowCentre, windowScale) ||
        !centreOf(*o, kReferenceResolution, centre, scale))
        return false;
    // Where the window's finger is from the object's centre, in reference pixels.
    glm::vec2 offset = finger.pressed().joystick ? finger.joystickOffsetAt(p) : (p - windowCentre) / windowScale;
    glm::vec2 at = centre + offset * scale;
    if (!(Finger::releaseOf(engine_, replay_.pressed, kReferenceResolution, at) == wanted)) return false;
    replay_.position = at;
    line("drag " + playtest::scriptWord(replay_.path) + " " + point(offset));
    return true;
}

void Recorder::fingerUp(const Finger& finger, glm::vec2 p) {
    if (pressIgnored_) {
        pressIgnored_ = false;
        return;
    }
    // Read while the finger is still down: lift() calls up() only after this.
    Release wanted = finger.releaseAt(p);
    if (pendingClick_) {
        ComponentId pressed = pendingClick_;
        pendingClick_ = {};
        if (wanted.clicked != pressed) return;  // let go elsewhere: nothing happened
        GameObject& o = engine_.component(pressed)->gameObject();
        // `click` names an object, not a component, so the pressed button must also be the one
        // getComponent gives.
        if (namedByPath(o) && o.getComponent<Button>().id() == pressed) {
            line("click " + playtest::scriptWord(o.path()));
            return;
        }
        // A button its path does not name: the finger presses and lets go of it.
        touch(finger, p, finger.hitAt(p));
    }
    if (!replay_.down) return;
    // Comes before the comparison because it moves replay_.position to the last joystick offset.
    flushDrag("");
    if (!(Finger::releaseOf(engine_, replay_.pressed, kReferenceResolution, replay_.position) == wanted) &&
        !moveReplayTo(finger, p, wanted))
        note("letting go at " + point(p) + " in the window may not do the same on a playtest's screen");
    line("release");
    replay_ = {};
}

// ---------------------------------------------------------------- the player's finger

Hit PlayerFinger::press(glm::vec2 point) {
    move(point);
    // A second press while the finger is down is only a move, and what was first pressed is
    // returned.
    if (finger_.isDown()) return finger_.pressed();
    // Told before down(), so the hit and the open lists are read as they were before the press
    // acts. The fingerMoved() after it catches a joystick gripped off its centre, which a `touch`
    // by name would lose.
    if (recorder_) recorder_->fingerDown(finger_, point);
    Hit hit = finger_.down(point);
    if (recorder_) recorder_->fingerMoved(finger_);
    return hit;
}

void PlayerFinger::move(glm::vec2 point) {
    finger_.moveTo(point);
    if (recorder_ && finger_.isDown()) recorder_->fingerMoved(finger_);
}

void PlayerFinger::lift(glm::vec2 point) {
    move(point);
    if (!finger_.isDown()) return;
    if (recorder_) recorder_->fingerUp(finger_, point);
    finger_.up();
}

}  // namespace truant::app
