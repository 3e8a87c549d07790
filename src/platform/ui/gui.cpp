#include "platform/ui/widgets.h"

namespace truant::gui {

namespace {
std::vector<Label>& labels() {
    static std::vector<Label> drawn;
    return drawn;
}
}  // namespace

void label(ScreenRect rect, const std::string& text) { labels().push_back({rect, text}); }

const std::vector<Label>& drawnThisFrame() { return labels(); }

void beginFrame() { labels().clear(); }

}  // namespace truant::gui
