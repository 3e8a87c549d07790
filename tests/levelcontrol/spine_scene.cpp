#include "levelcontrol/spine_scene.h"

#include "platform/services/native_ad_view.h"
#include "platform/services/screen_fader.h"

namespace truant::testing {

SpineTest::SpineTest() {
    traceConnection_ = engine.onTrace().connect(
        [this](uint64_t, double time, const std::string& event) { trace_.emplace_back(time, event); });
}

namespace {
template <class T>
T& canvasChild(SceneBuilder& b, GameObject& parent, const std::string& name) {
    return b.child(parent, name).addComponent<T>();
}
}  // namespace

void SpineTest::load(const Options& opt) {
    engine.settings().setInt("key", opt.chosenLevel);
    engine.settings().setInt("openlevel", opt.openLevel);
    AssetLibrary& assets = engine.assets();
    for (const char* clip : {"click", "win", "lose", "popup", "task"}) {
        auto sound = std::make_unique<SoundClip>();
        sound->file = std::string(clip) + ".ogg";
        assets.addShared(clip, std::move(sound));
    }
    GameObject& faderPrototype = engine.createDetached("SquaredFader");
    faderPrototype.addComponent<ScreenFader>();
    auto faderTemplate = std::make_unique<TemplateAsset>();
    faderTemplate->prototype = faderPrototype.id();
    AssetId faderAsset = assets.addShared("SquaredFaderTemplate", std::move(faderTemplate));

    loadScene("spine", [&, opt, faderAsset](SceneBuilder& b) {
        // ---- the HUD ----
        GameObject& ui = b.root("UI");
        auto& hudCanvas = canvasChild<Canvas>(b, ui, "HUD");
        auto& vehicleCanvas = canvasChild<Canvas>(b, ui, "VehicleCanvas");
        auto& controls = canvasChild<Canvas>(b, ui, "PlayerControls");
        for (int i = 0; i < 3; ++i) b.child(controls.gameObject(), "Control" + std::to_string(i));
        GameObject& stickArea = b.child(controls.gameObject(), "JoystickArea");
        b.child(stickArea, "Background");
        GameObject& knob = b.child(stickArea, "Knob");
        if (opt.joystick) joystickRef = knob.addComponent<Joystick>();
        GameObject& map = b.child(hudCanvas.gameObject(), "Minimap");
        if (opt.minimapComponent) minimap = map.addComponent<Minimap>();
        GameObject& timerPanel = b.child(hudCanvas.gameObject(), "TimerPanel");
        auto& timeText = canvasChild<Text>(b, timerPanel, "TimeText");
        auto& scoreText = canvasChild<Text>(b, hudCanvas.gameObject(), "ScoreText");
        auto& message = canvasChild<Text>(b, hudCanvas.gameObject(), "SpecialMessage");
        message.gameObject().setActive(false);
        auto& pause = canvasChild<Button>(b, hudCanvas.gameObject(), "PauseButton");
        auto& sitIn = canvasChild<Button>(b, hudCanvas.gameObject(), "SitInCar");
        auto& getOut = canvasChild<Button>(b, vehicleCanvas.gameObject(), "GetOutOfCar");
        auto& action = canvasChild<Button>(b, hudCanvas.gameObject(), "ActionButton");
        auto& objectives = canvasChild<Dropdown>(b, hudCanvas.gameObject(), "ObjectiveList");
        objectives.templateObject = b.child(objectives.gameObject(), "Template");
        objectives.captionText = b.child(objectives.gameObject(), "Label").addComponent<Text>();
        auto& popCanvas = canvasChild<Canvas>(b, ui, "PopCanvas");
        GameObject& pausePopup = b.child(popCanvas.gameObject(), "PausePopup");
        GameObject& levelUp = b.child(popCanvas.gameObject(), "LevelUpPopup");
        GameObject& levelFail = b.child(popCanvas.gameObject(), "LevelFailPopup");
        GameObject& rateUs = b.child(popCanvas.gameObject(), "RateUsPopup");
        GameObject& native = b.child(popCanvas.gameObject(), "NativeAd");
        native.addComponent<NativeAdView>();
        for (GameObject* o : {&pausePopup, &levelUp, &levelFail, &rateUs, &native}) o->setActive(false);
        auto& startOK = canvasChild<Button>(b, popCanvas.gameObject(), "StartOKButton");
        startOK.gameObject().setActive(false);
        auto& description = canvasChild<Text>(b, popCanvas.gameObject(), "LevelDescptionT");
        description.gameObject().setActive(false);
        auto& cutsceneCanvas = canvasChild<Canvas>(b, ui, "CutsceneCanvas");
        auto& skip = canvasChild<Button>(b, cutsceneCanvas.gameObject(), "CutSceneSkip");
        skip.gameObject().setActive(false);
        popCanvas.setEnabled(false);
        if (opt.sceneFader) b.child(ui, "SceneFader").addComponent<ScreenFader>();

        // ---- the managers ----
        GameObject& gmObject = b.root("GameManager");
        gmObject.setTag("GameManager");
        GameManager& game = gmObject.addComponent<GameManager>();
        HUD_PopupManager& h = gmObject.addComponent<HUD_PopupManager>();
        GameObject& lmObject = b.root("LevelManager");
        lmObject.setTag("LevelManager");
        LevelManager& level = lmObject.addComponent<LevelManager>();
        GameObject& omObject = b.root("ObjectiveManager");
        ObjectiveManager& table = omObject.addComponent<ObjectiveManager>();
        table.objectives = opt.objectives;
        GameObject& amObject = b.root("AudioManager");
        AudioManager& audio = amObject.addComponent<AudioManager>();
        audio.effectsSource = b.child(amObject, "Effects").addComponent<AudioSource>();
        audio.musicSource = b.child(amObject, "Music").addComponent<AudioSource>();
        audio.Click = assets.find("click");
        audio.Win = assets.find("win");
        audio.Lose = assets.find("lose");
        audio.popUpSound = assets.find("popup");
        audio.TaskSound = assets.find("task");

        // ---- the world ----
        GameObject& playerObject = b.root("Player");
        playerObject.setTag("Player");
        playerObject.addComponent<Animator>();
        GameObject& vehicleObject = b.root("Vehicle");
        vehicleObject.setTag("PlayerVehicle");
        GameObject& start = b.root("PlayerStart");
        start.transform().setPosition({10, 0, 5});
        start.transform().setEulerAngles({0, 90, 0});
        GameObject& vStart = b.root("VehicleStart");
        vStart.transform().setPosition({-4, 0, 8});
        GameObject& rig = b.root("PlayerCameraRig");
        GameObject& lens = b.child(rig, "Lens");
        lens.addComponent<Camera>();
        GameObject& endCamera = b.root("EventCamera");
        endCamera.setActive(false);
        GameObject& cutCamera = b.root("CutsceneCamera");
        if (opt.cutsceneComponent) cutCamera.addComponent<LevelStartCutscene>().IsSkipAble = opt.skippable;
        cutCamera.setActive(false);

        // ---- the wiring ----
        h.HUD = hudCanvas;
        h.VehicleCanvas = vehicleCanvas;
        h.PlayerControls = controls;
        h.Minimap = map;
        h.ScoreText = scoreText;
        h.TimeText = timeText;
        h.SpecialMessage = message;
        h.PauseButton = pause;
        h.SitInCar = sitIn;
        h.GetOutOfCar = getOut;
        h.ActionButton = action;
        h.PopCanvas = popCanvas;
        h.PausePopup = pausePopup;
        h.LevelUpPopup = levelUp;
        h.LevelFailPopup = levelFail;
        h.RateUsPopup = rateUs;
        h.StartOKButton = startOK;
        h.LevelDescptionT = description;
        h.faderPrefab = faderAsset;
        h.AM = audio;
        h.ObjectiveList = objectives;
        h.CutSceneSkip = skip;
        startOK.onClick.addPersistent(game.id(), "StartOK");
        pause.onClick.addPersistent(game.id(), "OnPause");

        game.hudPopupManager = h;
        game.AudioManager = audio;
        game.ntaive = native;

        level.LevelDescription = "Get to school before the bell";
        level.gameManager = game;
        level.objectiveManager = table;
        level.hudPopupManager = h;
        level.AudioManager = audio;
        level.Player = playerObject;
        level.Playervehicle = vehicleObject;
        level.PlayerStartState = opt.startState;
        level.MovePlayerToTransform = true;
        level.PlayerInitialPosition = start.transform();
        level.MoveVehicleToTransform = true;
        level.VehicleInitialPosition = vStart.transform();
        level.PlayerCamera = rig;
        level.EventCamera = endCamera;
        level.LevelStartCutsceneCamera = cutCamera;
        level.LevelStartCutSceneTime = opt.cutsceneTime;
        level.UseLevelStartCutscene = opt.cutscene;
        level.isTimeTrial = opt.timed;

        levelManager = level;
        gameManager = game;
        hudManager = h;
        objectiveManager = table;
        player = playerObject;
        vehicle = vehicleObject;
        eventCamera = endCamera;
        cutsceneCamera = cutCamera;
        ntaive = native;
        playerStart = start;
        vehicleStart = vStart;
        playerCamera = rig;
        if (opt.extra) opt.extra(b);
    });
}

void SpineTest::startPlaying() {
    runFor(6.05);
    ASSERT_TRUE(hud().StartOKButton->gameObject().activeInHierarchy()) << log.dump();
    hud().StartOKButton->click();
}

std::vector<std::string> SpineTest::events() const {
    std::vector<std::string> out;
    for (auto& [t, e] : trace_)
        if (e.rfind("log ", 0) != 0) out.push_back(e);
    return out;
}

std::vector<std::string> SpineTest::eventsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& [t, e] : trace_)
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

double SpineTest::timeOf(const std::string& event) const {
    for (auto& [t, e] : trace_)
        if (e == event) return t;
    return -1.0;
}

std::vector<double> SpineTest::timesOf(const std::string& event) const {
    std::vector<double> out;
    for (auto& [t, e] : trace_)
        if (e == event) out.push_back(t);
    return out;
}

}  // namespace truant::testing
