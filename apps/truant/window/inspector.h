#pragma once
// The inspector of `truant play` (F1), drawn with Dear ImGui over the game:
// - the scene tree of the active scene, with each object's active flag, tag and
//   components; clicking a row selects the object;
// - the selected object: its name, tag, active flag and transform, and every registered
//   field of each of its components, read afresh every frame; fields the component does
//   not work out itself are edited in place (numbers, booleans, strings, enumerations,
//   colours, vectors, references picked from the tree, asset names, JSON for the rest),
//   each change read through the same field rules as a scene file's value;
// - the trace and the log with the frame of each line, filtered by text and kind;
// - the time scale, the frame time, pause, a frame or a fixed step at a time;
// - the settings store's keys, edited in place;
// - "Save as variant": the fields changed by hand written into the active scene's file as
//   overrides of the placement (or inherited scene) the object comes from.
// A build for players leaves it out (the TRUANT_INSPECTOR build option).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

#include "platform/core/handle.h"
#include "platform/core/signal.h"
#include "platform/scene/variant_writer.h"
#include "platform/ui/widgets.h"

namespace truant {
class Engine;
class Component;
class GameObject;
struct FieldInfo;
}  // namespace truant

namespace truant::app {
class Recorder;
}

namespace truant::window {

// Whether this build has the inspector (off in a player's build).
#if defined(TRUANT_INSPECTOR) && TRUANT_INSPECTOR
inline constexpr bool kInspectorBuilt = true;
#else
inline constexpr bool kInspectorBuilt = false;
#endif

// How the play's frames go, as the inspector sets it; the play loop follows it.
struct TimeControls {
    bool paused = false;
    int framesToStep = 0;              // while paused: frames to run, one a turn
    int fixedStepsToRun = 0;           // while paused: run frames until a fixed step has run
    std::optional<double> frameTime;   // fixed frame time; none: real time
    bool frameTimeStaysFixed = false;  // a recording's frames keep a fixed time
    double lastFrameTime = 0.0;
};

class Inspector {
public:
    explicit Inspector(Engine& engine);
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    // Draws it, between ImGui's NewFrame and Render.
    void draw();
    // Whether one of its windows is at this window point (it takes the press there).
    bool covers(glm::vec2 point) const;

    void setTimeControls(TimeControls* time) { time_ = time; }
    // Changes made by hand are noted in the recording (a replay does not make them).
    void setRecorder(app::Recorder* recorder) { recorder_ = recorder; }

    ObjectId selected() const { return selected_; }
    void select(ObjectId object) { selected_ = object; }
    // Where an item was drawn in the last frame, for tests that press it: "row:PATH" (an
    // object's row in the tree), "field:TYPE.FIELD" (a field's editor; "field:TYPE.FIELD:N"
    // for the Nth part of a vector or colour), "active:PATH", "panel:object" (the selected
    // object's panel, which scrolls), "time:pause", "time:frame", "time:fixed".
    std::optional<ScreenRect> itemRect(const std::string& key) const;
    // The last error an edit gave, if any.
    const std::string& lastError() const { return lastError_; }

    // The fields changed by hand since the last save, one entry per field (the last value).
    const std::vector<scenefiles::FieldChange>& unsavedChanges() const { return unsaved_; }
    // Writes them into the active scene's file ("Save as variant"); false, with the reasons
    // in saveStatus(), when the file cannot take them (it is then left as it was).
    bool saveAsVariant();
    const std::string& saveStatus() const { return saveStatus_; }

private:
    struct TraceLine {
        uint64_t frame;
        std::string text;
    };
    enum class FieldKind { Bool, Int, Float, Text, Enum, Vector2, Vector3, Colour, Reference, AssetName, Json };

    void drawSceneWindow();
    void drawTree(GameObject& object);
    void drawObject(GameObject& object);
    void drawTransform(GameObject& object);
    void drawComponent(Component& component, size_t index);
    void drawField(Component& component, const FieldInfo& field);
    void drawGameWindow();
    void drawTime();
    void drawTrace();
    void drawSettings();
    FieldKind kindOf(const FieldInfo& field);
    // Reads `value` into the field as a scene file's value is read; false (with the error
    // kept for display) when the field refuses it.
    bool apply(Component& component, const FieldInfo& field, const nlohmann::json& value, ObjectId target = {});
    void noteEdit(const std::string& what);
    void later(std::function<void()> change);
    void setActive(GameObject& object, bool active);
    void setField(Component& component, const FieldInfo& field, const nlohmann::json& value, ObjectId target = {});
    void noteChange(Component& component, const FieldInfo& field, const nlohmann::json& value, ObjectId target);
    void remember(const std::string& key);

    Engine& engine_;
    TimeControls* time_ = nullptr;
    app::Recorder* recorder_ = nullptr;
    ScopedConnection traceConnection_;
    std::deque<TraceLine> trace_;
    ObjectId selected_;
    // A reference field waiting for an object to be picked in the tree.
    ComponentId pickingFor_;
    std::string pickingField_;
    std::map<const FieldInfo*, FieldKind> kinds_;
    std::map<const FieldInfo*, std::vector<std::string>> enumNames_;
    std::map<std::string, ScreenRect> items_, drawing_;
    std::map<std::string, std::string> errors_;   // by field key
    std::vector<std::function<void()>> changes_;  // made once the frame's drawing is done
    std::string lastError_;
    std::vector<scenefiles::FieldChange> unsaved_;
    std::string unsavedScene_;  // the scene they were made in
    std::string saveStatus_;
    std::vector<ScreenRect> windowRects_;
    char filter_[256] = {};
    bool showTrace_ = true, showLog_ = true, showWarnings_ = true, showErrors_ = true;
    bool followTrace_ = true;
    char newKey_[128] = {};
    int newKind_ = 0;
};

}  // namespace truant::window
