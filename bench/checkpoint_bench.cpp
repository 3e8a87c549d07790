// A chain of 1,000 checkpoints advanced one per frame: the cost of one advance (the
// action, the next checkpoint's first run with its look-ups, the removal) together with
// its frame, beside the same frame with nothing advancing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "levelcontrol/hud_popup_manager.h"
#include "levelcontrol/level_manager.h"
#include "missions/check_point_system.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/ui/widgets.h"

namespace truant {
namespace {

constexpr int kChain = 1000;
constexpr double kFrame = 1.0 / 60;

struct Quiet {
    Quiet() { Log::setEchoToStderr(false); }
    ~Quiet() { Log::setEchoToStderr(true); }
};

// What a checkpoint looks up when it first runs: the level manager's object, its HUD and
// the HUD's action button. The managers stay switched off: only their fields are read.
struct ChainScene {
    Engine engine;
    Ref<GameObject> chain;

    ChainScene() {
        GameObject& managers = engine.createObject("LevelManager");
        managers.setTag("LevelManager");
        auto& hud = managers.addComponent<HUD_PopupManager>();
        hud.setEnabled(false);
        auto& lm = managers.addComponent<LevelManager>();
        lm.setEnabled(false);
        lm.hudPopupManager = Ref<HUD_PopupManager>(hud);
        GameObject& button = engine.createObject("ActionButton");
        button.setActive(false);
        hud.ActionButton = Ref<Button>(button.addComponent<Button>());

        GameObject& parent = engine.createObject("Chain");
        chain = Ref<GameObject>(parent);
        for (int i = 0; i < kChain; ++i) {
            GameObject& cp = engine.createObject("CP" + std::to_string(i), &parent.transform());
            cp.transform().setLocalPosition({static_cast<float>(i) * 4.0f, 0.0f, 0.0f});
            auto& box = cp.addComponent<BoxCollider>();
            box.isTrigger = true;
            auto& checkpoint = cp.addComponent<CheckPointSystem>();
            checkpoint.AutoAction = true;
            engine.createObject("Marker", &cp.transform());
            if (i > 0) cp.setActive(false);
        }
        engine.frame(kFrame);  // the head's first run
    }
    int left() const { return chain->transform().childCount(); }
};

void BM_CheckpointAdvance(benchmark::State& state) {
    Quiet quiet;
    auto scene = std::make_unique<ChainScene>();
    for (auto _ : state) {
        if (scene->left() < 2) {
            state.PauseTiming();
            scene.reset();
            scene = std::make_unique<ChainScene>();
            state.ResumeTiming();
        }
        CheckPointSystem::instance->PerformAction();
        scene->engine.frame(kFrame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckpointAdvance)->Unit(benchmark::kMicrosecond);

// The same scene and frame with the chain standing still.
void BM_CheckpointChainIdleFrame(benchmark::State& state) {
    Quiet quiet;
    ChainScene scene;
    for (auto _ : state) scene.engine.frame(kFrame);
}
BENCHMARK(BM_CheckpointChainIdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace truant
