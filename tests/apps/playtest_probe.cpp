/*
 * Gives the playtest tests a component whose operations can be observed from a script, for
 * instance as a log line or a changed field, and the scenes it sits in. The registration block
 * binds names to fields and operations, and both scripts and the saved listeners in Lobby reach
 * them by those names. registerProbeScenes hands over builders, so the objects are made when a
 * scene is loaded, and it must run before a script names Lobby or Other.
 */
#include "apps/playtest_probe.h"

#include <algorithm>
#include <csignal>
#include <stdexcept>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"
#include "platform/samples/samples.h"
#include "platform/scene/scene_manager.h"

namespace truant {

void Probe::start() {
    engine().ads().onRewardedWatched.connect(id(), [] { Log::info("reward"); });
}

// Tests count these lines, so a frame logs at most one line for each key and phase.
void Probe::update() {
    const Input& in = engine().input();
    for (Key k : {Key::Space, Key::A}) {
        if (in.keyDown(k)) Log::info("down " + keyName(k));
        if (in.keyUp(k)) Log::info("up " + keyName(k));
        if (in.key(k)) Log::info("held " + keyName(k));
    }
}

void Probe::Ping() { Log::info("ping"); }
void Probe::Say(std::string text) { Log::info(text); }
void Probe::Say(std::string text, int times) {
    for (int i = 0; i < times; ++i) Log::info(text);
}
void Probe::SetNames(const std::vector<std::string>& list, int keep) {
    // The clamp keeps the end inside the list: with two names, a keep of 5 copies both and -1
    // copies none.
    names.assign(list.begin(), list.begin() + std::clamp<std::ptrdiff_t>(keep, 0, std::ssize(list)));
}
std::string Probe::NameOf(int index) {
    // std::ssize is signed, so the comparison with an int index needs no conversion. The text
    // thrown here turns up in the failure message of a script.
    if (index < 0 || index >= std::ssize(names)) throw std::out_of_range("no name " + std::to_string(index));
    return names[static_cast<size_t>(index)];
}
void Probe::AskAd(int placement) { engine().ads().isRewardedReady(placement); }
void Probe::Pause() { engine().setTimeScale(0.0); }
void Probe::CloseCanvas() { canvas->setEnabled(false); }
// The tests predict this number from the seed, so the bounds and the single draw per call must
// match their own.
void Probe::Roll() { Log::info("roll " + std::to_string(engine().random().range(0, 1000))); }
void Probe::Kill() { std::raise(SIGKILL); }
void Probe::onGUI() {
    if (flag) gui::label({{10, 10}, {100, 20}}, label);
}

REGISTER_COMPONENT(Probe) {
    field("speed", &Probe::speed);
    field("lives", &Probe::lives);
    field("state", &Probe::state);
    field("label", &Probe::label);
    field("flag", &Probe::flag);
    field("target", &Probe::target);
    field("point", &Probe::point);
    field("tint", &Probe::tint);
    field("names", &Probe::names);
    field("sprite", &Probe::sprite);
    field("canvas", &Probe::canvas);
    op("Hit", &Probe::Hit);
    op("Scale", &Probe::Scale);
    op("SetFlag", &Probe::SetFlag);
    op("Rename", &Probe::Rename);
    op("SetState", &Probe::SetState);
    op("Aim", &Probe::Aim);
    op("Ping", &Probe::Ping);
    // The casts pick the overload. Both go under one name and are told apart by their argument
    // count.
    op("Say", static_cast<void (Probe::*)(std::string)>(&Probe::Say));
    op("Say", static_cast<void (Probe::*)(std::string, int)>(&Probe::Say));
    op("SetNames", &Probe::SetNames);
    op("NameOf", &Probe::NameOf);
    op("Speed", &Probe::Speed);
    op("AskAd", &Probe::AskAd);
    op("Pause", &Probe::Pause);
    op("CloseCanvas", &Probe::CloseCanvas);
    op("Roll", &Probe::Roll);
    op("Kill", &Probe::Kill);
}

void registerProbeScenes(Engine& engine) {
    engine.scenes().registerBuilder("Lobby", [](SceneBuilder& b) {
        GameObject& ui = b.root("UI");
        auto& canvas = ui.addComponent<Canvas>();
        GameObject& start = b.child(ui, "Start");
        auto& startButton = start.addComponent<Button>();
        GameObject& panel = b.child(ui, "Panel");
        // Inner and Ok keep their own flag on, so they are shown yet inactive in the hierarchy.
        panel.setActive(false);
        b.child(panel, "Inner");
        b.child(panel, "Ok").addComponent<Button>();
        b.child(ui, "Locked").addComponent<Button>().interactable = false;
        b.child(ui, "Title").addComponent<Text>().text = "Say \"hi\" \\ bye";
        auto& choice = b.child(ui, "Choice").addComponent<Dropdown>();
        choice.options = {"low", "mid", "high"};

        GameObject& logic = b.root("Logic");
        auto& probe = logic.addComponent<Probe>();
        probe.canvas = Ref<Canvas>(canvas);
        auto& delayed = logic.addComponent<ShowAfterDelay>();
        delayed.target = Ref<GameObject>(panel);
        startButton.onClick.addPersistent(delayed.id(), "Begin");
        choice.onValueChanged.addPersistent(probe.id(), "Ping");

        GameObject& group = b.root("Group");
        // Both twins have the path Group/Twin; the tags reveal which one a lookup returns.
        GameObject& first = b.child(group, "Twin");
        first.setTag("First");
        first.setActive(false);
        b.child(group, "Twin").setTag("Second");

        GameObject& box = b.root("Box");
        // The offset makes a turn visible: with Box at (1, 2, 3) turned 90 degrees about y, Arm
        // lands at (2, 2, 3).
        b.child(box, "Arm").transform().setLocalPosition({0, 0, 1});
        GameObject& ball = b.root("Ball");
        ball.transform().setPosition({0, 10, 0});
        ball.addComponent<Rigidbody>().useGravity = false;

        AssetLibrary& assets = Engine::current().assets();
        auto moss = std::make_unique<Texture>();
        moss->file = "moss.png";
        // Moss goes in first because Stone's texture refers to it by this id.
        AssetId mossId = assets.addShared("Moss", std::move(moss));
        auto stone = std::make_unique<Material>();
        stone->color = Color{10, 20, 30, 255};
        stone->mainTexture = Asset<Texture>(mossId);
        stone->worldTiling = 2.5f;
        assets.addShared("Stone", std::move(stone));
    });
    engine.scenes().registerBuilder("Other", [](SceneBuilder& b) { b.root("Alone"); });
    engine.scenes().setBuildOrder({"Lobby", "Other"});
}

}  // namespace truant
