/*
 * Draws two Dear ImGui windows, one with the scene's tree and the selected object's components,
 * the other with time, trace and settings. Edits of objects and components are queued through
 * later() while drawing and run at the end of draw(), where each looks its target up again by id;
 * the time scale and the settings change at once. A field value that was taken joins the list
 * saveAsVariant() writes to the scene's file. Each draw also notes where its items and windows
 * lie, which itemRect() and covers() answer from afterwards. draw() belongs between Dear ImGui's
 * NewFrame and Render.
 */
#include "truant/window/inspector.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "truant/recorder.h"

namespace truant::window {

namespace {

// The trace keeps this many lines at most; past it the oldest goes as a new one comes.
constexpr size_t kTraceLines = 20000;
const ImVec4 kErrorColour(1.0f, 0.45f, 0.4f, 1.0f);
const ImVec4 kWarningColour(1.0f, 0.85f, 0.35f, 1.0f);
const ImVec4 kEventColour(0.6f, 0.75f, 1.0f, 1.0f);

// The index takes the high 32 bits and the generation the low ones: index 3, generation 2 gives
// 0x300000002. The pointer is a key and must not be followed.
const void* idOf(ObjectId id) {
    // ImGui keys tree rows by pointer; the handle's bits make a stable one.
    return reinterpret_cast<const void*>(  // NOLINT(performance-no-int-to-ptr)
        static_cast<uintptr_t>(id.index) << 32 | id.generation);
}

// Reads the item Dear ImGui handled last, so it has to run before another is submitted. Corners
// become position and size: min (10, 20) and max (110, 40) give a size of 100 by 20.
ScreenRect lastItem() {
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    return {{min.x, min.y}, {max.x - min.x, max.y - min.y}};
}

// A text box over a copy of `value`: true once an edit of it is done (Enter, or the box
// let go), with `value` the edited text.
bool editText(const char* label, std::string& value, bool multiline = false) {
    // Room to type: a four-letter value gets 4 * 2 + 1024 = 1032 bytes, and the zero fill ends the
    // copied text. The buffer is rebuilt on each call, while Dear ImGui keeps the text being typed
    // in its own state.
    std::vector<char> buffer(value.size() * 2 + 1024, '\0');
    std::memcpy(buffer.data(), value.data(), value.size());
    if (multiline)
        ImGui::InputTextMultiline(label, buffer.data(), buffer.size(), ImVec2(-1.0f, ImGui::GetTextLineHeight() * 4));
    else
        ImGui::InputText(label, buffer.data(), buffer.size());
    // `value` is overwritten on every call, also in the middle of typing, so callers use it when
    // the result is true and otherwise drop their copy.
    value = buffer.data();
    return ImGui::IsItemDeactivatedAfterEdit();
}

bool editDouble(const char* label, double& value) {
    // Seven significant digits hide the tail of a float widened to double: 0.1f is 0.10000000149
    // and shows as 0.1.
    ImGui::InputScalar(label, ImGuiDataType_Double, &value, nullptr, nullptr, "%.7g");
    return ImGui::IsItemDeactivatedAfterEdit();
}

bool editInt(const char* label, long long& value) {
    ImGui::InputScalar(label, ImGuiDataType_S64, &value);
    return ImGui::IsItemDeactivatedAfterEdit();
}

// Returns the matching prefix with its trailing space, or "" for other events; callers compare
// against the same spelling. The space matters: "logged in" is not a "log " line.
std::string levelOf(const std::string& event) {
    for (const char* level : {"log ", "warning ", "error "})
        if (event.rfind(level, 0) == 0) return level;
    return "";
}

}  // namespace

Inspector::Inspector(Engine& engine) : engine_(engine) {
    // The handler captures `this`, so the connection must not outlive the inspector. It runs for
    // each trace event, whether or not the windows are drawn.
    traceConnection_ = engine_.onTrace().connect([this](uint64_t frame, double, const std::string& event) {
        trace_.push_back({frame, event});
        if (trace_.size() > kTraceLines) trace_.pop_front();
    });
}

Inspector::~Inspector() = default;

std::optional<ScreenRect> Inspector::itemRect(const std::string& key) const {
    // Answers from the last finished draw. An item that was not drawn then, such as one under a
    // closed header or on the other tab, has no entry.
    auto it = items_.find(key);
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

// Call it straight after the item it names. A key used twice in one draw keeps the later
// rectangle, as when an object has two components of one type.
void Inspector::remember(const std::string& key) { drawing_[key] = lastItem(); }

bool Inspector::covers(glm::vec2 point) const {
    // Uses the rectangles gathered at the end of the last draw, so before the first draw no point
    // is covered.
    for (const ScreenRect& r : windowRects_)
        if (r.contains(point)) return true;
    return false;
}

void Inspector::noteEdit(const std::string& what) {
    // `what` is a verb phrase that completes the sentence: "hid X" becomes "the inspector hid X
    // here; a replay does not". Without a recorder nothing is written.
    if (recorder_) recorder_->note("the inspector " + what + " here; a replay does not");
}

// What a change captures must still hold at the end of draw(): ids and copied values, not
// references to objects or components, which an earlier change in the queue may have removed.
void Inspector::later(std::function<void()> change) { changes_.push_back(std::move(change)); }

void Inspector::setActive(GameObject& o, bool active) {
    // The path is copied now because an earlier change in the queue may rename the object before
    // this one runs.
    later([this, id = o.id(), active, path = o.path()] {
        if (GameObject* x = engine_.object(id)) x->setActive(active);
        noteEdit(std::string(active ? "showed " : "hid ") + path);
    });
}

void Inspector::setField(Component& c, const FieldInfo& field, const nlohmann::json& value, ObjectId target) {
    // `field` is captured by reference: it is part of the component type's description, which has
    // to outlive the queue. The component itself is looked up again by id.
    later([this, id = c.id(), &field, value, target] {
        Component* x = engine_.component(id);
        // A value that was refused ends here: apply() has kept the error, and the change reaches
        // neither the unsaved list nor the recording.
        if (!x || !apply(*x, field, value, target)) return;
        noteChange(*x, field, value, target);
        noteEdit("set " + x->typeName() + "." + field.name + " on " + x->gameObject().path() + " to " + value.dump());
    });
}

void Inspector::noteChange(Component& c, const FieldInfo& field, const nlohmann::json& value, ObjectId target) {
    GameObject& o = c.gameObject();
    // The walk stops at the edited component, so a match means another of its type comes before
    // it. With components A, B, A, an edit of the last A finds the first and is not listed for
    // saving, though the running game keeps it.
    for (size_t i = 0; i < o.componentCount() && &o.component(i) != &c; ++i)
        if (o.component(i).typeName() == c.typeName()) {
            saveStatus_ = "only the first " + c.typeName() + " of an object is saved as a variant";
            return;
        }
    scenefiles::FieldChange change{o.path(), c.typeName(), field.name, value, std::nullopt};
    // A reference is stored by the target's path as well, since an ObjectId means nothing outside
    // this run.
    if (GameObject* t = engine_.object(target)) change.referencePath = t->path();
    // One entry per object, component and field: setting a value to 1, then 2, then 3 leaves a
    // single change to 3, placed at the end of the list.
    std::erase_if(unsaved_, [&](const scenefiles::FieldChange& u) {
        return u.objectPath == change.objectPath && u.component == change.component && u.field == change.field;
    });
    unsaved_.push_back(std::move(change));
}

bool Inspector::saveAsVariant() {
    std::filesystem::path file = engine_.scenes().fileOf(engine_.scenes().activeName());
    if (file.empty()) {
        saveStatus_ = "the scene \"" + engine_.scenes().activeName() + "\" has no file to save into";
        return false;
    }
    std::vector<std::string> errors = scenefiles::saveAsVariant(engine_, file, unsaved_);
    // On errors the list is kept, so the same changes can be saved again once the cause is gone.
    // The messages are joined one to a line for the status text.
    if (!errors.empty()) {
        saveStatus_.clear();
        for (const std::string& e : errors) saveStatus_ += (saveStatus_.empty() ? "" : "\n") + e;
        return false;
    }
    // The count goes into the message before the list is cleared.
    saveStatus_ = "saved " + std::to_string(unsaved_.size()) + " field" + (unsaved_.size() == 1 ? "" : "s") + " into " +
                  file.string();
    unsaved_.clear();
    return true;
}

void Inspector::draw() {
    drawing_.clear();
    // The selected object may have been destroyed since the last draw; its id then finds nothing
    // and the selection is dropped.
    if (!engine_.object(selected_)) selected_ = {};
    drawSceneWindow();
    drawGameWindow();
    // Swapped in whole once both windows are drawn, so itemRect() does not see a half-filled map.
    items_ = std::move(drawing_);
    // Changes wait until everything is drawn: one may add or remove the objects and
    // components the drawing walks over.
    std::vector<std::function<void()>> changes = std::move(changes_);
    // A moved-from vector has no promised content, so it is emptied explicitly. A change that
    // itself calls later() adds to this fresh queue and runs at the end of the next draw.
    changes_.clear();
    for (auto& change : changes) change();
    // Every window Dear ImGui drew this frame, its popups included, takes the presses on it.
    windowRects_.clear();
    // The list of windows comes from imgui_internal.h, not the public interface. Hidden windows
    // and those that take no input are left out, so a press there still counts as the game's.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (w->Active && !w->Hidden && !(w->Flags & ImGuiWindowFlags_NoInputs))
            windowRects_.push_back({{w->Pos.x, w->Pos.y}, {w->Size.x, w->Size.y}});
}

// ---------------------------------------------------------------- the scene

void Inspector::drawSceneWindow() {
    ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(440, std::max(200.0f, display.y - 16)), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.9f);
    // Dear ImGui takes the window's identity from the part after "###", so its position and size
    // survive a change of scene name in the title.
    std::string title = "Scene \"" + engine_.scenes().activeName() + "\"###Scene";
    // End() has to follow Begin() even when the window is collapsed and Begin() returns false.
    if (!ImGui::Begin(title.c_str())) {
        ImGui::End();
        return;
    }
    // Changes made in another scene are not this scene's to save.
    if (unsavedScene_ != engine_.scenes().activeName()) {
        // Changes are listed by object path, and the same path in another scene would be a
        // different object.
        unsaved_.clear();
        unsavedScene_ = engine_.scenes().activeName();
    }
    ImGui::BeginDisabled(unsaved_.empty());
    if (ImGui::Button(("Save as variant (" + std::to_string(unsaved_.size()) + ")").c_str())) saveAsVariant();
    ImGui::EndDisabled();
    remember("scene:save");
    if (!saveStatus_.empty()) ImGui::TextWrapped("%s", saveStatus_.c_str());
    if (pickingFor_) {
        ImGui::TextColored(kWarningColour, "Click the object %s points at.", pickingField_.c_str());
        ImGui::SameLine();
        if (ImGui::SmallButton("cancel")) pickingFor_ = {};
    }
    ImGui::BeginChild("tree", ImVec2(0, ImGui::GetContentRegionAvail().y * 0.4f), true);
    // The ids are held in a local list and each is looked up before use, so one that no longer
    // leads to an object is skipped.
    std::vector<ObjectId> roots = engine_.roots();
    for (ObjectId root : roots)
        if (GameObject* o = engine_.object(root)) drawTree(*o);
    ImGui::EndChild();
    ImGui::BeginChild("object", ImVec2(0, 0), true);
    ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    // remember() records the last item; a panel is a window, so its rectangle is entered by hand.
    drawing_["panel:object"] = {{at.x, at.y}, {size.x, size.y}};
    if (GameObject* o = engine_.object(selected_))
        drawObject(*o);
    else
        ImGui::TextDisabled("Click an object's row to see its components.");
    ImGui::EndChild();
    ImGui::End();
}

void Inspector::drawTree(GameObject& o) {
    // The rows use the same labels, "##active" and "##node", so the object's id on the stack is
    // what tells them apart.
    ImGui::PushID(idOf(o.id()));
    std::string path = o.path();
    bool active = o.activeSelf();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(1, 0));
    if (ImGui::Checkbox("##active", &active)) setActive(o, active);
    ImGui::PopStyleVar();
    remember("active:" + path);
    ImGui::SameLine();
    bool leaf = o.transform().children().empty();
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    // A leaf pushes nothing on the tree stack, which is why TreePop below runs for an open row
    // that is not a leaf; the two conditions have to stay matched.
    if (leaf) flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
    if (o.id() == selected_) flags |= ImGuiTreeNodeFlags_Selected;
    // The push and the pop test the same state twice. That holds because edits wait in the queue:
    // nothing can show or hide the object between them.
    if (!o.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    bool open = ImGui::TreeNodeEx("##node", flags, "%s", o.name().c_str());
    if (!o.activeInHierarchy()) ImGui::PopStyleColor();
    remember("row:" + path);
    // A click on the arrow opens or closes the row without selecting the object. While a reference
    // is being picked, a click on the row answers the pick and the selection stays as it was.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) {
        if (Component* picking = engine_.component(pickingFor_)) {
            // A scene file's reference, by the row's path standing for the row's object.
            if (const FieldInfo* field = picking->type().field(pickingField_))
                setField(*picking, *field, {{"ref", path}}, o.id());
            // Picking ends with the first row clicked, even when the component has no field of the
            // remembered name.
            pickingFor_ = {};
        } else {
            selected_ = o.id();
        }
    }
    // For an object tagged Enemy with components Body and Sprite the row ends in "[Enemy] Body,
    // Sprite"; an empty or "Untagged" tag is left out.
    std::string summary = o.tag().empty() || o.tag() == "Untagged" ? "" : "[" + o.tag() + "] ";
    for (size_t i = 0; i < o.componentCount(); ++i) summary += (i ? ", " : "") + o.component(i).typeName();
    if (!summary.empty()) {
        ImGui::SameLine();
        ImGui::TextDisabled("%s", summary.c_str());
    }
    if (open && !leaf) {
        for (ObjectId child : o.transform().children())
            if (GameObject* c = engine_.object(child)) drawTree(*c);
        ImGui::TreePop();
    }
    ImGui::PopID();
}

void Inspector::drawObject(GameObject& o) {
    std::string path = o.path();
    ImGui::TextUnformatted(path.c_str());
    std::string name = o.name();
    // The comparison drops an edit that ends on the same name. `path` was taken before the change,
    // so the note tells which object was renamed by its old path.
    if (editText("name", name) && name != o.name())
        later([this, id = o.id(), name, path] {
            if (GameObject* x = engine_.object(id)) x->setName(name);
            noteEdit("renamed " + path + " to " + name);
        });
    std::string tag = o.tag();
    if (editText("tag", tag) && tag != o.tag())
        later([this, id = o.id(), tag, path] {
            if (GameObject* x = engine_.object(id)) x->setTag(tag);
            noteEdit("tagged " + path + " " + tag);
        });
    bool active = o.activeSelf();
    if (ImGui::Checkbox("active", &active)) setActive(o, active);
    // Active by its own flag but not in the hierarchy: some object above it is switched off, and
    // the checkbox alone would not explain why it is not shown.
    if (active && !o.activeInHierarchy()) {
        ImGui::SameLine();
        ImGui::TextDisabled("(a parent is hidden)");
    }
    drawTransform(o);
    for (size_t i = 0; i < o.componentCount(); ++i) drawComponent(o.component(i), i);
}

void Inspector::drawTransform(GameObject& o) {
    if (!ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) return;
    Transform& t = o.transform();
    std::string path = o.path();
    // One editor for three properties: the setter comes in as a member function pointer. All three
    // numbers are written together, the untouched ones as they were shown.
    auto vector = [&](const char* label, glm::vec3 v, void (Transform::*set)(glm::vec3)) {
        float parts[3] = {v.x, v.y, v.z};
        ImGui::InputFloat3(label, parts, "%.4g");
        if (!ImGui::IsItemDeactivatedAfterEdit()) return;
        glm::vec3 to(parts[0], parts[1], parts[2]);
        // Transform edits go to the recording's notes but not to the unsaved list, which
        // setField() alone feeds.
        later([this, id = o.id(), to, set, path, what = std::string(label)] {
            if (GameObject* x = engine_.object(id)) (x->transform().*set)(to);
            noteEdit("set the " + what + " of " + path);
        });
    };
    vector("position", t.localPosition(), &Transform::setLocalPosition);
    vector("rotation", t.localEulerAngles(), &Transform::setLocalEulerAngles);
    vector("scale", t.localScale(), &Transform::setLocalScale);
    glm::vec3 world = t.position();
    ImGui::TextDisabled("in the world at %.4g %.4g %.4g", world.x, world.y, world.z);
}

void Inspector::drawComponent(Component& c, size_t index) {
    // Two components of one type have the same header text, so the index keeps their headers and
    // fields from sharing an identity.
    ImGui::PushID(static_cast<int>(index));
    std::string header = c.typeName() + "##component";
    if (ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
        bool enabled = c.enabled();
        if (ImGui::Checkbox("enabled", &enabled))
            later([this, id = c.id(), enabled, what = c.typeName() + " on " + c.gameObject().path()] {
                if (Component* x = engine_.component(id)) x->setEnabled(enabled);
                noteEdit(std::string(enabled ? "enabled " : "disabled ") + what);
            });
        if (ImGui::BeginTable("fields", 2, ImGuiTableFlags_SizingStretchProp)) {
            ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, 150.0f);
            ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
            for (const FieldInfo& field : c.type().fields) {
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                ImGui::TextUnformatted(field.name.c_str());
                ImGui::TableSetColumnIndex(1);
                // Field editors use the same labels, such as "##v", and the field's name on the
                // stack separates them.
                ImGui::PushID(field.name.c_str());
                ImGui::SetNextItemWidth(-1.0f);
                drawField(c, field);
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
    }
    ImGui::PopID();
}

Inspector::FieldKind Inspector::kindOf(const FieldInfo& field) {
    // The cache is keyed by the FieldInfo's address, so descriptions must stay where they are. It
    // also keeps the branch that collects enumeration names from running twice for a field and
    // doubling its list.
    if (auto it = kinds_.find(&field); it != kinds_.end()) return it->second;
    const std::string& t = field.typeName;
    auto endsWith = [&](const char* suffix) {
        size_t n = std::strlen(suffix);
        return t.size() >= n && t.compare(t.size() - n, n, suffix) == 0;
    };
    FieldKind kind = FieldKind::Json;
    if (t == "bool")
        kind = FieldKind::Bool;
    else if (t == "int")
        kind = FieldKind::Int;
    else if (t == "float")
        kind = FieldKind::Float;
    else if (t == "string")
        kind = FieldKind::Text;
    else if (t == "vector2")
        kind = FieldKind::Vector2;
    else if (t == "vector3")
        kind = FieldKind::Vector3;
    else if (t == "colour")
        kind = FieldKind::Colour;
    else if (endsWith(" reference") && t.rfind("array of ", 0) != 0)
        kind = FieldKind::Reference;
    else if (endsWith(" asset") && t.rfind("array of ", 0) != 0)
        kind = FieldKind::AssetName;
    else {
        // An enumeration describes itself by its value names.
        nlohmann::json schema = field.schema();
        // Reached by types the names above do not settle, arrays of references and assets among
        // them. Without a list of names in the schema the field stays Json and is edited as text.
        if (schema.contains("oneOf") && schema["oneOf"].is_array() && !schema["oneOf"].empty() &&
            schema["oneOf"][0].contains("enum")) {
            kind = FieldKind::Enum;
            for (auto& name : schema["oneOf"][0]["enum"])
                if (name.is_string()) enumNames_[&field].push_back(name.get<std::string>());
        }
    }
    kinds_[&field] = kind;
    return kind;
}

bool Inspector::apply(Component& c, const FieldInfo& field, const nlohmann::json& value, ObjectId target) {
    // Errors are kept per component type and field, not per object: the message shows under that
    // field on any object until a value for it is taken.
    std::string key = c.typeName() + "." + field.name;
    ReadContext ctx;
    // An object reference names the picked object by an id this read alone knows; asset
    // names are looked up as a scene's are.
    if (value.is_object() && value.contains("ref") && value["ref"].is_string()) {
        // The picked row's path acts as a name for `target`. Any other name the read asks for gets
        // an empty id, so a value can refer to the picked object and no other.
        std::string id = value["ref"].get<std::string>();
        ctx.objectById = [id, target](std::string_view asked) { return asked == id ? target : ObjectId{}; };
    }
    ctx.assetByName = [this](std::string_view name) { return engine_.assets().find(std::string(name)); };
    bool ok = false;
    try {
        // Both must hold: the reader accepted the value and reported no error on the way. An
        // exception is turned into an error in the same ": text" form, so the trimming below fits
        // it too.
        ok = field.readJson(c.type().self(c), value, ctx) && ctx.errors.empty();
    } catch (const std::exception& e) {
        ctx.errors.push_back(std::string(": ") + e.what());
    }
    if (ok) {
        errors_.erase(key);
        return true;
    }
    // The first error is the one shown. ": /speed: not a number" becomes "speed: not a number",
    // and ": out of range" becomes "out of range".
    std::string error = ctx.errors.empty() ? "the value was not taken" : ctx.errors.front();
    // ": /<field name>/...: what" without the file (there is none) and the path's first slash
    if (error.rfind(": /", 0) == 0)
        error = error.substr(3);
    else if (error.rfind(": ", 0) == 0)
        error = error.substr(2);
    errors_[key] = error;
    lastError_ = error;
    return false;
}

void Inspector::drawField(Component& c, const FieldInfo& field) {
    std::string key = c.typeName() + "." + field.name;
    // The editor starts from the component's live value on each draw, so a refused edit falls back
    // to the old value while its error stays below the field.
    nlohmann::json value = field.writeValue ? field.write(c.type().self(c)) : nlohmann::json();
    // A worked-out field is shown as plain text with no editor, so nothing can be queued for it.
    if (field.workedOut) {
        ImGui::TextDisabled("%s", value.is_string() ? value.get<std::string>().c_str() : value.dump().c_str());
        remember("field:" + key);
        return;
    }
    auto set = [&](const nlohmann::json& v) { setField(c, field, v); };
    switch (kindOf(field)) {
        case FieldKind::Bool: {
            bool b = value.is_boolean() && value.get<bool>();
            if (ImGui::Checkbox("##v", &b)) set(b);
            remember("field:" + key);
            break;
        }
        case FieldKind::Int: {
            long long i = value.is_number() ? value.get<long long>() : 0;
            if (editInt("##v", i)) set(i);
            remember("field:" + key);
            break;
        }
        case FieldKind::Float: {
            double d = value.is_number() ? value.get<double>() : 0.0;
            if (editDouble("##v", d)) set(d);
            remember("field:" + key);
            break;
        }
        case FieldKind::Text: {
            std::string s = value.is_string() ? value.get<std::string>() : "";
            if (editText("##v", s)) set(s);
            remember("field:" + key);
            break;
        }
        case FieldKind::Enum: {
            // A value that is not a string is shown as its JSON, so the box still says what the
            // field holds; choosing a name replaces it.
            std::string current = value.is_string() ? value.get<std::string>() : value.dump();
            if (ImGui::BeginCombo("##v", current.c_str())) {
                for (const std::string& name : enumNames_[&field])
                    if (ImGui::Selectable(name.c_str(), name == current)) set(name);
                ImGui::EndCombo();
            }
            remember("field:" + key);
            break;
        }
        case FieldKind::Vector2:
        case FieldKind::Vector3:
        case FieldKind::Colour: {
            FieldKind kind = kindOf(field);
            int n = kind == FieldKind::Vector2 ? 2 : kind == FieldKind::Vector3 ? 3 : 4;
            // The boxes share the column, less 4 pixels each for the gap and 28 for a colour's
            // swatch. A column 308 wide gives a colour (308 - 28) / 4 - 4 = 66 per box; 4 x 66 + 4
            // x 4 + 28 fills it again.
            float width = (ImGui::GetContentRegionAvail().x - (kind == FieldKind::Colour ? 28.0f : 0.0f)) /
                              static_cast<float>(n) -
                          4.0f;
            // A value that is not an array of exactly n parts is edited as n zeros, so the
            // indexing below stays in range.
            nlohmann::json parts = value.is_array() && static_cast<int>(value.size()) == n ? value : nlohmann::json();
            if (parts.is_null()) {
                parts = nlohmann::json::array();
                for (int i = 0; i < n; ++i) parts.push_back(0);
            }
            bool edited = false;
            for (int i = 0; i < n; ++i) {
                ImGui::PushID(i);
                if (i) ImGui::SameLine(0.0f, 4.0f);
                ImGui::SetNextItemWidth(std::max(30.0f, width));
                if (kind == FieldKind::Colour) {
                    long long channel = parts[i].is_number() ? parts[i].get<long long>() : 0;
                    if (editInt("##c", channel)) {
                        // Only this part of the copy changes. The whole array is sent once after
                        // the loop, so the other parts keep the values they were drawn with.
                        parts[i] = channel;
                        edited = true;
                    }
                } else {
                    double d = parts[i].is_number() ? parts[i].get<double>() : 0.0;
                    if (editDouble("##c", d)) {
                        parts[i] = d;
                        edited = true;
                    }
                }
                remember("field:" + key + ":" + std::to_string(i));
                ImGui::PopID();
            }
            if (kind == FieldKind::Colour) {
                // The swatch opens a picker; dragging in it changes the colour as it goes.
                float rgba[4];
                // Channels are whole numbers from 0 to 255 in the field and fractions from 0 to 1
                // in the picker.
                for (int i = 0; i < 4; ++i) rgba[i] = (parts[i].is_number() ? parts[i].get<float>() : 0.0f) / 255.0f;
                ImGui::SameLine(0.0f, 4.0f);
                if (ImGui::ColorEdit4(
                        "##swatch", rgba,
                        ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_Uint8 | ImGuiColorEditFlags_AlphaBar)) {
                    // Rounding brings a channel back exactly: 128 / 255 * 255 may land just under
                    // 128, and cutting it off would give 127. While dragging, each frame queues a
                    // change, and noteChange() keeps the latest for saving.
                    for (int i = 0; i < 4; ++i) parts[i] = static_cast<int>(std::lround(rgba[i] * 255.0f));
                    edited = true;
                }
            }
            if (edited) set(parts);
            break;
        }
        case FieldKind::Reference: {
            // The field is written as the target's path, which the button uses to select that
            // object; when the path finds none, the selection stays. A selection made here shows
            // from the next draw on.
            std::string target = value.is_string() ? value.get<std::string>() : "none";
            if (ImGui::Button((target + "##target").c_str()))
                if (GameObject* o = engine_.findByPath(target)) selected_ = o->id();
            remember("field:" + key);
            ImGui::SameLine();
            // The button is lit for this component and field alone. Pressing it again cancels the
            // pick, and pressing it on another field moves the pick there; drawTree() completes
            // it.
            bool picking = pickingFor_ == c.id() && pickingField_ == field.name;
            if (ImGui::SmallButton(picking ? "picking..." : "pick")) {
                pickingFor_ = picking ? ComponentId{} : c.id();
                pickingField_ = field.name;
            }
            ImGui::SameLine();
            // A null value clears the reference, without going through a pick.
            if (ImGui::SmallButton("none")) set(nullptr);
            break;
        }
        case FieldKind::AssetName: {
            std::string name = value.is_string() ? value.get<std::string>() : "none";
            // An empty box or the word "none" clears the field with null. Anything else becomes
            // {"asset": name}, which apply() lets the reader look up among the engine's assets.
            if (editText("##v", name))
                set(name.empty() || name == "none" ? nlohmann::json() : nlohmann::json{{"asset", name}});
            remember("field:" + key);
            break;
        }
        case FieldKind::Json: {
            std::string text = value.dump();
            // The length tested is that of the live value, since `text` is rebuilt on each draw;
            // the box does not change between one line and several while it is typed in.
            if (editText("##v", text, text.size() > 60)) {
                // The last argument turns exceptions off, so bad text gives a discarded value. It
                // is reported here and does not reach apply().
                nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
                if (parsed.is_discarded())
                    errors_[key] = lastError_ = "not JSON: " + text;
                else
                    set(parsed);
            }
            remember("field:" + key);
            break;
        }
    }
    // Drawn after the editor for each kind that breaks out of the switch; worked-out fields have
    // returned before this.
    if (auto it = errors_.find(key); it != errors_.end()) ImGui::TextColored(kErrorColour, "%s", it->second.c_str());
}

// ---------------------------------------------------------------- the game: time, trace, settings

void Inspector::drawGameWindow() {
    ImVec2 display = ImGui::GetIO().DisplaySize;
    // First placed at the right edge: a display 1280 wide gives x = 800, and 470 of width ends at
    // 1270. The floor of 460 keeps it clear of the scene window, which first spans 8 to 448.
    ImGui::SetNextWindowPos(ImVec2(std::max(460.0f, display.x - 480), 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(470, std::max(200.0f, display.y * 0.6f)), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.9f);
    if (!ImGui::Begin("Game")) {
        ImGui::End();
        return;
    }
    drawTime();
    // Just the open tab runs its drawing code, so the other tab's items have no rectangle in
    // itemRect().
    if (ImGui::BeginTabBar("tabs")) {
        if (ImGui::BeginTabItem("Trace")) {
            drawTrace();
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Settings")) {
            drawSettings();
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::End();
}

void Inspector::drawTime() {
    const Clock& clock = engine_.clock();
    ImGui::Text("frame %llu   game time %.3f s   real time %.3f s", static_cast<unsigned long long>(clock.frameCount),
                clock.time, clock.unscaledTime);
    double scale = engine_.timeScale();
    if (editDouble("time scale", scale) && scale != engine_.timeScale()) {
        // Applied at once, as it touches none of the objects the windows walk over. The note reads
        // the scale back from the engine, so it records the value in force, not the text typed.
        engine_.setTimeScale(scale);
        noteEdit("set the time scale to " + formatNumber(engine_.timeScale()));
    }
    remember("time:scale");
    // Without a time control attached, the window offers the clock and the time scale and nothing
    // further.
    if (!time_) return;
    bool fixed = time_->frameTime.has_value();
    // Where the frame time has to stay fixed the switch is greyed, while the box beside it can
    // still change the length.
    ImGui::BeginDisabled(time_->frameTimeStaysFixed);
    if (ImGui::Checkbox("fixed frame time", &fixed))
        time_->frameTime = fixed ? std::optional<double>(1.0 / 60.0) : std::nullopt;
    ImGui::EndDisabled();
    if (time_->frameTime) {
        ImGui::SameLine();
        // Typed lengths are held between the shortest frame and one second, so an entry of 5
        // becomes 1.
        double seconds = *time_->frameTime;
        ImGui::SetNextItemWidth(120);
        // A recording writes the new frame time as a `dt` line.
        if (editDouble("s##frametime", seconds)) time_->frameTime = std::clamp(seconds, kShortestFrameSeconds, 1.0);
        remember("time:frametime");
    }
    ImGui::Text("last frame %.2f ms", time_->lastFrameTime * 1000.0);
    if (ImGui::Button(time_->paused ? "Resume" : "Pause")) time_->paused = !time_->paused;
    remember("time:pause");
    ImGui::SameLine();
    // This reads the flag after the button above may have changed it, so the step buttons follow a
    // press on Pause in the same draw.
    ImGui::BeginDisabled(!time_->paused);
    // This adds a request and runs nothing itself; presses add up until the code that drives the
    // frames takes them.
    if (ImGui::Button("Step a frame")) ++time_->framesToStep;
    remember("time:frame");
    ImGui::SameLine();
    bool stands = engine_.timeScale() <= 0.0;
    // Nested in the block above, so a fixed step needs both a paused game and a time scale above
    // 0. Each BeginDisabled has its own EndDisabled, also when its condition is false.
    ImGui::BeginDisabled(stands);
    if (ImGui::Button("Step a fixed step")) ++time_->fixedStepsToRun;
    remember("time:fixed");
    ImGui::EndDisabled();
    ImGui::EndDisabled();
    if (stands && time_->paused) ImGui::TextDisabled("the time scale is 0: no fixed step comes");
}

void Inspector::drawTrace() {
    ImGui::SetNextItemWidth(200);
    ImGui::InputTextWithHint("##filter", "filter (a,b  -not)", filter_, sizeof filter_);
    remember("trace:filter");
    ImGui::SameLine();
    ImGui::Checkbox("events", &showTrace_);
    ImGui::SameLine();
    ImGui::Checkbox("log", &showLog_);
    ImGui::SameLine();
    ImGui::Checkbox("warnings", &showWarnings_);
    ImGui::SameLine();
    ImGui::Checkbox("errors", &showErrors_);
    ImGuiTextFilter filter(filter_);
    // Positions into trace_ rather than copies of the lines. They stay right because nothing in
    // this method adds to the trace or drops from it.
    std::vector<size_t> shown;
    for (size_t i = 0; i < trace_.size(); ++i) {
        std::string level = levelOf(trace_[i].text);
        bool kind = level == "log "       ? showLog_
                    : level == "warning " ? showWarnings_
                    : level == "error "   ? showErrors_
                                          : showTrace_;
        if (kind && filter.PassFilter(trace_[i].text.c_str())) shown.push_back(i);
    }
    ImGui::BeginChild("lines", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
    // Submits just the rows in view, so a full trace of 20000 lines costs no more to draw than a
    // screenful. It needs rows of equal height, hence a horizontal scrollbar instead of wrapped
    // text.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(shown.size()));
    while (clipper.Step())
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const TraceLine& line = trace_[shown[static_cast<size_t>(row)]];
            std::string level = levelOf(line.text);
            ImVec4 colour = level == "error "     ? kErrorColour
                            : level == "warning " ? kWarningColour
                            : level == "log "     ? ImGui::GetStyleColorVec4(ImGuiCol_Text)
                                                  : kEventColour;
            ImGui::TextDisabled("%6llu", static_cast<unsigned long long>(line.frame));
            ImGui::SameLine();
            ImGui::TextColored(colour, "%s", line.text.c_str());
        }
    // Follows the newest line until scrolled away from the bottom.
    if (followTrace_) ImGui::SetScrollHereY(1.0f);
    // One pixel of slack: with a maximum of 500, a position of 499.5 still follows, while 480
    // leaves the view where the reader put it.
    followTrace_ = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f;
    ImGui::EndChild();
}

void Inspector::drawSettings() {
    Settings& settings = engine_.settings();
    // The store is saved at once (the game may stand paused), and a recording writes the change.
    auto changed = [&](const std::string& key) {
        // Runs after the store holds the new value, so both the saved file and the recorder's
        // entry see the change rather than what was there before.
        settings.save();
        if (recorder_) recorder_->settingChanged(key);
    };
    // A copy, because the rows below set and delete keys while the loop runs, which could
    // invalidate an iterator into the store.
    std::vector<std::pair<std::string, Settings::Value>> entries(settings.values().begin(), settings.values().end());
    if (ImGui::BeginTable("settings", 3, ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) {
        ImGui::TableSetupColumn("key", ImGuiTableColumnFlags_WidthFixed, 150.0f);
        ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 24.0f);
        for (auto& [key, value] : entries) {
            ImGui::PushID(key.c_str());
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextUnformatted(key.c_str());
            ImGui::TableSetColumnIndex(1);
            ImGui::SetNextItemWidth(-1.0f);
            if (auto* i = std::get_if<long long>(&value)) {
                long long v = *i;
                if (editInt("##v", v) && v != *i) {
                    // A value outside int's range would be cut by the cast, so it goes in as JSON
                    // instead: 3000000000 is above INT_MAX, 2147483647.
                    if (v >= INT_MIN && v <= INT_MAX)
                        settings.setInt(key, static_cast<int>(v));
                    else
                        settings.setJson(key, v);
                    changed(key);
                }
            } else if (auto* d = std::get_if<double>(&value)) {
                double v = *d;
                if (editDouble("##v", v) && v != *d) {
                    settings.setJson(key, v);
                    changed(key);
                }
            } else if (auto* s = std::get_if<std::string>(&value)) {
                std::string v = *s;
                if (editText("##v", v) && v != *s) {
                    settings.setString(key, v);
                    changed(key);
                }
            } else {
                // A value the store keeps as it is: edited as JSON.
                std::string text = Settings::toJson(value).dump();
                // Text that does not parse leaves the setting alone and is kept as the last error.
                if (editText("##v", text)) {
                    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
                    if (parsed.is_discarded()) {
                        lastError_ = "not JSON: " + text;
                    } else {
                        settings.setJson(key, parsed);
                        changed(key);
                    }
                }
            }
            remember("setting:" + key);
            ImGui::TableSetColumnIndex(2);
            if (ImGui::SmallButton("x")) {
                // The row is drawn from the copy, so deleting its key here does not disturb the
                // rest of the loop; the row is gone at the next draw.
                settings.deleteKey(key);
                changed(key);
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    // A new key, of a kind the store holds.
    ImGui::SetNextItemWidth(150);
    ImGui::InputTextWithHint("##newkey", "new key", newKey_, sizeof newKey_);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(110);
    const char* kinds[] = {"integer", "number", "string"};
    ImGui::Combo("##newkind", &newKind_, kinds, 3);
    ImGui::SameLine();
    // An empty name adds nothing, and neither does a key that exists, whose value would otherwise
    // be overwritten by the default.
    if (ImGui::Button("add") && newKey_[0] && !settings.hasKey(newKey_)) {
        std::string key = newKey_;
        if (newKind_ == 0) settings.setInt(key, 0);
        // 0.0 rather than 0, so the JSON value is a floating-point number and not an integer.
        if (newKind_ == 1) settings.setJson(key, 0.0);
        if (newKind_ == 2) settings.setString(key, "");
        changed(key);
        newKey_[0] = '\0';
    }
    // Shown in the warning colour whenever the store gives a reason for being read-only; the rows
    // above stay editable all the same.
    if (!settings.readOnlyReason().empty()) ImGui::TextColored(kWarningColour, "%s", settings.readOnlyReason().c_str());
}

}  // namespace truant::window
