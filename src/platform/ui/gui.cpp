#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant::gui {

namespace {
// The labels of the engine's current frame: they go before its GUI calls, and with it.
struct Labels : EngineModule {
    static constexpr int kStepOrder = 0;
    std::vector<Label> drawn;
    void beginGui() override { drawn.clear(); }
};
}  // namespace

void label(ScreenRect rect, const std::string& text) { engine().module<Labels>().drawn.push_back({rect, text}); }

const std::vector<Label>& drawnThisFrame() {
    static const std::vector<Label> none;
    Labels* labels = Engine::exists() ? engine().findModule<Labels>() : nullptr;
    return labels ? labels->drawn : none;
}

}  // namespace truant::gui
