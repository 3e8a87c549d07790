#include "truant/window/game_window.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <dlfcn.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/joystick.h"
#include "platform/vehicle/vehicle_pedal.h"
#include "truant/window/audio.h"
#include "truant/window/gl.h"
#include "truant/window/gpu_assets.h"
#include "truant/window/scene_renderer.h"

namespace truant::window {

namespace {

// Under the address sanitizer only: Mesa unloads its driver when the last context goes,
// and the leak checker can then not name the library of what the driver keeps for good
// (its suppressions, tests/window/lsan.supp, name libraries). Kept loaded, nothing of it
// is lost.
void keepGlDriverLoaded() {
#if defined(__SANITIZE_ADDRESS__)
    for (const char* driver : {"swrast_dri.so", "kms_swrast_dri.so"})
        dlopen((std::string("/usr/lib/x86_64-linux-gnu/dri/") + driver).c_str(), RTLD_NOW | RTLD_NODELETE);
#endif
}

std::optional<Key> keyOf(SDL_Keycode k) {
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        default:
            return std::nullopt;
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

GameWindow::GameWindow(Engine& engine, const WindowOptions& options)
    : engine_(engine), options_(options), files_(options.assets) {
    keepGlDriverLoaded();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw WindowUnavailable(std::string("the video system cannot start (") + SDL_GetError() + ")");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Truant", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.size.x, options.size.y,
                               flags);
    if (!window_) {
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw WindowUnavailable("the window cannot be opened (" + why + ")");
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        std::string why = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw WindowUnavailable("OpenGL 3.3 is not available (" + why + ")");
    }
    SDL_GL_MakeCurrent(window_, context_);
    // Vsync when asked for and offered; a script runs as fast as it can.
    SDL_GL_SetSwapInterval(options.vsync && options.interactive ? 1 : 0);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window_, context_);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    imgui_ = true;

    gpu_ = std::make_unique<GpuAssets>(files_);
    scene_ = std::make_unique<SceneRenderer>(*gpu_);
    scene_->warmUp();
    ui_ = std::make_unique<UiLayer>(*gpu_, files_, *scene_);
    audio_ = std::make_unique<Audio>(files_, options.mute);
    engine_.device().setApp(this);
}

GameWindow::~GameWindow() {
    engine_.device().setApp(nullptr);
    audio_.reset();
    ui_.reset();
    scene_.reset();
    gpu_.reset();
    if (imgui_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 GameWindow::size() const {
    glm::ivec2 s;
    SDL_GetWindowSize(window_, &s.x, &s.y);
    return s;
}

bool GameWindow::soundOpen() const { return audio_ && audio_->open(); }

// ---------------------------------------------------------------- the device

void GameWindow::setOrientation(ScreenOrientation o) {
    if (options_.fullscreen || o == ScreenOrientation::AutoRotation) return;
    glm::ivec2 s = size();
    bool tall = o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
    if ((tall && s.x > s.y) || (!tall && s.y > s.x)) SDL_SetWindowSize(window_, s.y, s.x);
}

void GameWindow::setCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void GameWindow::setCursorLock(CursorLockMode mode) {
    if (!options_.interactive) return;  // a script's window never takes the pointer
    SDL_SetRelativeMouseMode(mode == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowGrab(window_, mode == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
}

void GameWindow::openUrl(const std::string& address) {
    // The engine has checked the address; a script never opens a browser.
    if (options_.interactive) SDL_OpenURL(address.c_str());
}

// ---------------------------------------------------------------- input

bool GameWindow::pumpEvents() {
    SDL_Event event;
    bool open = true;
    while (SDL_PollEvent(&event)) {
        if (imgui_) ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_QUIT) open = false;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F3 && !event.key.repeat) overlay_ = !overlay_;
        if (options_.interactive) handle(event);
    }
    return open;
}

void GameWindow::handle(const SDL_Event& event) {
    Input& input = engine_.input();
    switch (event.type) {
        case SDL_KEYDOWN:
            if (event.key.repeat) break;
            if (auto k = keyOf(event.key.keysym.sym)) input.pressKey(*k);
            break;
        case SDL_KEYUP:
            if (auto k = keyOf(event.key.keysym.sym)) input.releaseKey(*k);
            break;
        case SDL_MOUSEMOTION:
            pointerMoved({static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT)
                pointerDown({static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT)
                pointerUp({static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) pointer_.over = false;
            break;
        default:
            break;
    }
}

void GameWindow::pointerMoved(glm::vec2 p) {
    pointer_.position = p;
    pointer_.over = true;
    engine_.input().setPointer(p);
    if (auto* joystick = static_cast<Joystick*>(engine_.component(draggedJoystick_))) {
        glm::vec2 center = joystickArea_.min + joystickArea_.size * 0.5f;
        float radius = std::max(1.0f, std::min(joystickArea_.size.x, joystickArea_.size.y) * 0.5f);
        glm::vec2 offset = (p - center) / radius;
        offset.y = -offset.y;  // up the screen is forward
        engine_.call(*joystick, "drag", [&] { joystick->drag(offset); });
    }
}

void GameWindow::pointerDown(glm::vec2 p) {
    pointerMoved(p);
    engine_.input().setPointerButton(true);
    Hit hit = ui_->hitTest(engine_, glm::vec2(size()), p);
    // A press anywhere but on an open list closes it, as a player expects.
    if (!hit.dropdownList) {
        engine_.forEachObject([&](GameObject& o) {
            for (auto& d : o.getComponents<Dropdown>())
                if (d->isExpanded() && d->id() != hit.dropdown) engine_.call(*d, "hide", [&] { d->hide(); });
            return true;
        });
    }
    pointer_.pressed = hit.button;
    pressedDropdown_ = hit.dropdown;
    pressedList_ = hit.dropdownList;
    pressedOption_ = hit.option;
    draggedJoystick_ = hit.joystick;
    joystickArea_ = hit.joystickArea;
    // A pedal is held while the finger stays down, wherever it moves.
    if (auto* pedal = static_cast<VehiclePedal*>(engine_.component(hit.pedal))) {
        heldPedal_ = hit.pedal;
        engine_.call(*pedal, "press", [&] { pedal->press(); });
    }
    if (hit.joystick) pointerMoved(p);
}

void GameWindow::pointerUp(glm::vec2 p) {
    pointerMoved(p);
    engine_.input().setPointerButton(false);
    if (auto* joystick = static_cast<Joystick*>(engine_.component(draggedJoystick_)))
        engine_.call(*joystick, "endDrag", [&] { joystick->endDrag(); });
    draggedJoystick_ = {};
    if (auto* pedal = static_cast<VehiclePedal*>(engine_.component(heldPedal_)))
        engine_.call(*pedal, "release", [&] { pedal->release(); });
    heldPedal_ = {};
    Hit hit = ui_->hitTest(engine_, glm::vec2(size()), p);
    // A press and a release on the same button is a click, refused as a playtest's click is.
    if (pointer_.pressed && hit.button == pointer_.pressed) {
        if (auto* button = static_cast<Button*>(engine_.component(hit.button)); button && button->canClick())
            engine_.call(*button, "click", [&] { button->click(); });
    }
    if (pressedDropdown_ && hit.dropdown == pressedDropdown_) {
        if (auto* d = static_cast<Dropdown*>(engine_.component(hit.dropdown)))
            engine_.call(*d, "show", [&] { d->isExpanded() ? d->hide() : d->show(); });
    }
    if (pressedList_ && hit.dropdownList == pressedList_ && hit.option == pressedOption_ && hit.option >= 0) {
        if (auto* d = static_cast<Dropdown*>(engine_.component(hit.dropdownList)))
            engine_.call(*d, "select", [&] {
                d->setValue(hit.option);
                d->hide();
            });
    }
    pointer_.pressed = {};
    pressedDropdown_ = pressedList_ = {};
    pressedOption_ = -1;
}

// ---------------------------------------------------------------- drawing

void GameWindow::afterFrame(double frameSeconds) {
    audio_->update(engine_);
    // A little of every frame goes to reading the game's pictures and meshes ahead of need.
    if (prefetching_) prefetching_ = gpu_->prefetch(0.003);
    frameTimes_.push_back(frameSeconds);
    while (frameTimes_.size() > 240) frameTimes_.pop_front();
}

void GameWindow::drawFrameTimes() {
    std::vector<double> times(frameTimes_.begin(), frameTimes_.end());
    double last = times.empty() ? 0.0 : times.back();
    double median = percentile(times, 0.5), p99 = percentile(times, 0.99);
    std::vector<float> ms;
    for (double t : times) ms.push_back(static_cast<float>(t * 1000.0));
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.7f);
    ImGui::Begin("Frame time", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    ImGui::Text("frame %.2f ms  %.0f fps", last * 1000.0, median > 0 ? 1.0 / median : 0.0);
    ImGui::Text("median %.2f ms  p99 %.2f ms", median * 1000.0, p99 * 1000.0);
    ImGui::Text("meshes %d  scene \"%s\"", scene_->drawnLastFrame(), engine_.scenes().activeName().c_str());
    if (!ms.empty())
        ImGui::PlotLines("##times", ms.data(), static_cast<int>(ms.size()), 0, nullptr, 0.0f, 50.0f, ImVec2(240, 48));
    ImGui::End();
}

void GameWindow::render() {
    glm::ivec2 framebuffer;
    SDL_GL_GetDrawableSize(window_, &framebuffer.x, &framebuffer.y);
    if (ui_->loadFonts(engine_)) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    scene_->draw(engine_, framebuffer);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ui_->draw(engine_, glm::vec2(size()), pointer_);
    if (overlay_) drawFrameTimes();
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, framebuffer.x, framebuffer.y);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void GameWindow::present() {
    render();
    SDL_GL_SwapWindow(window_);
}

std::vector<unsigned char> GameWindow::capture(glm::ivec2& out) {
    render();
    SDL_GL_GetDrawableSize(window_, &out.x, &out.y);
    std::vector<unsigned char> pixels(static_cast<size_t>(out.x) * static_cast<size_t>(out.y) * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, out.x, out.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows start at the bottom; pictures start at the top.
    size_t row = static_cast<size_t>(out.x) * 4;
    std::vector<unsigned char> flipped(pixels.size());
    for (int y = 0; y < out.y; ++y)
        std::copy_n(pixels.data() + static_cast<size_t>(out.y - 1 - y) * row, row, flipped.data() + y * row);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    SDL_GL_SwapWindow(window_);
    return flipped;
}

bool GameWindow::screenshot(const std::filesystem::path& file, std::string& error) {
    glm::ivec2 s;
    std::vector<unsigned char> pixels = capture(s);
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.string().c_str(), s.x, s.y, 4, pixels.data(), s.x * 4)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace truant::window
