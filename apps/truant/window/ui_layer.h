#pragma once
// The canvases over the 3D view. Every enabled Canvas that is active in hierarchy, in
// scene order, draws its widgets in scene order at the rects their RectTransforms give on
// this screen: Image (colour, sprite, fill), Text, Button tints, Dropdown, Joystick,
// Minimap; then the immediate-mode labels. Dear ImGui's draw lists do the drawing; the
// scene's layout decides where everything is.
//
// The layout is the one a finger presses (truant/screen_widgets.h), so a press lands on
// what is drawn on top.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include <glm/vec2.hpp>

#include "platform/core/handle.h"
#include "platform/ui/widgets.h"
#include "truant/screen_widgets.h"
#include "truant/window/asset_files.h"
#include "truant/window/gpu_assets.h"
#include "truant/window/scene_renderer.h"

namespace truant {
class Engine;
class Joystick;
}  // namespace truant

namespace truant::window {

// What the pointer does to the widgets, for their tints.
struct PointerState {
    glm::vec2 position{-1.0f};
    bool over = false;    // inside the window
    ComponentId pressed;  // the Button held down, if any
};

class UiLayer {
public:
    UiLayer(GpuAssets& gpu, AssetFiles& files, SceneRenderer& scene);

    // Adds the game's own font and the fonts the scenes name to ImGui's atlas; call before
    // a frame begins. Returns true when the atlas changed and must be uploaded again.
    bool loadFonts(Engine& engine);
    // The font of the tools drawn over the game (the inspector, the frame times).
    ImFont* toolFont() const { return tool_; }
    // Draws into ImGui's background draw list, between NewFrame and Render.
    void draw(Engine& engine, glm::vec2 screen, const PointerState& pointer);

private:
    using Widget = app::ScreenWidget;
    void drawImage(const Widget& w, const PointerState& pointer);
    void drawImage(Image* image, ScreenRect rect, const PointerState& pointer);
    void drawText(const Widget& w);
    void drawDropdown(const Widget& w, const PointerState& pointer);
    void drawDropdownList(const Widget& w, const PointerState& pointer);
    void drawJoystick(const Widget& w);
    void drawMinimap(Engine& engine, const Widget& w);
    void drawString(const std::string& text, ScreenRect rect, float size, ImU32 color, TextAlignment alignment,
                    ImFont* font);
    ImFont* fontFor(const Text& text);

    GpuAssets& gpu_;
    AssetFiles& files_;
    SceneRenderer& scene_;
    ImDrawList* list_ = nullptr;
    ImFont* small_ = nullptr;  // the game's font for small sizes
    ImFont* large_ = nullptr;  // and for large ones
    ImFont* tool_ = nullptr;
    std::map<std::string, ImFont*> fonts_;  // by file; null when it did not load
    std::vector<std::unique_ptr<std::vector<unsigned char>>> fontData_;
    std::pair<std::string, size_t> fontsLookedFor_{"", static_cast<size_t>(-1)};
    bool atlasBuilt_ = false;
    GLuint mapTexture_ = 0;
    int mapPixels_ = 0;
    unsigned mapFrames_ = 0;
};

}  // namespace truant::window
