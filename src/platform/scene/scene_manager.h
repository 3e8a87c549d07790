#pragma once
// The build's scenes by name, and scene changes. A change asked for during a frame takes
// effect at its end: every object of the old scene is removed with its notifications,
// then the new scene's objects are created. Of several requests in one frame the last
// one decides. Asynchronous loads build the scene a slice per frame.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/handle.h"

namespace truant {

class Engine;
class GameObject;

// Builds one scene's objects, detached from the live scene, a slice at a time.
class SceneBuildJob {
public:
    virtual ~SceneBuildJob() = default;
    // Does one slice of the work; true once the scene is built or has failed.
    virtual bool step(Engine& engine) = 0;
    virtual float progress() const = 0;  // 0 to 1
    virtual bool failed() const { return !errors_.empty(); }
    const std::vector<std::string>& errors() const { return errors_; }
    virtual std::vector<ObjectId> takeRoots() = 0;  // the built roots, in order
    virtual std::vector<AssetId> takeAssets() { return {}; }
    virtual void discard(Engine& engine);  // removes what was built

protected:
    std::vector<std::string> errors_;
};

using SceneSource = std::function<std::unique_ptr<SceneBuildJob>()>;

// What a scene written in C++ uses to make its objects.
class SceneBuilder {
public:
    explicit SceneBuilder(Engine& engine) : engine_(engine) {}
    GameObject& root(std::string name);
    GameObject& child(GameObject& parent, std::string name);
    Engine& engine() { return engine_; }
    std::vector<ObjectId> roots;

private:
    Engine& engine_;
};

class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;
    const std::string& sceneName() const { return scene_; }

private:
    friend class SceneManager;
    std::string scene_;
    float progress_ = 0.0f;
    bool done_ = false;
};

class SceneManager {
public:
    explicit SceneManager(Engine& engine) : engine_(engine) {}
    ~SceneManager();

    // `file`: the scene file it is read from, if any (the inspector writes variants there).
    void registerScene(const std::string& name, SceneSource source, std::filesystem::path file = {});
    void registerBuilder(const std::string& name, std::function<void(SceneBuilder&)> build);
    bool has(const std::string& name) const { return sources_.count(name) > 0; }
    std::vector<std::string> names() const;
    // The file a scene is read from; empty for a scene written in C++.
    std::filesystem::path fileOf(const std::string& name) const;
    // The build's scene list; its first entry is the scene the app opens with.
    void setBuildOrder(std::vector<std::string> order) { buildOrder_ = std::move(order); }
    const std::vector<std::string>& buildOrder() const { return buildOrder_; }

    void load(const std::string& name);
    std::shared_ptr<AsyncOperation> loadAsync(const std::string& name);
    // Loads at once, outside a frame (the program's start, a playtest's `scene`).
    // Returns false, with the errors logged, when the scene could not be built.
    bool loadNow(const std::string& name);

    const std::string& activeName() const { return active_; }
    bool loading() const { return !pending_.empty(); }

    // End of frame: advances asynchronous builds, then applies the last request.
    void endOfFrame();

private:
    struct Request {
        uint64_t seq;
        std::string name;
        std::shared_ptr<AsyncOperation> op;  // null for a plain load
        std::unique_ptr<SceneBuildJob> job;
        bool ready = false;
    };
    std::unique_ptr<SceneBuildJob> makeJob(const std::string& name);
    bool buildAll(SceneBuildJob& job, const std::string& name);
    void activate(Request& r);
    void reportFailure(const std::string& name, const SceneBuildJob& job);

    Engine& engine_;
    std::map<std::string, SceneSource> sources_;
    std::map<std::string, std::filesystem::path> files_;
    std::vector<std::string> buildOrder_;
    std::vector<Request> pending_;
    std::string active_;
    uint64_t nextSeq_ = 1;
};

}  // namespace truant
