/*
 * Opens the SDL window and its OpenGL context, and joins the engine to the screen, the speakers
 * and the player. pumpEvents shows each event to Dear ImGui and, in an interactive window, passes
 * it on to the game as keys and finger presses. afterFrame brings the sound up to date and reads
 * some assets ahead; present, or capture for a picture, draws the scene with the interface over
 * it. The drawing objects live inside the OpenGL context, so they are made after it and destroyed
 * before it.
 */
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
#include "truant/frame_times.h"
#include "truant/window/audio.h"
#include "truant/window/gl.h"
#include "truant/window/gpu_assets.h"
#include "truant/window/inspector.h"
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

// Digits and letters are mapped by their distance from the first, so Key must list Alpha0 to
// Alpha9 and A to Z without gaps: SDLK_c is two past SDLK_a and gives the key two past Key::A.
// Keys not listed here give nothing, and the game never hears of them.
std::optional<Key> keyOf(SDL_Keycode k) {
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    switch (k) {
        case SDLK_ESCAPE:
        // Android's back button arrives as this key and acts as Escape.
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

}  // namespace

// Throws WindowUnavailable when there is no video, window or context. The destructor does not run
// for a constructor that throws, so each failing step undoes the earlier ones by hand.
GameWindow::GameWindow(Engine& engine, const WindowOptions& options)
    : engine_(engine), options_(options), files_(options.assets), finger_(engine, glm::vec2(options.size)) {
    keepGlDriverLoaded();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw WindowUnavailable(std::string("the video system cannot start (") + SDL_GetError() + ")");
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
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
        // Copied before the cleanup, whose own SDL calls could replace the message.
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
    // Without file names Dear ImGui does not save its layout or log to the working directory.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window_, context_);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    imgui_ = true;

    // Each object is given references to earlier ones, so the order matters here, and the
    // destructor takes them down in reverse.
    gpu_ = std::make_unique<GpuAssets>(files_);
    scene_ = std::make_unique<SceneRenderer>(*gpu_);
    scene_->warmUp();
    ui_ = std::make_unique<UiLayer>(*gpu_, files_, *scene_);
    audio_ = std::make_unique<Audio>(files_, options.mute);
    // Stays null in a script's window or when not asked for; F1 checks this, so inspectorOpen_ can
    // be true only when there is an inspector.
    if (options.inspector && options.interactive) inspector_ = std::make_unique<Inspector>(engine_);
    // Comes last, so the engine can call back only into a finished window.
    engine_.device().setApp(this);
}

GameWindow::~GameWindow() {
    // The engine lets go first, so it cannot call a window that is half gone. Then everything that
    // may hold OpenGL objects goes while the context still exists, Dear ImGui's backends go before
    // its context, and the window goes after the OpenGL context.
    engine_.device().setApp(nullptr);
    inspector_.reset();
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
    // In window units, the ones mouse events use. On a high-density screen the framebuffer has
    // more pixels than this, which is why render asks for the drawable size separately.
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
    // Swaps the sides only when the window lies the other way: 1280 by 720 becomes 720 by 1280 for
    // portrait, while a window already tall, or a square one, is left alone.
    if ((tall && s.x > s.y) || (!tall && s.y > s.x)) SDL_SetWindowSize(window_, s.y, s.x);
}

void GameWindow::setCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void GameWindow::setCursorLock(CursorLockMode mode) {
    if (!options_.interactive) return;  // a script's window never takes the pointer
    // Both are set on every call, so a change of mode also undoes the one before: going from
    // Locked to Confined ends relative motion and starts the grab.
    SDL_SetRelativeMouseMode(mode == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowGrab(window_, mode == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
}

void GameWindow::openUrl(const std::string& address) {
    // The engine has checked the address; a script never opens a browser.
    if (options_.interactive) SDL_OpenURL(address.c_str());
}

// ---------------------------------------------------------------- input

bool GameWindow::pumpEvents() {
    // Empties the whole queue even after a request to close, so key and button releases behind it
    // still arrive. Returns false once the window should close.
    SDL_Event event;
    bool open = true;
    while (SDL_PollEvent(&event)) {
        if (imgui_) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            trackImGuiMouse(event);
        }
        if (event.type == SDL_QUIT) open = false;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        // Repeats are ignored, or holding the key down would switch the overlay on and off.
        if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            if (event.key.keysym.sym == SDLK_F3) overlay_ = !overlay_;
            if (event.key.keysym.sym == SDLK_F1 && inspector_) inspectorOpen_ = !inspectorOpen_;
        }
        // A script's window still drains its events, but real keys and mouse never reach the game
        // it is driving.
        if (options_.interactive) handle(event);
    }
    return open;
}

void GameWindow::trackImGuiMouse(const SDL_Event& event) {
    auto button = [](Uint8 b) {
        // Dear ImGui's numbering: left 0, right 1, middle 2. Other buttons give -1 and are
        // dropped.
        return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1;
    };
    switch (event.type) {
        case SDL_MOUSEMOTION:
            imguiMouse_ = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            imguiMouse_ = {static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
            if (int b = button(event.button.button); b >= 0) {
                imguiButtons_[b] = event.type == SDL_MOUSEBUTTONDOWN;
                // Remembers a press until feedImGuiMouse has passed it on. A click that goes down
                // and up between two frames leaves imguiButtons_ false, and without this it would
                // be lost.
                imguiPressed_[b] = imguiPressed_[b] || imguiButtons_[b];
            }
            break;
        case SDL_WINDOWEVENT:
            // A point far outside the window, so that nothing stays hovered after the pointer
            // leaves.
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) imguiMouse_ = glm::vec2(-1e9f);
            break;
        default:
            break;
    }
}

// Dear ImGui reads the mouse from the window's events rather than from the system's
// pointer, so it sees what the player did in the order it happened.
void GameWindow::feedImGuiMouse() {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(imguiMouse_.x, imguiMouse_.y);
    for (int b = 0; b < 3; ++b) {
        // A quick click shows as down for this one frame; with the latch cleared, the next frame
        // shows it as up.
        io.MouseDown[b] = imguiButtons_[b] || imguiPressed_[b];
        imguiPressed_[b] = false;
    }
}

void GameWindow::handle(const SDL_Event& event) {
    // The window may have been resized since the last event, and the finger finds what it touches
    // by the screen's size.
    finger_.setScreen(glm::vec2(size()));
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handleKey(event);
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
            // Only the hover ends; the position and a button being held stay, so a drag that
            // leaves the window is not cut short.
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) pointer_.over = false;
            break;
        default:
            break;
    }
}

// keysDown_ holds just the keys the game was told are down. It pairs each release with a press,
// and the recorder is given the same presses and releases as the engine.
void GameWindow::handleKey(const SDL_Event& event) {
    auto k = keyOf(event.key.keysym.sym);
    if (!k) return;
    auto held = std::find(keysDown_.begin(), keysDown_.end(), *k);
    if (event.type == SDL_KEYUP) {
        // A key the game saw go down comes up for the game too, wherever the typing went since.
        if (held == keysDown_.end()) return;
        keysDown_.erase(held);
        engine_.input().releaseKey(*k);
        if (recorder_) recorder_->key(*k, false);
        return;
    }
    // Two physical keys can share one Key, as Return and the keypad's Enter do; while one is held,
    // the other's press is ignored.
    if (event.key.repeat || held != keysDown_.end()) return;
    // Typing into the inspector is not playing.
    if (inspectorOpen_ && (ImGui::GetIO().WantCaptureKeyboard || ImGui::GetIO().WantTextInput)) return;
    keysDown_.push_back(*k);
    engine_.input().pressKey(*k);
    if (recorder_) recorder_->key(*k, true);
}

void GameWindow::pointerMoved(glm::vec2 p) {
    pointer_.position = p;
    pointer_.over = true;
    finger_.move(p);
}

void GameWindow::pointerDown(glm::vec2 p) {
    pointer_.position = p;
    pointer_.over = true;
    // A press on the inspector is the inspector's, and so is its release.
    if (inspectorOpen_ && inspector_->covers(p)) {
        pressOnInspector_ = true;
        // The finger follows the pointer without pressing, so the game under the inspector gets no
        // press.
        finger_.move(p);
        return;
    }
    // Holds the button this press landed on, for the interface to draw, until pointerUp clears it;
    // it is empty when the press hit no button.
    pointer_.pressed = finger_.press(p).button;
}

void GameWindow::pointerUp(glm::vec2 p) {
    // Goes by where the press began, not by where the pointer is now: it may have been dragged off
    // the inspector, or the inspector closed, while the button was held. The game saw no press, so
    // it gets a move instead of a lift.
    if (pressOnInspector_) {
        pressOnInspector_ = false;
        pointerMoved(p);
        return;
    }
    pointer_.position = p;
    finger_.lift(p);
    pointer_.pressed = {};
}

// ---------------------------------------------------------------- drawing

void GameWindow::afterFrame(double frameSeconds) {
    // Runs after the engine's frame, so a sound started in that frame is heard without waiting for
    // the next.
    audio_->update(engine_);
    // A little of every frame goes to reading the game's pictures and meshes ahead of need.
    if (prefetching_) prefetching_ = gpu_->prefetch(0.003);
    // Keeps the last 240 frames, which is four seconds at 60 frames a second.
    frameTimes_.push_back(frameSeconds);
    while (frameTimes_.size() > 240) frameTimes_.pop_front();
}

void GameWindow::drawFrameTimes() {
    std::vector<double> times(frameTimes_.begin(), frameTimes_.end());
    double last = times.empty() ? 0.0 : times.back();
    double median = app::percentile(times, 0.5), p99 = app::percentile(times, 0.99);
    std::vector<float> ms;
    ms.reserve(times.size());
    for (double t : times) ms.push_back(static_cast<float>(t * 1000.0));
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.7f);
    ImGui::Begin("Frame time", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    // The rate comes from the median, so one slow frame does not make it jump: a median of 0.020 s
    // reads as 50 fps. With no time measured it shows 0 rather than dividing by zero.
    ImGui::Text("frame %.2f ms  %.0f fps", last * 1000.0, median > 0 ? 1.0 / median : 0.0);
    ImGui::Text("median %.2f ms  p99 %.2f ms", median * 1000.0, p99 * 1000.0);
    ImGui::Text("meshes %d  scene \"%s\"", scene_->drawnLastFrame(), engine_.scenes().activeName().c_str());
    // The scale is fixed at 0 to 50 ms, so the graph's height means the same from frame to frame.
    if (!ms.empty())
        ImGui::PlotLines("##times", ms.data(), static_cast<int>(ms.size()), 0, nullptr, 0.0f, 50.0f, ImVec2(240, 48));
    ImGui::End();
}

// Draws one frame into the back buffer without showing it; present and capture do the swap. The
// scene goes first and the interface over it.
void GameWindow::render() {
    glm::ivec2 framebuffer;
    SDL_GL_GetDrawableSize(window_, &framebuffer.x, &framebuffer.y);
    // Has to happen before NewFrame, because Dear ImGui locks its font atlas during a frame. The
    // texture is built from the atlas, so new fonts need a new one.
    if (ui_->loadFonts(engine_)) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    scene_->draw(engine_, framebuffer);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // Sits between the two calls on purpose: the SDL backend has just written its own idea of the
    // mouse, which this replaces, and ImGui::NewFrame is about to read it.
    feedImGuiMouse();
    ImGui::NewFrame();
    // Laid out in window units, like the pointer's position; Dear ImGui scales the result up to
    // the framebuffer.
    ui_->draw(engine_, glm::vec2(size()), pointer_);
    if (ui_->toolFont()) ImGui::PushFont(ui_->toolFont());
    if (overlay_) drawFrameTimes();
    if (inspectorOpen_) inspector_->draw();
    if (ui_->toolFont()) ImGui::PopFont();
    ImGui::Render();
    // Whatever target and viewport the scene left set, the interface is drawn to the whole window.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, framebuffer.x, framebuffer.y);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void GameWindow::present() {
    render();
    SDL_GL_SwapWindow(window_);
}

std::vector<unsigned char> GameWindow::capture(glm::ivec2& out) {
    // Draws afresh and reads the pixels before the swap, since the back buffer's contents are
    // undefined after it.
    render();
    SDL_GL_GetDrawableSize(window_, &out.x, &out.y);
    std::vector<unsigned char> pixels(static_cast<size_t>(out.x) * static_cast<size_t>(out.y) * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    // Rows are packed without padding, as the pixels buffer expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, out.x, out.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows start at the bottom; pictures start at the top.
    size_t row = static_cast<size_t>(out.x) * 4;
    std::vector<unsigned char> flipped(pixels.size());
    // In a picture 720 rows high, row 0 is copied from row 719 and row 719 from row 0.
    for (int y = 0; y < out.y; ++y)
        std::copy_n(pixels.data() + static_cast<size_t>(out.y - 1 - y) * row, row, flipped.data() + y * row);
    // Blending can leave any alpha in the framebuffer; without this, parts of the saved picture
    // could be see-through.
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    SDL_GL_SwapWindow(window_);
    return flipped;
}

bool GameWindow::screenshot(const std::filesystem::path& file, std::string& error) {
    glm::ivec2 s;
    std::vector<unsigned char> pixels = capture(s);
    std::error_code ec;
    // A failure here is not reported by itself; the write below then fails and gives the error.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.string().c_str(), s.x, s.y, 4, pixels.data(), s.x * 4)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace truant::window
