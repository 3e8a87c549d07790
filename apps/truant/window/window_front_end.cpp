/*
 * Lets a playtest script drive the game window: afterFrame handles events, updates and presents
 * it, while screenshot captures the picture, passes it to onPicture and, given a folder, writes a
 * PNG.
 */
#include "truant/window/window_front_end.h"

#include <stb_image_write.h>

#include "truant/trace.h"

namespace truant::window {

namespace {
WindowOptions scripted(WindowOptions o) {
    o.interactive = false;
    return o;
}
}  // namespace

WindowFrontEnd::WindowFrontEnd(Engine& engine, WindowOptions options, std::optional<std::filesystem::path> folder,
                               std::ostream* trace)
    : engine_(engine), window_(engine, scripted(std::move(options))), folder_(std::move(folder)) {
    if (trace) trace_ = std::make_unique<app::TraceWriter>(engine, *trace);
}

// Defined here because the header only forward-declares TraceWriter, and unique_ptr needs the
// complete type to delete it.
WindowFrontEnd::~WindowFrontEnd() = default;

void WindowFrontEnd::afterFrame(double frameSeconds) {
    window_.pumpEvents();
    window_.afterFrame(frameSeconds);
    window_.present();
}

std::string WindowFrontEnd::screenshot(const std::string& name) {
    window_.pumpEvents();
    Picture picture;
    picture.rgba = window_.capture(picture.size);
    if (onPicture) onPicture(name, engine_, picture);
    if (!folder_) return "";
    std::error_code ec;
    // An error here is not reported on its own: without the folder the write below fails and
    // returns the message.
    std::filesystem::create_directories(*folder_, ec);
    std::filesystem::path file = *folder_ / (name + ".png");
    if (!stbi_write_png(file.string().c_str(), picture.size.x, picture.size.y, 4, picture.rgba.data(),
                        picture.size.x * 4))
        return "cannot write " + file.string();
    return "";
}

}  // namespace truant::window
