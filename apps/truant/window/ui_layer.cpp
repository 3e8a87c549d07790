/*
 * Turns the scene's laid-out widgets into Dear ImGui draw commands, one frame at a time. loadFonts
 * comes first, before the frame begins, and fills the font atlas; draw then takes the background
 * draw list, lays the widgets out once and hands each to the helper for its kind. The helpers
 * append to the shared list_, so call order is stacking order and they depend on draw having set
 * it. Text passes through drawString, which falls back to the game's font when a text's own is not
 * loaded.
 */
#include "truant/window/ui_layer.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <glm/gtc/constants.hpp>
#include <iterator>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/joystick.h"
#include "platform/ui/minimap.h"
#include "platform/vehicle/vehicle_pedal.h"

namespace truant::window {

namespace {

// The game's own font, shipped under the assets folder.
constexpr const char* kGameFont = "fonts/DejaVuSans-Bold.ttf";
// The pixel sizes at which glyphs are rasterised into the atlas. Text drawn at another size is
// scaled from one of these.
constexpr float kSmallFontPixels = 28.0f;
constexpr float kLargeFontPixels = 64.0f;
constexpr float kToolFontPixels = 15.0f;

// Channels go from 0..255 to 0..1, so that tints can be multiplied together.
glm::vec4 toVec(Color c) { return glm::vec4(c.r, c.g, c.b, c.a) / 255.0f; }
// Clamps before rounding, so a channel outside 0..1 cannot spill into its neighbours in the packed
// colour. For example 0.5 becomes 127.5 and rounds to 128.
ImU32 toImColor(glm::vec4 c) {
    auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}
ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }
// ImGui carries the OpenGL texture name as its pointer-sized texture id.
ImTextureID textureId(GLuint id) {
    return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(id));  // NOLINT(performance-no-int-to-ptr)
}

// The caller owns the returned vector. An empty file gives an empty vector, not null; only a file
// that cannot be opened sets `error`.
std::vector<unsigned char>* readFile(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "no such file";
        return nullptr;
    }
    auto* data = new std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    return data;
}

// The font's bytes when stb_truetype can read them, kept in `keep` (ImGui reads them and
// does not own them); null with `error` set otherwise.
const std::vector<unsigned char>* readFont(const std::filesystem::path& path, std::string& error,
                                           std::vector<std::unique_ptr<std::vector<unsigned char>>>& keep) {
    std::unique_ptr<std::vector<unsigned char>> data(readFile(path, error));
    if (!data) return nullptr;
    stbtt_fontinfo info;
    // An empty file has no first byte to look at, so it is ruled out before stb_truetype reads the
    // header.
    int offset = data->empty() ? -1 : stbtt_GetFontOffsetForIndex(data->data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, data->data(), offset)) {
        error = "not a TrueType font";
        return nullptr;
    }
    // Only the unique_ptr moves when `keep` grows; the vector it points to stays put, so byte
    // pointers already given to ImGui remain valid.
    keep.push_back(std::move(data));
    return keep.back().get();
}

ImFont* addFont(const std::vector<unsigned char>& bytes, float pixels) {
    ImFontConfig config;
    // Without this the atlas would free the bytes itself, though fontData_ owns them and several
    // sizes share one block.
    config.FontDataOwnedByAtlas = false;
    config.OversampleH = 2;
    return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()),
                                                      static_cast<int>(bytes.size()), pixels, &config);
}

// Weighted brightness, with alpha ignored: pure green (0.587) counts as light, pure red (0.299) as
// dark.
bool isDark(glm::vec4 c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b < 0.5f; }

}  // namespace

UiLayer::UiLayer(GpuAssets& gpu, AssetFiles& files, SceneRenderer& scene) : gpu_(gpu), files_(files), scene_(scene) {}

bool UiLayer::loadFonts(Engine& engine) {
    bool changed = false;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    if (!atlasBuilt_) {
        // Set before the attempt, so a font that fails to load is reported once and not tried
        // again on the next call.
        atlasBuilt_ = true;
        changed = true;
        std::string error;
        if (const auto* bytes = readFont(files_.resolve(kGameFont), error, fontData_)) {
            small_ = addFont(*bytes, kSmallFontPixels);
            large_ = addFont(*bytes, kLargeFontPixels);
            tool_ = addFont(*bytes, kToolFontPixels);
        } else {
            files_.broken("use the font", kGameFont, nullptr, error, "texts use the built-in font");
            ImFontConfig config;
            config.SizePixels = kSmallFontPixels;
            small_ = large_ = atlas.AddFontDefault(&config);
            tool_ = atlas.AddFontDefault();
        }
    }
    // Fonts the scene's texts name, loaded the frame after they first appear; looked for
    // again when the scene or its number of objects changes.
    std::pair<std::string, size_t> shape{engine.scenes().activeName(), engine.objectCount()};
    // The stored count starts at the largest size_t, so the first call goes on to search even when
    // the scene's name is empty.
    if (shape == fontsLookedFor_) return changed;
    fontsLookedFor_ = shape;
    engine.forEachObject([&](GameObject& o) {
        for (size_t i = 0; i < o.componentCount(); ++i) {
            auto* text = dynamic_cast<Text*>(&o.component(i));
            if (!text) continue;
            const Font* font = text->font.get();
            // Files that failed are in the map too, with a null font, so each file is read and
            // reported at most once.
            if (!font || font->file.empty() || fonts_.count(font->file)) continue;
            std::string error;
            ImFont* loaded = nullptr;
            if (const auto* bytes = readFont(files_.resolve(font->file), error, fontData_))
                loaded = addFont(*bytes, kLargeFontPixels);
            else
                files_.broken("use the font", font->file, &o, error, "drawn in the game's font");
            fonts_[font->file] = loaded;
            // A failed load adds nothing to the atlas, so it does not ask for a new upload.
            changed = changed || loaded;
        }
        return true;
    });
    return changed;
}

// Null when the text names no font, or its font is not loaded yet or failed to load; drawString
// then chooses the game's font by size.
ImFont* UiLayer::fontFor(const Text& text) {
    if (const Font* font = text.font.get())
        if (auto it = fonts_.find(font->file); it != fonts_.end() && it->second) return it->second;
    return nullptr;
}

// ---------------------------------------------------------------- drawing

void UiLayer::draw(Engine& engine, glm::vec2 screen, const PointerState& pointer) {
    list_ = ImGui::GetBackgroundDrawList();
    std::vector<Widget> widgets = app::layoutWidgets(engine, screen);
    // Hit-tests the same widget list that is drawn below, so the highlight agrees with what is on
    // screen. Outside the window nothing is hovered.
    app::Hit hover = pointer.over ? app::hitTest(engine, widgets, pointer.position) : app::Hit{};
    for (const Widget& w : widgets) {
        Component* c = engine.component(w.component);
        if (!c) continue;
        switch (w.kind) {
            case app::WidgetKind::Image: {
                // Tints follow the pointer: highlighted over the topmost button, pressed while held on it.
                auto button = c->gameObject().getComponent<Button>();
                bool hovered = button && hover.button == button->id();
                PointerState tinted = pointer;
                // From here on `over` means over this image's own button, no longer just inside
                // the window.
                tinted.over = hovered;
                drawImage(w, tinted);
                break;
            }
            case app::WidgetKind::Text:
                drawText(w);
                break;
            case app::WidgetKind::DropdownBox:
                drawDropdown(w, pointer);
                break;
            case app::WidgetKind::DropdownList:
                drawDropdownList(w, pointer);
                break;
            case app::WidgetKind::Joystick:
                drawJoystick(w);
                break;
            case app::WidgetKind::Minimap:
                drawMinimap(engine, w);
                break;
        }
    }
    // The immediate-mode labels, over every canvas.
    float scale = RectTransform::scaleFactor(screen);
    // Labels shrink with the screen but stop at 14 pixels: a scale of 0.5 would give 12 and is
    // raised to 14.
    for (const gui::Label& label : gui::drawnThisFrame())
        drawString(label.text, label.rect, std::max(14.0f, 24.0f * scale), IM_COL32(255, 255, 255, 255),
                   TextAlignment::left, nullptr);
}

void UiLayer::drawImage(const Widget& w, const PointerState& pointer) {
    drawImage(static_cast<Image*>(Engine::current().component(w.component)), w.rect, pointer);
}

void UiLayer::drawImage(Image* image, ScreenRect rect, const PointerState& pointer) {
    glm::vec4 color = toVec(image->color);
    GameObject& o = image->gameObject();
    // The first matching state wins: not interactable, then pressed, then hovered. A press dragged
    // off its button goes back to the normal colour. A disabled Button component adds no tint at
    // all.
    if (auto button = o.getComponent<Button>(); button && button->enabled()) {
        Color tint = button->normalColor;
        if (!button->interactable)
            tint = button->disabledColor;
        else if (pointer.pressed == button->id() && pointer.over)
            tint = button->pressedColor;
        else if (pointer.over)
            tint = button->highlightedColor;
        color *= toVec(tint);
    }
    // A plain white texture lets the colour alone decide the fill when there is no sprite file.
    const GpuTexture* texture = &gpu_.white();
    if (const Sprite* sprite = image->sprite.get()) {
        if (!sprite->file.empty())
            texture = &gpu_.texture(sprite->file, &o);
        else
            color *= toVec(sprite->color);
    }
    // The placeholder is shown in its own colours, so a dark or transparent tint cannot hide it.
    if (texture->placeholder) color = glm::vec4(1.0f);
    ImU32 col = toImColor(color);
    ImTextureID id = textureId(texture->id);
    glm::vec2 min = rect.min, size = rect.size, max = min + size;
    float fill = image->fillAmount();
    switch (image->fillMethod) {
        case FillMethod::none:
            // v is 1 at the top edge and 0 at the bottom, because OpenGL counts texture rows from
            // the bottom while screen y grows downwards.
            list_->AddImage(id, im(min), im(max), ImVec2(0, 1), ImVec2(1, 0), col);
            break;
        case FillMethod::horizontal:  // from the left
            // Position and u are cut by the same fraction, so the picture is cropped, not
            // squeezed. A fill of 0.25 on a width of 200 draws 50 pixels with u from 0 to 0.25.
            if (fill > 0.0f)
                list_->AddImage(id, im(min), ImVec2(min.x + size.x * fill, max.y), ImVec2(0, 1), ImVec2(fill, 0), col);
            break;
        case FillMethod::vertical:  // from the bottom
            if (fill > 0.0f)
                list_->AddImage(id, ImVec2(min.x, max.y - size.y * fill), im(max), ImVec2(0, fill), ImVec2(1, 0), col);
            break;
        case FillMethod::radial: {  // clockwise from the top
            if (fill <= 0.0f) break;
            glm::vec2 center = min + size * 0.5f, half = size * 0.5f;
            // One step for every two degrees: a quarter fill takes 45 steps, a full one 180. Tiny
            // fills still get two.
            int steps = std::max(2, static_cast<int>(std::ceil(fill * 180.0f)));
            auto point = [&](float angle) {
                glm::vec2 d(std::sin(angle), -std::cos(angle));
                // The nearer of the two edges along the ray ends it, which puts the point on the
                // rectangle's border. In a 100 by 50 rect, 45 degrees gives an offset of (25,
                // -25). The 1e9 stands in for an edge the ray runs parallel to, avoiding a
                // division by zero.
                float t = std::min(std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e9f,
                                   std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e9f);
                return center + d * t;
            };
            auto uv = [&](glm::vec2 p) {
                glm::vec2 r = (p - min) / glm::max(size, glm::vec2(1e-6f));
                return ImVec2(r.x, 1.0f - r.y);
            };
            list_->PushTextureID(id);
            // The counts must match what is written below: one centre and steps + 1 rim points,
            // then three indices per triangle.
            list_->PrimReserve(steps * 3, steps + 2);
            // Read after PrimReserve, which may restart the index count, and before the first
            // PrimWriteVtx, which advances it.
            auto first = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
            list_->PrimWriteVtx(im(center), uv(center), col);
            for (int i = 0; i <= steps; ++i) {
                glm::vec2 p = point(glm::two_pi<float>() * fill * static_cast<float>(i) / static_cast<float>(steps));
                list_->PrimWriteVtx(im(p), uv(p), col);
            }
            // Triangle i joins the centre to rim points i and i + 1, which sit at first + 1 + i
            // and first + 2 + i.
            for (int i = 0; i < steps; ++i) {
                list_->PrimWriteIdx(first);
                list_->PrimWriteIdx(static_cast<ImDrawIdx>(first + 1 + i));
                list_->PrimWriteIdx(static_cast<ImDrawIdx>(first + 2 + i));
            }
            list_->PopTextureID();
            break;
        }
    }
}

void UiLayer::drawString(const std::string& text, ScreenRect rect, float size, ImU32 color, TextAlignment alignment,
                         ImFont* font) {
    if (!font) font = size <= kSmallFontPixels + 2.0f ? small_ : large_;
    if (!font || size <= 0.0f) return;
    // Broken into lines that fit the rect, each line aligned, the block centred vertically.
    std::vector<std::pair<const char*, const char*>> lines;
    const char* s = text.c_str();
    const char* end = s + text.size();
    // A rect narrower than one font size still wraps at that size, so thin rects do not break
    // lines down to nothing.
    float width = std::max(rect.size.x, size);
    while (s < end) {
        const char* newline = std::find(s, end, '\n');
        const char* stop = font->CalcWordWrapPositionA(size / font->FontSize, s, newline, width);
        // Takes at least one byte so the loop always advances. At a newline it stays put instead,
        // which records a blank line.
        if (stop == s) stop = std::min(newline, s + 1);
        lines.push_back({s, stop});
        s = stop;
        while (s < end && (*s == ' ')) ++s;
        // Skips just one newline, so two in a row leave an empty line between. A newline at the
        // very end adds no line.
        if (s < end && *s == '\n') ++s;
    }
    float lineHeight = size * 1.15f;
    // Two lines at size 20 are 46 pixels high, so in a rect 100 high they start 27 down. A block
    // taller than the rect sticks out equally above and below.
    float y = rect.min.y + (rect.size.y - lineHeight * static_cast<float>(lines.size())) * 0.5f;
    ImVec4 c = ImGui::ColorConvertU32ToFloat4(color);
    // The shadow contrasts with the text, and its alpha follows the text's so that both fade
    // together.
    ImU32 shadow = isDark({c.x, c.y, c.z, c.w}) ? IM_COL32(255, 255, 255, static_cast<int>(90 * c.w))
                                                : IM_COL32(0, 0, 0, static_cast<int>(160 * c.w));
    float offset = std::max(1.0f, size / 22.0f);
    // Lets text run over the rect by up to one font size on each side before it is cut.
    ImVec4 clip(rect.min.x - size, rect.min.y - size, rect.min.x + rect.size.x + size, rect.min.y + rect.size.y + size);
    for (auto [from, to] : lines) {
        float lineWidth = font->CalcTextSizeA(size, FLT_MAX, 0.0f, from, to).x;
        float x = rect.min.x;
        if (alignment == TextAlignment::center) x += (rect.size.x - lineWidth) * 0.5f;
        if (alignment == TextAlignment::right) x += rect.size.x - lineWidth;
        list_->AddText(font, size, ImVec2(x + offset, y + offset), shadow, from, to, 0.0f, &clip);
        list_->AddText(font, size, ImVec2(x, y), color, from, to, 0.0f, &clip);
        y += lineHeight;
    }
}

void UiLayer::drawText(const Widget& w) {
    auto* text = static_cast<Text*>(Engine::current().component(w.component));
    drawString(text->text, w.rect, static_cast<float>(text->fontSize) * w.scale, toImColor(toVec(text->color)),
               text->alignment, fontFor(*text));
}

void UiLayer::drawDropdown(const Widget& w, const PointerState& pointer) {
    glm::vec2 min = w.rect.min, max = min + w.rect.size;
    float rounding = w.rect.size.y * 0.2f;
    list_->AddRectFilled(im(min), im(max), IM_COL32(20, 28, 48, 200), rounding);
    list_->AddRect(im(min), im(max), IM_COL32(230, 230, 240, 220), rounding, 0, std::max(1.0f, 2.0f * w.scale));
    // The arrow that says it opens.
    float h = w.rect.size.y * 0.22f;
    // Arrow and margin follow the box's height: in a box 50 high the centre lies 22.5 pixels from
    // the right edge and h is 11.
    glm::vec2 c(max.x - w.rect.size.y * 0.45f, min.y + w.rect.size.y * 0.5f);
    list_->AddTriangleFilled(ImVec2(c.x - h, c.y - h * 0.5f), ImVec2(c.x + h, c.y - h * 0.5f),
                             ImVec2(c.x, c.y + h * 0.6f), IM_COL32(240, 240, 240, 255));
}

void UiLayer::drawDropdownList(const Widget& w, const PointerState& pointer) {
    auto* dropdown = static_cast<Dropdown*>(Engine::current().component(w.component));
    auto rows = app::dropdownOptionRects(w, dropdown->options.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const ScreenRect& r = rows[i];
        bool selected = static_cast<int>(i) == dropdown->value();
        bool over = pointer.over && r.contains(pointer.position);
        // Hover wins over selection when a row is both.
        ImU32 fill = over       ? IM_COL32(90, 120, 190, 240)
                     : selected ? IM_COL32(50, 70, 120, 240)
                                : IM_COL32(20, 28, 48, 235);
        list_->AddRectFilled(im(r.min), im(r.min + r.size), fill);
        ScreenRect inner{{r.min.x + r.size.y * 0.3f, r.min.y}, {r.size.x - r.size.y * 0.6f, r.size.y}};
        drawString(dropdown->options[i], inner, r.size.y * 0.5f, IM_COL32(240, 240, 240, 255), TextAlignment::left,
                   nullptr);
    }
}

void UiLayer::drawJoystick(const Widget& w) {
    auto* joystick = static_cast<Joystick*>(Engine::current().component(w.component));
    glm::vec2 center = w.area.min + w.area.size * 0.5f;
    float radius = std::min(w.area.size.x, w.area.size.y) * 0.5f;
    list_->AddCircleFilled(im(center), radius, IM_COL32(255, 255, 255, 40), 48);
    list_->AddCircle(im(center), radius, IM_COL32(255, 255, 255, 150), 48, std::max(1.5f, 3.0f * w.scale));
    // The knob sits where the axes say: up is +vertical.
    glm::vec2 axes = joystick->axes();
    // Screen y grows downwards, so vertical is negated: axes (0, 1) with a radius of 50 move the
    // knob 50 pixels up.
    glm::vec2 offset(axes.x * radius, -axes.y * radius);
    glm::vec2 knobCenter = w.rect.min + w.rect.size * 0.5f + offset;
    float knob = std::min(w.rect.size.x, w.rect.size.y) * 0.5f;
    auto image = joystick->gameObject().getComponent<Image>();
    if (image && image->enabled()) {
        // A default PointerState keeps hover and press tints off the knob.
        drawImage(image.get(), {w.rect.min + offset, w.rect.size}, PointerState{});
    } else {
        list_->AddCircleFilled(im(knobCenter), knob, IM_COL32(250, 250, 250, 200), 32);
    }
}

void UiLayer::drawMinimap(Engine& engine, const Widget& w) {
    auto* minimap = static_cast<Minimap*>(engine.component(w.component));
    Transform* target = minimap->referenceTransform.get();
    glm::vec2 min = w.rect.min, max = min + w.rect.size;
    if (!target) {
        list_->AddRectFilled(im(min), im(max), IM_COL32(30, 40, 30, 200));
        return;
    }
    // Texture size follows the widget's longer side, within limits that bound the cost of drawing
    // the map.
    int pixels = std::clamp(static_cast<int>(std::max(w.rect.size.x, w.rect.size.y)), 64, 384);
    glm::vec3 center = target->position();
    // The map is drawn again every other frame: at 30 a second it looks the same, for half the work.
    GLuint map = mapTexture_;
    // The counter advances only once a map exists. With an unchanged size, the first call draws,
    // the second reuses the texture and the third draws again.
    if (!map || ++mapFrames_ % 2 == 0 || pixels != mapPixels_)
        map = mapTexture_ = scene_.drawMap(engine, center, 80.0f, pixels);
    mapPixels_ = pixels;
    list_->AddImage(textureId(map), im(min), im(max), ImVec2(0, 1), ImVec2(1, 0));
    list_->AddRect(im(min), im(max), IM_COL32(240, 240, 240, 230), 0.0f, 0, std::max(1.5f, 3.0f * w.scale));
    // The player at the centre, pointing where it faces.
    glm::vec3 f = target->forward();
    // World x runs right and world z runs up on the map, hence the sign change for screen y.
    glm::vec2 d(f.x, -f.z);
    // Facing straight up or down leaves no direction on the map, and normalizing it would divide
    // by zero; the arrow then points up.
    if (glm::length(d) < 1e-4f) d = {0, -1};
    d = glm::normalize(d);
    glm::vec2 side(-d.y, d.x);
    glm::vec2 c = min + w.rect.size * 0.5f;
    // In a map 200 wide s is 10: the tip lies 10 pixels ahead, the base 6 behind and 7 to each
    // side.
    float s = std::max(6.0f, w.rect.size.x * 0.05f);
    list_->AddTriangleFilled(im(c + d * s), im(c - d * s * 0.6f + side * s * 0.7f),
                             im(c - d * s * 0.6f - side * s * 0.7f), IM_COL32(255, 230, 40, 255));
}

}  // namespace truant::window
