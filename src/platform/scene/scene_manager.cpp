/*
 * Holds the known scenes by name and switches between them. load and loadAsync only append
 * requests to pending_; endOfFrame advances the asynchronous builds, picks one request and
 * activates it, while loadNow goes past the queue. A scene is built detached by a SceneBuildJob,
 * and the running scene is cleared only once the new one is complete, so a failed build leaves the
 * old one active. A job that is not activated has to be discarded, or its objects and assets would
 * stay in the engine.
 */
#include "platform/scene/scene_manager.h"

#include "platform/engine/engine.h"

namespace truant {

// Taking the roots and assets empties the job's hold on them. A root that no longer exists is
// passed over, and the objects go before the assets they may use.
void SceneBuildJob::discard(Engine& engine) {
    for (ObjectId id : takeRoots())
        if (GameObject* o = engine.object(id)) engine.destroyDetached(*o);
    for (AssetId id : takeAssets()) engine.assets().remove(id);
}

GameObject& SceneBuilder::root(std::string name) {
    GameObject& o = engine_.createDetached(std::move(name));
    roots.push_back(o.id());
    return o;
}

GameObject& SceneBuilder::child(GameObject& parent, std::string name) {
    // Not added to roots: a child is reached through its parent, and attaching or destroying the
    // root covers it.
    return engine_.createObject(std::move(name), &parent.transform());
}

namespace {

// A scene written in C++: built in one slice.
class BuilderJob : public SceneBuildJob {
public:
    explicit BuilderJob(std::function<void(SceneBuilder&)> build) : build_(std::move(build)) {}
    bool step(Engine& engine) override {
        SceneBuilder b(engine);
        try {
            build_(b);
        } catch (const std::exception& e) {
            // The roots made before the exception are still taken over below, so that discard can
            // remove them; the error makes failed() true.
            errors_.push_back(std::string("scene builder failed: ") + e.what());
        }
        roots_ = std::move(b.roots);
        done_ = true;
        return true;
    }
    float progress() const override { return done_ ? 1.0f : 0.0f; }
    std::vector<ObjectId> takeRoots() override { return std::exchange(roots_, {}); }

private:
    std::function<void(SceneBuilder&)> build_;
    std::vector<ObjectId> roots_;
    bool done_ = false;
};

}  // namespace

SceneManager::~SceneManager() {
    // Unfinished builds are removed through engine_, which must therefore still be usable when the
    // manager is destroyed.
    for (auto& r : pending_)
        if (r.job) r.job->discard(engine_);
}

void SceneManager::registerScene(const std::string& name, SceneSource source, std::filesystem::path file) {
    sources_[name] = std::move(source);
    // Without a file the old entry is erased, so that a name registered again does not keep
    // pointing to the former scene's file.
    if (file.empty())
        files_.erase(name);
    else
        files_[name] = std::move(file);
}

std::filesystem::path SceneManager::fileOf(const std::string& name) const {
    auto it = files_.find(name);
    return it == files_.end() ? std::filesystem::path() : it->second;
}

void SceneManager::registerBuilder(const std::string& name, std::function<void(SceneBuilder&)> build) {
    // Each job gets a copy of the function, so the scene can be loaded any number of times.
    registerScene(name, [build = std::move(build)] { return std::make_unique<BuilderJob>(build); });
}

std::vector<std::string> SceneManager::names() const {
    std::vector<std::string> out;
    for (auto& [n, s] : sources_) out.push_back(n);
    return out;
}

std::unique_ptr<SceneBuildJob> SceneManager::makeJob(const std::string& name) {
    auto it = sources_.find(name);
    if (it == sources_.end()) {
        Log::error("scene \"" + name + "\" is not in the build's scene list");
        return nullptr;
    }
    return it->second();
}

// The name is not checked here: an unknown one is logged at the end of the frame, if this request
// is chosen.
void SceneManager::load(const std::string& name) { pending_.push_back(Request{nextSeq_++, name, nullptr, nullptr}); }

std::shared_ptr<AsyncOperation> SceneManager::loadAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    op->scene_ = name;
    auto job = makeJob(name);
    if (!job) {
        // An unknown scene gives an operation that is done at once, with progress 0 and nothing
        // queued, so a caller waiting for isDone does not wait forever.
        op->done_ = true;
        return op;
    }
    pending_.push_back(Request{nextSeq_++, name, op, std::move(job)});
    return op;
}

void SceneManager::reportFailure(const std::string& name, const SceneBuildJob& job) {
    Log::error("scene \"" + name + "\" could not be loaded; staying on \"" + active_ + "\"");
    for (auto& e : job.errors()) Log::error(e);
}

bool SceneManager::buildAll(SceneBuildJob& job, const std::string& name) {
    while (!job.step(engine_)) {
    }
    if (job.failed()) {
        reportFailure(name, job);
        job.discard(engine_);
        return false;
    }
    return true;
}

bool SceneManager::loadNow(const std::string& name) {
    auto job = makeJob(name);
    if (!job || !buildAll(*job, name)) return false;
    // This request never enters pending_; loads already waiting there stay and can still replace
    // this scene at the end of a frame.
    Request r{nextSeq_++, name, nullptr, std::move(job), true};
    activate(r);
    return true;
}

// The order matters: the old objects go before their assets are replaced, and the new assets and
// active name are in place before the new objects join the scene.
void SceneManager::activate(Request& r) {
    engine_.clearScene();
    // What the old scene stored is on disk before the new one starts.
    engine_.settings().save();
    engine_.assets().setSceneAssets(r.job->takeAssets());
    active_ = r.name;
    engine_.attachToScene(r.job->takeRoots());
    engine_.sceneLoaded();
    if (r.op) {
        r.op->progress_ = 1.0f;
        r.op->done_ = true;
    }
    engine_.trace("scene " + r.name);
}

void SceneManager::endOfFrame() {
    if (pending_.empty()) return;
    // Advance the asynchronous builds by one slice each. A build may ask for more loads,
    // which grows the list: index it afresh after each slice, and leave the new requests
    // for the next frame.
    const size_t building = pending_.size();
    for (size_t i = 0; i < building; ++i) {
        // Passes over plain loads, which are built only when chosen, and builds that are complete
        // and waiting for activation.
        if (!pending_[i].op || pending_[i].ready || !pending_[i].job) continue;
        SceneBuildJob& job = *pending_[i].job;  // owned through a pointer: stays where it is
        bool done = job.step(engine_);
        Request& r = pending_[i];
        // Building counts for the first nine tenths: a job half done shows 0.45. The rest comes
        // with activation, so a scene held back by allowSceneActivation stays at 0.9.
        r.op->progress_ = 0.9f * r.job->progress();
        if (done) {
            if (r.job->failed()) {
                reportFailure(r.name, *r.job);
                r.job->discard(engine_);
                // With no job and ready still false the request cannot be chosen below; being
                // done, it is dropped from the list later in this call.
                r.job.reset();
                r.op->done_ = true;
            } else {
                r.op->progress_ = 0.9f;
                r.ready = true;
            }
        }
    }
    // Of the requests that can take effect now, the last one made decides.
    size_t chosen = pending_.size();
    // The list's size stands for "none yet". A plain load requested during the slices above is
    // already in the list and takes part.
    for (size_t i = 0; i < pending_.size(); ++i) {
        const Request& r = pending_[i];
        bool candidate = r.op ? (r.ready && r.op->allowSceneActivation) : true;
        if (candidate && (chosen == pending_.size() || r.seq > pending_[chosen].seq)) chosen = i;
    }
    if (chosen == pending_.size()) {
        std::erase_if(pending_, [](const Request& r) { return r.op && r.op->done_; });
        return;
    }
    // Moved out first, so that requests made while scenes are discarded or started land in a fresh
    // pending_ and do not disturb this loop or the pointer to the chosen one.
    std::vector<Request> requests = std::move(pending_);
    pending_.clear();
    Request* pick = &requests[chosen];
    // Requests overtaken by the chosen one end here; loads still building go on.
    for (auto& r : requests) {
        if (&r == pick) continue;
        // If plain load 3 is chosen, asynchronous load 2 is dropped even when half built or held
        // back, while number 4, still building, is kept.
        bool overtaken = !r.op || (r.ready && r.op->allowSceneActivation) || r.seq < pick->seq;
        if (r.op && !r.op->done_ && !overtaken) {
            pending_.push_back(std::move(r));
            continue;
        }
        if (r.job) r.job->discard(engine_);
        if (r.op) r.op->done_ = true;
    }
    // A plain load is built here in one go. If that fails the old scene stays, but the overtaken
    // requests are already gone.
    if (!pick->job) {
        pick->job = makeJob(pick->name);
        if (!pick->job || !buildAll(*pick->job, pick->name)) return;
    }
    activate(*pick);
}

}  // namespace truant
