/*
 * Turns a scene that places templates or inherits another scene into one plain document, each
 * placement replaced by a changed copy of its template's object. An Expander first reads: it opens
 * entries into Object trees whose values still point into their source documents, and applies
 * overrides and removals to those trees. Then it writes the trees out, renaming the copied ids on
 * the way. Reading has to end before writing starts, because what was placed decides which
 * template assets are left out. Files, resolved paths and shared templates met on the way go into
 * ExpansionInputs, whose unchanged later compares them with the present state.
 */
#include "platform/scene/placement.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/core/printable.h"
#include "platform/core/registry.h"
#include "platform/engine/engine.h"
#include "platform/scene/assets.h"
#include "platform/scene/json_doc_writer.h"
#include "platform/scene/scene_file_builder.h"

namespace truant::scenefiles {

namespace {

namespace fs = std::filesystem;

// The keys checkKeys lets pass on a placement. They have to agree with what place and applyBody
// handle and with the schema in addPlacementSchema: a key added only here would be accepted and
// then ignored.
const std::vector<std::string> kPlacementKeys = {
    "place",     "from",  "id",   "name",       "tag",           "active",           "position",
    "rotation",  "scale", "rect", "components", "addComponents", "removeComponents", "children",
    "overrides", "remove"};
// The placement keys that change an object, without those that choose a template or reach deeper
// into it. Paths lead to nested objects, so an override has no overrides of its own.
const std::vector<std::string> kOverrideKeys = {"name",    "tag",  "active",     "position",      "rotation",
                                                "scale",   "rect", "components", "addComponents", "removeComponents",
                                                "children"};
// Keys whose value is replaced as a whole: an overriding position has to give the full position.
// Rect values and component fields are merged key by key instead.
const std::vector<std::string> kReplacedKeys = {"name", "tag", "active", "position", "rotation", "scale"};
// What may be changed on a component that is already there; its type may not.
const std::vector<std::string> kComponentOverrideKeys = {"enabled", "fields"};
// More objects than the largest scene the game could hold (the loader reads files of up to 64 MiB).
constexpr size_t kMaxPlacedObjects = 100000;

// ---------------------------------------------------------------- ids of copies

// Each placement gives the ids inside its copy new names ("hud/timer" for "timer" in the
// copy placed as "hud"). A value copied through several placements is renamed by each,
// the innermost first; the renames are applied when the value is written. Every text
// involved views a source's text or text the expanded document keeps, so renaming a
// reference allocates nothing; maps and links live as long as the expansion.
using RenameMap = std::unordered_map<std::string_view, std::string_view>;
// One renaming step. The inner link, null for the first placement, holds the step that came before
// it.
struct Link {
    const RenameMap* map;
    const Link* inner;
};
using Chain = const Link*;

// The inner links run first, since the keys of an outer map are ids as the inner placements left
// them. With "timer" copied by "hud" and that copy placed again by "screen", the steps give
// "hud/timer" and then "screen/hud/timer". Text that is not an id of the copy comes back as it is.
std::string_view renamed(const Link* link, std::string_view text) {
    if (!link) return text;
    text = renamed(link->inner, text);
    auto it = link->map->find(text);
    return it == link->map->end() ? text : it->second;
}

// ---------------------------------------------------------------- an object being expanded

// A value as written in one of the files, and the placements it was copied through.
struct Val {
    JsonValue value;
    Chain chain;
};
struct Part {
    std::string_view key;  // a key of a source document or a literal
    Val val;
};

// A replaced part keeps its position among the others. The new value brings its own chain, so it
// is renamed as text of the file that wrote it and not as text of the template.
void setPart(std::vector<Part>& parts, std::string_view key, Val val) {
    for (auto& p : parts)
        if (p.key == key) {
            p.val = val;
            return;
        }
    parts.push_back({key, val});
}

// Fields are held one by one, so that an override can replace a single one while the others keep
// their value and chain.
struct Component {
    JsonValue entry;
    bool raw = false;           // not an object: passed on as written, for the builder to report
    std::vector<Part> members;  // every member but "fields"
    bool hasFields = false;     // "fields" is an object, kept as its members
    JsonValue fieldsOrigin;
    std::vector<Part> fields;
    std::string_view type;
};

// The has... flags tell an empty container from one that was not written: "children": [] is
// written again as an empty array. Each origin is the entry the writer is given as the source of
// that container.
struct Object {
    JsonValue entry;
    bool raw = false;
    std::vector<Part> members;  // every member but id, rect, components and children
    std::optional<Part> id;
    bool hasRect = false;
    JsonValue rectOrigin;
    std::vector<Part> rect;
    bool hasComponents = false;
    JsonValue componentsOrigin;
    std::vector<Component> components;
    bool hasChildren = false;
    JsonValue childrenOrigin;
    std::vector<Object> children;

    // The name as overrides left it, since setPart changes the same member. An object without a
    // name, or with one that is not a string, gives an empty text.
    std::string_view name() const {
        for (auto& p : members)
            if (p.key == "name" && p.val.value.isString()) return p.val.value.str();
        return {};
    }
};

// An object that nothing has to reach into: emit copies the entry as written, childAt passes over
// it, and it holds no values to rename.
Object verbatim(JsonValue entry) {
    Object o;
    o.entry = entry;
    o.raw = true;
    return o;
}

// Calls f on the values an object and its descendants hold. place uses it to hang a new link on
// them, so a new member of Object or Component that holds a Val has to be visited here, or its
// references would keep the ids of the template.
template <class F>
void eachVal(Object& o, const F& f) {
    for (auto& p : o.members) f(p.val);
    if (o.id) f(o.id->val);
    for (auto& p : o.rect) f(p.val);
    for (auto& c : o.components) {
        for (auto& p : c.members) f(p.val);
        for (auto& p : c.fields) f(p.val);
    }
    for (auto& child : o.children) eachVal(child, f);
}

// Counts the object itself and its descendants; a raw entry counts as one.
size_t countObjects(const Object& o) {
    size_t n = 1;
    for (auto& child : o.children) n += countObjects(child);
    return n;
}

// Gives the ids as they read after the placements already applied, which is the form the next
// rename map needs as its keys.
void collectIds(const Object& o, std::vector<std::string_view>& out) {
    if (o.id && o.id->val.value.isString()) out.push_back(renamed(o.id->val.chain, o.id->val.value.str()));
    for (auto& child : o.children) collectIds(child, out);
}

// "Type#2" -> ("Type", 2); "Name" -> ("Name", 0).
std::pair<std::string, size_t> indexed(std::string_view text) {
    // Only one to six digits after the last # count as an index, which also keeps stoul within
    // range. "Text#" and "Text#1234567" are taken whole as names with index 0.
    size_t hash = text.rfind('#');
    if (hash != std::string_view::npos && hash + 1 < text.size() && hash + 1 + 6 >= text.size() &&
        std::all_of(text.begin() + static_cast<std::ptrdiff_t>(hash) + 1, text.end(), ::isdigit))
        return {std::string(text.substr(0, hash)), std::stoul(std::string(text.substr(hash + 1)))};
    return {std::string(text), 0};
}

// ---------------------------------------------------------------- files templates come from

struct Source {
    // Shared, because the values in the Object trees point into the document instead of holding
    // their own text.
    std::shared_ptr<const JsonDoc> doc;
    std::string file;  // in errors
    fs::path path;     // on disk; empty for text in memory
};

// A file written within the last moments may be written again with the same time and size
// (the clock file times come from ticks coarsely): only older times tell it apart from a change.
bool settled(fs::file_time_type time) {
    // A file written half a second ago is not settled, one written three seconds ago is. A time in
    // the future gives a negative age and is not settled either.
    constexpr auto kSettle = std::chrono::seconds(2);
    return fs::file_time_type::clock::now() - time >= kSettle;
}

// One expansion's files by where they are: each is read once, so that all its copies share
// the file's assets.
using FilesRead = std::map<std::string, std::shared_ptr<const JsonDoc>>;

// Files read for their templates, kept while they stay as they are on disk.
std::shared_ptr<const JsonDoc> readSource(const fs::path& path, std::vector<std::string>& errors, FilesRead& read,
                                          ExpansionInputs* inputs) {
    // Taken before the file is read: if it changes in between, the older stamp goes with the newer
    // text, and the next comparison sees a difference. The other order could tie old text to a new
    // stamp for good.
    const std::optional<FileTimeAndSize> stamp = stampOf(path);
    if (inputs) inputs->addFile(path, stamp);
    struct Cached {
        FileTimeAndSize stamp;
        std::shared_ptr<const JsonDoc> doc;
    };
    // Shared by the expansions of the whole program, so the lock is held from the look-up to the
    // store. Reads of files that are not cached wait for one another.
    static std::mutex mutex;
    static std::map<std::string, Cached> cache;
    std::error_code ec;
    fs::path key = fs::weakly_canonical(path, ec);
    if (ec) key = path;
    // Asked before the cache, so one expansion keeps to the document it read first even if the
    // file changes meanwhile. Two documents for one file would also make its assets count as
    // different ones.
    if (auto it = read.find(key.string()); it != read.end()) return it->second;
    std::lock_guard lock(mutex);
    if (stamp)
        if (auto it = cache.find(key.string()); it != cache.end() && it->second.stamp == *stamp)
            return read[key.string()] = it->second.doc;
    std::shared_ptr<const JsonDoc> doc = readDoc(path, errors);
    // An unsettled file is used now but read again by the next expansion, because its stamp could
    // stay equal across another write.
    if (doc && stamp && settled(stamp->time)) cache[key.string()] = {*stamp, doc};
    // A failed read is not remembered: the next placement that names the file tries again and
    // reports the problem at its own entry.
    if (doc) read[key.string()] = doc;
    return doc;
}

// Null when the shared asset of that name is of another kind, so callers treat it like a name that
// is not there.
TemplateAsset* sharedTemplate(Engine& engine, const std::string& name) {
    return dynamic_cast<TemplateAsset*>(engine.assets().get(engine.assets().findShared(name)));
}

// ---------------------------------------------------------------- the expansion

class Expander {
public:
    // The context and the error list are held by reference and have to outlive the expansion. The
    // two output pointers may be null, which is tested before each use.
    Expander(const PlacementContext& context, std::vector<std::string>& errors, ExpandedAssets* assets,
             ExpansionInputs* inputs)
        : ctx_(context), errors_(errors), out_(assets), inputs_(inputs) {}

    // To be called once per Expander: the writer, the counters and the maps carry the state of one
    // expansion and are not reset.
    std::unique_ptr<JsonDoc> run(std::shared_ptr<const JsonDoc> doc) {
        top_ = {std::move(doc), ctx_.file, ctx_.path};
        writer_.addSource(top_.doc, top_.file);
        sceneDocs_.insert(top_.doc.get());
        JsonValue root = top_.doc->root();
        // Objects first: what they place decides which templates stay assets.
        std::vector<Object> objects;
        std::vector<SceneAsset> assets;
        collectScene(top_, objects, assets);
        std::vector<std::shared_ptr<const Object>> templates;
        // Opens the scene's own templates that contain placements, one result per asset at the
        // same index, null for those to be copied as written. This too is done before writing, as
        // a template placed only by another template gets into placedHere_ here.
        for (auto& a : assets) {
            JsonValue object = a.asset.find("object");
            bool expand = isTemplate(a.asset) && object.isObject() &&
                          (object.contains("place") || JsonDocWriter::containsKey(object, "place"));
            templates.push_back(expand ? templateObject(a.source, std::string(a.asset.key()), a.source, a.asset)
                                       : nullptr);
        }

        // An estimate to save growing: the nodes of the scene plus those of the template entries
        // for each placement made.
        writer_.reserve(JsonDocWriter::nodeCount(root) + placedNodes_);
        writer_.beginObject("", root);
        bool wroteObjects = false, wroteAssets = false;
        auto writeObjects = [&](JsonValue origin) {
            writer_.beginArray("objects", origin);
            for (auto& o : objects) emit("", o);
            writer_.end();
            wroteObjects = true;
        };
        auto writeAssets = [&](JsonValue origin) {
            writer_.beginObject("assets", origin);
            for (size_t i = 0; i < assets.size(); ++i) emitAsset(assets[i], templates[i]);
            writer_.end();
            wroteAssets = true;
        };
        // The result keeps the order of the scene's own members. The three inheritance keys have
        // done their work in collectScene and are not written; other members of an inherited scene
        // are not taken over.
        for (JsonValue member : root) {
            std::string_view key = member.key();
            if (key == "objects" && member.isArray())
                writeObjects(member);
            else if (key == "assets" && member.isObject())
                writeAssets(member);
            else if (key == kTemplateFileAssetsKey)  // only the expansion writes it
                error(top_, member, "unknown key \"" + std::string(key) + "\" of a scene");
            else if (key != "inherits" && key != "overrides" && key != "remove")
                writer_.copy(key, member);
        }
        // A scene may inherit objects or assets without having such a member itself. The loop then
        // never met the key, so the inherited ones are written here.
        if (!wroteAssets && !assets.empty()) writeAssets(root);
        if (!wroteObjects && !objects.empty()) writeObjects(root);
        // Has to follow the objects and assets: writing their values is what finds the assets
        // needed from other files.
        writeTemplateFileAssets(root);
        writer_.end();
        // Inherited scenes are among the sources too, but their assets were merged into the scene,
        // so they are not reported as template files.
        if (out_)
            for (auto& [d, source] : sources_)
                if (!sceneDocs_.count(d)) out_->templateFiles.insert(d);
        return writer_.finish();
    }

private:
    struct SceneAsset {
        JsonValue asset;
        Source source;
    };

    // A scene's objects and assets: those of the scene it inherits (with its overrides and
    // removals), then its own.
    void collectScene(const Source& source, std::vector<Object>& objects, std::vector<SceneAsset>& assets) {
        // Both lists are filled in place. The base scene comes first through recursion, then the
        // overrides and removals act on what it gave, and the scene's own entries are added last,
        // out of their reach.
        sceneDocs_.insert(source.doc.get());
        JsonValue root = source.doc->root();
        JsonValue inherits = root.find("inherits");
        const bool base = source.doc != top_.doc;
        if (inherits) {
            std::optional<Source> parent = sourceFor(source, inherits);
            // Compares documents and not names, so two spellings of one file are still found to be
            // the same. Without this check a ring of scenes would recurse without end.
            if (parent && std::find(inheriting_.begin(), inheriting_.end(), parent->doc.get()) != inheriting_.end()) {
                error(source, inherits, "scene \"" + std::string(inherits.str()) + "\" inherits itself");
                parent.reset();
            }
            if (parent && !parent->doc->root().isObject()) {
                error(source, inherits, "\"" + std::string(inherits.str()) + "\" is not a scene");
                parent.reset();
            }
            if (parent) {
                inheriting_.push_back(source.doc.get());
                collectScene(*parent, objects, assets);
                inheriting_.pop_back();
                Object scene;
                scene.children = std::move(objects);
                std::string what = "scene \"" + std::string(inherits.str()) + "\"";
                applyOverrides(scene, root.find("overrides"), source, what);
                applyRemovals(scene, root.find("remove"), source, what);
                objects = std::move(scene.children);
            }
        } else if (JsonValue stray = root.find("overrides") ? root.find("overrides") : root.find("remove")) {
            error(source, stray, "only a scene that inherits another has overrides and removals");
        }
        // The objects of a scene that is inherited are opened, so that overrides can reach them.
        if (JsonValue list = root.find("objects"); list.isArray())
            for (JsonValue entry : list) {
                // With no base and no placement inside, an entry can be copied as written, which
                // spares opening it.
                if (base || inherits || entry.contains("place") || JsonDocWriter::containsKey(entry, "place")) {
                    if (auto o = open(entry, source)) objects.push_back(std::move(*o));
                } else {
                    objects.push_back(verbatim(entry));
                }
            }
        if (JsonValue list = root.find("assets"); list.isObject())
            for (JsonValue asset : list) {
                // An asset of the same name replaces the inherited one at its old position and
                // brings its own source, so paths in it are resolved from the right file.
                auto same = std::find_if(assets.begin(), assets.end(),
                                         [&](const SceneAsset& a) { return a.asset.key() == asset.key(); });
                if (same != assets.end())
                    *same = {asset, source};
                else
                    assets.push_back({asset, source});
            }
    }

    static bool isTemplate(JsonValue asset) {
        JsonValue kind = asset.find("kind");
        return asset.isObject() && kind.isString() && kind.str() == "template";
    }

    // Messages read "file: pointer: text", with "/" for the document itself, whose pointer is
    // empty.
    void error(const Source& source, JsonValue at, const std::string& message) {
        std::string where = JsonDocWriter::pointer(at);
        errors_.push_back(printable(source.file + ": " + (where.empty() ? "/" : where) + ": " + message));
    }

    // Reports every unknown key with the closest allowed one. The callers here go on whatever it
    // returns, so further mistakes in the same entry are reported too.
    bool checkKeys(const Source& source, JsonValue entry, const std::vector<std::string>& allowed, const char* what) {
        bool ok = true;
        for (JsonValue member : entry) {
            std::string key(member.key());
            if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
            error(source, member, "unknown key \"" + key + "\" of " + what + closestName(key, allowed));
            ok = false;
        }
        return ok;
    }

    // ---- reading objects

    Component openComponent(JsonValue entry) {
        Component c;
        c.entry = entry;
        if (!entry.isObject()) {
            c.raw = true;
            return c;
        }
        for (JsonValue m : entry) {
            // Only an object is split into fields. Any other value under that key stays among the
            // members and is passed on as written, which overrideComponents has to look out for.
            if (m.key() == "fields" && m.isObject()) {
                c.hasFields = true;
                c.fieldsOrigin = m;
                for (JsonValue f : m) c.fields.push_back({f.key(), {f, {}}});
            } else {
                if (m.key() == "type" && m.isString()) c.type = m.str();
                c.members.push_back({m.key(), {m, {}}});
            }
        }
        return c;
    }

    // An object entry of `source`, every placement in it expanded; nothing for a placement
    // that cannot be.
    std::optional<Object> open(JsonValue entry, const Source& source) {
        // Comes before the other checks, so a template's root or any child may itself be a
        // placement. Values read below start without a chain, as nothing has copied them yet.
        if (entry.isObject() && entry.contains("place")) return place(entry, source);
        Object o;
        o.entry = entry;
        if (!entry.isObject()) {
            o.raw = true;
            return o;
        }
        for (JsonValue m : entry) {
            std::string_view key = m.key();
            if (key == "id") {
                o.id = Part{key, {m, {}}};
            } else if (key == "rect" && m.isObject()) {
                o.hasRect = true;
                o.rectOrigin = m;
                for (JsonValue r : m) o.rect.push_back({r.key(), {r, {}}});
            } else if (key == "components" && m.isArray()) {
                o.hasComponents = true;
                o.componentsOrigin = m;
                for (JsonValue c : m) o.components.push_back(openComponent(c));
            } else if (key == "children" && m.isArray()) {
                o.hasChildren = true;
                o.childrenOrigin = m;
                // A child whose placement failed is left out, its error already reported, and the
                // other children are still read.
                for (JsonValue c : m)
                    if (auto child = open(c, source)) o.children.push_back(std::move(*child));
            } else {
                o.members.push_back({key, {m, {}}});
            }
        }
        return o;
    }

    // ---- templates

    struct Found {
        Source source;
        JsonValue asset;
    };

    // Every way out without a source has reported an error first, so callers only have to pass the
    // empty result on.
    std::optional<Source> sourceFor(const Source& from, JsonValue fileValue) {
        if (!fileValue.isString() || fileValue.str().empty()) {
            error(from, fileValue,
                  "expected the name of a scene file in the assets folder, found " +
                      (fileValue.isString() ? std::string("an empty string") : fileValue.typeName()));
            return std::nullopt;
        }
        std::string name(fileValue.str());
        fs::path relative(name);
        if (relative.has_root_path()) {
            error(from, fileValue,
                  "\"" + name + "\" is an absolute path; files are named relative to the file that names them");
            return std::nullopt;
        }
        // Relative to the naming file, and never out of the assets folder (links followed).
        std::error_code canonicalError;
        // Text in memory has no folder, so its names start at the assets folder. Without an assets
        // folder the naming file's own folder becomes the limit, and with neither the current
        // directory.
        fs::path folder = from.path.empty() ? ctx_.assets : from.path.parent_path();
        fs::path base = ctx_.assets.empty() ? folder : ctx_.assets;
        fs::path container = canonical(base.empty() ? fs::current_path() : base, canonicalError);
        fs::path path = canonical(folder / relative, canonicalError);
        // Compared component by component: for the container /game/assets, the path
        // /game/assets2/a.json differs at the third part, though a comparison of text would find a
        // common start.
        if (canonicalError ||
            std::mismatch(container.begin(), container.end(), path.begin(), path.end()).first != container.end()) {
            error(from, fileValue, "\"" + name + "\" leads out of the assets folder");
            return std::nullopt;
        }
        std::error_code ec;
        if (!from.path.empty()) {
            // A file that names itself gets the source it already is, not a second document.
            // Otherwise its templates would count as another file's, and their assets would be
            // written a second time. The answer is recorded because it can change with the file
            // system.
            bool same = fs::equivalent(path, from.path, ec);
            if (inputs_) inputs_->addSameFile(path, from.path, same);
            if (same) return from;
        }
        std::vector<std::string> problems;
        auto doc = readSource(path, problems, filesRead_, inputs_);
        if (!doc) {
            // The problems of the other file are reported at the entry that names it, one error
            // each.
            for (auto& p : problems) error(from, fileValue, "cannot read the templates of \"" + name + "\": " + p);
            return std::nullopt;
        }
        // Holds the resolved path, so names inside this file are in turn looked up from its own
        // folder.
        Source s{doc, path.string(), path};
        writer_.addSource(s.doc, s.file);
        sources_.try_emplace(s.doc.get(), s);
        return s;
    }

    // Records what the path led to, so that a link that later points elsewhere makes the kept
    // result stale even if the files are untouched.
    fs::path canonical(const fs::path& path, std::error_code& ec) {
        fs::path result = fs::weakly_canonical(path, ec);
        if (inputs_ && !ec) inputs_->addResolved(path, result);
        return result;
    }

    std::vector<std::string> templateNames(const Source& source) const {
        std::vector<std::string> names;
        for (JsonValue a : source.doc->root().find("assets"))
            if (isTemplate(a)) names.emplace_back(a.key());
        return names;
    }

    // A "from" file is the only place searched when it is given. Without it the naming file comes
    // first and the shared template of the engine second, so a scene's own template hides a shared
    // one of the same name.
    std::optional<Found> findTemplate(JsonValue entry, const Source& source) {
        JsonValue name = entry.find("place");
        if (!name.isString() || name.str().empty()) {
            error(source, name,
                  "expected the name of a template, found " +
                      (name.isString() ? std::string("an empty string") : name.typeName()));
            return std::nullopt;
        }
        std::string templateName(name.str());
        std::optional<Source> in;
        if (JsonValue from = entry.find("from")) {
            in = sourceFor(source, from);
            if (!in) return std::nullopt;
        } else if (source.doc->root().find("assets").find(templateName)) {
            in = source;
        } else if (ctx_.engine) {
            auto* shared = sharedTemplate(*ctx_.engine, templateName);
            // Recorded even when there is no such template, with an empty path: one that appears
            // later then differs and makes the result stale.
            if (inputs_) inputs_->addSharedTemplate(templateName, shared ? shared->sourceFile : fs::path());
            // A shared template without a source file has no text to copy from, so it falls
            // through to the error for an unknown name.
            if (shared && !shared->sourceFile.empty()) {
                std::vector<std::string> problems;
                if (auto doc = readSource(shared->sourceFile, problems, filesRead_, inputs_)) {
                    in = Source{doc, shared->sourceFile.string(), shared->sourceFile};
                    writer_.addSource(in->doc, in->file);
                    // The library's assets are already shared: its names are looked up there.
                    libraryDocs_.insert(doc.get());
                    sources_.try_emplace(doc.get(), *in);
                } else {
                    for (auto& p : problems) error(source, name, "cannot read template \"" + templateName + "\": " + p);
                    return std::nullopt;
                }
            }
        }
        JsonValue asset = in ? in->doc->root().find("assets").find(templateName) : JsonValue();
        if (!asset) {
            std::vector<std::string> names = templateNames(in ? *in : source);
            // The first branch may use in: with a "from" member, a source that could not be had
            // has already returned above.
            error(source, name,
                  (entry.contains("from") ? in->file + " has no template named \"" : "no template named \"") +
                      templateName + "\"" + closestName(templateName, names));
            return std::nullopt;
        }
        if (!isTemplate(asset)) {
            JsonValue kind = asset.find("kind");
            error(source, name,
                  "asset \"" + templateName + "\" is " +
                      (kind.isString() ? "a " + std::string(kind.str()) : std::string("not an asset")) +
                      ", not a template");
            return std::nullopt;
        }
        if (!asset.find("object").isObject()) return std::nullopt;  // the template's own file reports it
        return Found{*in, asset};
    }

    // A template's object with its own placements expanded, once per expansion. `at`, in
    // `atSource`, is what asks for it: a cycle is reported there.
    std::shared_ptr<const Object> templateObject(const Source& source, const std::string& name, const Source& atSource,
                                                 JsonValue at) {
        // The name alone would not do, since two files may each have a template of the same name.
        auto key = std::make_pair(source.doc.get(), name);
        if (auto it = expanded_.find(key); it != expanded_.end()) return it->second;
        auto cycle = std::find(placing_.begin(), placing_.end(), key);
        // With "a" placing "b" and "b" placing "a", placing_ holds a, b when a is asked for again,
        // and the message lists "a" → "b" → "a". A template that leads into the cycle but is not
        // part of it is left out of the chain.
        if (cycle != placing_.end()) {
            std::string chain;
            for (auto it = cycle; it != placing_.end(); ++it) chain += "\"" + it->second + "\" \u2192 ";
            error(atSource, at, "template \"" + name + "\" places itself: " + chain + "\"" + name + "\"");
            return nullptr;
        }
        placing_.push_back(key);
        std::optional<Object> object = open(source.doc->root().find("assets").find(name).find("object"), source);
        placing_.pop_back();
        auto result = object ? std::make_shared<const Object>(std::move(*object)) : nullptr;
        // A failure is stored as well, as null, so a broken template is opened once and its inner
        // errors do not repeat for each placement.
        expanded_[key] = result;
        return result;
    }

    // The steps depend on their order: get the expanded template, copy it, rename the ids of the
    // copy, and only then apply what the placement changes.
    std::optional<Object> place(JsonValue entry, const Source& source) {
        checkKeys(source, entry, kPlacementKeys, "a placement");
        std::optional<Found> found = findTemplate(entry, source);
        if (!found) return std::nullopt;
        std::string templateName(entry.find("place").str());
        // Noted for emitAsset, which may then leave the template out of the assets. Templates of
        // other files are not among the scene's own assets and need no note.
        if (found->source.doc == top_.doc) placedHere_.insert(templateName);
        std::shared_ptr<const Object> base = templateObject(found->source, templateName, source, entry.find("place"));
        if (!base) return std::nullopt;
        // Templates that place each other many times over could stand for more objects than
        // any scene has: the expansion stops at a bound instead of filling the memory.
        auto [counted, added] = objectCounts_.try_emplace(base.get(), 0);
        // Counted once per template. The address can serve as the key because expanded_ keeps the
        // object alive as long as the Expander.
        if (added) counted->second = countObjects(*base);
        // Counted before the copy is made. A template of 400 objects may be placed 250 times,
        // which gives exactly 100000; the next placement goes over the bound and makes no copy.
        placedObjects_ += counted->second;
        placedNodes_ += JsonDocWriter::nodeCount(found->asset.find("object"));
        if (placedObjects_ > kMaxPlacedObjects) {
            // One error stands for the rest: later placements also find the total over the bound
            // and return without another message.
            if (!tooMany_)
                error(source, entry.find("place"),
                      "the placements stand for more than " + std::to_string(kMaxPlacedObjects) +
                          " objects; stopped expanding");
            tooMany_ = true;
            return std::nullopt;
        }
        // The stored template must stay as it is for the next placement, so the changes go to a
        // copy. Its values still point into the same documents and links.
        Object copy = *base;

        // The copy's ids get the placement's id (or a name no file writes) in front.
        JsonValue id = entry.find("id");
        // Without an id the file and the entry's pointer serve as the prefix, so placements
        // written at different spots do not give their copies the same ids.
        std::string prefix = id.isString() && !id.str().empty()
                                 ? std::string(id.str())
                                 : "@" + source.file + "#" + JsonDocWriter::pointer(entry);
        std::string_view rootId =
            copy.id && copy.id->val.value.isString() ? renamed(copy.id->val.chain, copy.id->val.value.str()) : "";
        // A scratch list kept to reuse its memory. Opening a nested placement fills it again, so
        // its content must not be relied on after applyBody starts.
        ids_.clear();
        collectIds(copy, ids_);
        if (!ids_.empty()) {
            RenameMap& map = renameMaps_.emplace_back();
            map.reserve(ids_.size());
            // The maps only view their texts, so the new ids are handed to the writer to keep.
            std::string_view kept = writer_.keep(prefix);
            for (std::string_view x : ids_) {
                // The root takes the placement's id itself: placed as "hud", a root "panel"
                // becomes "hud" and a child "timer" becomes "hud/timer". References inside the
                // copy to "panel" follow through the same map.
                if (!rootId.empty() && x == rootId && id.isString()) {
                    map[x] = kept;
                    continue;
                }
                std::string full;
                full.reserve(prefix.size() + 1 + x.size());
                full.append(prefix).append("/").append(x);
                map[x] = writer_.keep(std::move(full));
            }
            // One link per chain the copy's values came with (most often none, or one).
            std::vector<std::pair<Chain, Chain>> links;
            eachVal(copy, [&](Val& v) {
                auto same = std::find_if(links.begin(), links.end(), [&](auto& l) { return l.first == v.chain; });
                if (same == links.end()) {
                    // The new link goes on the outside, with the value's former chain as its inner
                    // part, so earlier renames still run first.
                    links.emplace_back(v.chain, &links_.emplace_back(Link{&map, v.chain}));
                    same = links.end() - 1;
                }
                v.chain = same->second;
            });
        }
        // Set after the renaming and without a chain, since the placement's file wrote it; with
        // the new link it could be renamed like an id of the template.
        if (id) copy.id = Part{"id", {id, {}}};

        std::string what = "template \"" + templateName + "\"";
        // Follows the renaming, so values and children from the placing file keep their ids and
        // references as written there. Children added here can be reached by the overrides, and
        // removals come last.
        applyBody(copy, entry, source, "the root of " + what);
        applyOverrides(copy, entry.find("overrides"), source, what);
        applyRemovals(copy, entry.find("remove"), source, what);
        return copy;
    }

    // "overrides": {"<path>": {...}, ...}, each path inside `root` ("" is `root` itself).
    void applyOverrides(Object& root, JsonValue overrides, const Source& source, const std::string& what) {
        if (!overrides) return;
        if (!overrides.isObject()) {
            error(source, overrides, "expected an object of overrides by path, found " + overrides.typeName());
            return;
        }
        for (JsonValue body : overrides) {
            // Paths are looked up in the copy as earlier overrides left it. If one renames "Timer"
            // to "Clock", later paths, and those in "remove", have to say "Clock".
            Object* target = find(root, body.key(), source, body, what);
            if (!target) continue;
            if (!body.isObject()) {
                error(source, body, "expected an override (an object), found " + body.typeName());
                continue;
            }
            if (JsonValue inner = body.find("id"))
                error(source, inner,
                      "an object inside a placement keeps its id; others reach it as \"<placement id>/<its id>\"");
            // "id" has just had its own error, so it is allowed here to keep checkKeys from
            // reporting it a second time as unknown.
            std::vector<std::string> allowed = kOverrideKeys;
            allowed.push_back("id");
            checkKeys(source, body, allowed, "an override");
            applyBody(*target, body, source,
                      body.key().empty() ? "the root of " + what : "\"" + std::string(body.key()) + "\" in " + what);
        }
    }

    // "remove": ["<path>", ...], objects inside `root` taken out with their children.
    void applyRemovals(Object& root, JsonValue removals, const Source& source, const std::string& what) {
        if (!removals) return;
        if (!removals.isArray()) {
            error(source, removals, "expected an array of paths, found " + removals.typeName());
            return;
        }
        // Each removal acts at once, so indexes count what is left: with three objects named
        // "Coin", removing "Coin" and then "Coin#1" takes out the first and the third.
        for (JsonValue path : removals) {
            if (!path.isString() || path.str().empty()) {
                error(source, path,
                      "expected the path of an object inside " + what + ", found " +
                          (path.isString() ? std::string("an empty string") : path.typeName()));
                continue;
            }
            std::string_view p = path.str();
            // The last name is split off because the parent is needed to erase from: "hud/timer#1"
            // finds "hud" and then its second child named "timer".
            size_t slash = p.rfind('/');
            bool top = slash == std::string_view::npos;
            Object* parent = top ? &root : find(root, p.substr(0, slash), source, path, what);
            if (!parent) continue;
            auto [name, index] = indexed(top ? p : p.substr(slash + 1));
            auto child = childAt(*parent, name, index);
            if (child == parent->children.end()) {
                error(source, path,
                      what + " has no object \"" + std::string(p) + "\"" +
                          closestChild(*parent, std::string(p.substr(0, top ? 0 : slash + 1)), name));
                continue;
            }
            parent->children.erase(child);
        }
    }

    // The index goes down only on a child of the right name, as the tests before it stop
    // otherwise. For "Coin#1" the first Coin turns 1 into 0 and the second is returned.
    static std::vector<Object>::iterator childAt(Object& parent, const std::string& name, size_t index) {
        for (auto it = parent.children.begin(); it != parent.children.end(); ++it)
            if (!it->raw && it->name() == name && index-- == 0) return it;
        return parent.children.end();
    }

    // The names carry the path walked so far, so a suggestion can be pasted as a full path.
    static std::string closestChild(const Object& parent, const std::string& prefix, const std::string& name) {
        std::vector<std::string> names;
        for (auto& c : parent.children) names.push_back(prefix + std::string(c.name()));
        return closestName(prefix + name, names);
    }

    // The object at a path of names inside the template ("" is its root).
    Object* find(Object& root, std::string_view path, const Source& source, JsonValue at, const std::string& what) {
        // Walks one name per round and stops at the first that is missing, suggesting names from
        // the level where it got lost. The pointer it returns is good until the children vector of
        // that object's parent changes.
        Object* here = &root;
        size_t pos = 0;
        while (pos < path.size()) {
            size_t slash = path.find('/', pos);
            std::string_view segment =
                path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
            auto [name, index] = indexed(segment);
            auto child = childAt(*here, name, index);
            if (child == here->children.end()) {
                error(source, at,
                      what + " has no object \"" + std::string(path) + "\"" +
                          closestChild(*here, std::string(path.substr(0, pos)), name));
                return nullptr;
            }
            here = &*child;
            pos = slash == std::string_view::npos ? path.size() : slash + 1;
        }
        return here;
    }

    // What an override (or the placement itself) changes on one object of the copy.
    void applyBody(Object& target, JsonValue body, const Source& source, const std::string& what) {
        // Keys take effect in the order they are written: "components" can reach a component from
        // "addComponents" only when it stands after it. Keys not handled here are passed over, as
        // checkKeys has looked at them.
        for (JsonValue m : body) {
            std::string_view key = m.key();
            if (std::find(kReplacedKeys.begin(), kReplacedKeys.end(), key) != kReplacedKeys.end()) {
                setPart(target.members, key, {m, {}});
            } else if (key == "rect") {
                if (!m.isObject()) {
                    error(source, m, "expected an object of rect values, found " + m.typeName());
                    continue;
                }
                // Only a rect the template lacks takes the override as its origin; an existing one
                // keeps its own and has single values replaced.
                if (!target.hasRect) {
                    target.hasRect = true;
                    target.rectOrigin = m;
                }
                for (JsonValue r : m) setPart(target.rect, r.key(), {r, {}});
            } else if (key == "components") {
                overrideComponents(target, m, source, what);
            } else if (key == "addComponents") {
                if (!m.isArray()) {
                    error(source, m, "expected an array of components, found " + m.typeName());
                    continue;
                }
                if (!target.hasComponents) {
                    target.hasComponents = true;
                    target.componentsOrigin = m;
                }
                for (JsonValue c : m) target.components.push_back(openComponent(c));
            } else if (key == "removeComponents") {
                if (!m.isArray()) {
                    error(source, m, "expected an array of component types, found " + m.typeName());
                    continue;
                }
                for (JsonValue t : m) {
                    if (!t.isString()) {
                        error(source, t, "expected a component type, found " + t.typeName());
                        continue;
                    }
                    // Looked up afresh for each type, so an index counts the components that
                    // earlier removals left.
                    auto c = componentAt(target, t.str(), t, source, what);
                    if (c != target.components.end()) target.components.erase(c);
                }
            } else if (key == "children") {
                if (!m.isArray()) {
                    error(source, m, "expected an array of objects, found " + m.typeName());
                    continue;
                }
                if (!target.hasChildren) {
                    target.hasChildren = true;
                    target.childrenOrigin = m;
                }
                // Opened with the placing file as their source, so an added child can be a
                // placement itself and its names are resolved from there.
                for (JsonValue c : m)
                    if (auto child = open(c, source)) target.children.push_back(std::move(*child));
            }
        }
    }

    // The component named "Type" (the first of its type) or "Type#n" (the one after n others).
    std::vector<Component>::iterator componentAt(Object& target, std::string_view text, JsonValue at,
                                                 const Source& source, const std::string& what) {
        auto [type, index] = indexed(text);
        // For "Text#1" the first Text brings n from 1 to 0 and the second is returned. Components
        // that are not objects are not counted.
        size_t n = index;
        for (auto it = target.components.begin(); it != target.components.end(); ++it)
            if (!it->raw && it->type == type && n-- == 0) return it;
        std::vector<std::string> types;
        for (auto& c : target.components) types.emplace_back(c.type);
        error(source, at, what + " has no " + std::string(text) + " component" + closestName(std::string(text), types));
        return target.components.end();
    }

    void overrideComponents(Object& target, JsonValue overrides, const Source& source, const std::string& what) {
        if (!overrides.isObject()) {
            error(source, overrides,
                  "expected an object of component overrides by type (\"Text\", \"Text#1\" for the second), found " +
                      overrides.typeName());
            return;
        }
        // A component that is missing or a body of the wrong type ends only its own round; the
        // other overrides are still applied.
        for (JsonValue body : overrides) {
            auto c = componentAt(target, body.key(), body, source, what);
            if (c == target.components.end()) continue;
            if (!body.isObject()) {
                error(source, body, "expected {\"enabled\": ..., \"fields\": {...}}, found " + body.typeName());
                continue;
            }
            checkKeys(source, body, kComponentOverrideKeys, "a component override");
            if (JsonValue enabled = body.find("enabled")) setPart(c->members, "enabled", {enabled, {}});
            if (JsonValue fields = body.find("fields")) {
                if (!fields.isObject()) {
                    error(source, fields, "expected an object of field values, found " + fields.typeName());
                    continue;
                }
                if (!c->hasFields) {
                    // Fields that are not an object were left among the members. Starting a fields
                    // object beside them would write the key twice, so this is an error.
                    bool written = std::any_of(c->members.begin(), c->members.end(),
                                               [](const Part& p) { return p.key == "fields"; });
                    if (written) {
                        error(source, fields,
                              what + ": its " + std::string(c->type) + "'s fields are not an object to override");
                        continue;
                    }
                    c->hasFields = true;
                    c->fieldsOrigin = fields;
                }
                // Merged one field at a time: fields the override does not name keep the
                // template's value. A field that is itself an object is replaced whole.
                for (JsonValue f : fields) setPart(c->fields, f.key(), {f, {}});
            }
        }
    }

    // ---- writing

    void emitVal(std::string_view key, const Val& v) {
        // Done for a value without a chain too: an object of another file can reach the result
        // without being renamed.
        noteAssets(v.value);
        if (!v.chain) {
            writer_.copy(key, v.value);
            return;
        }
        // The callback gets the chain as an untyped pointer and renames while the writer copies,
        // so no changed copy of the value is built first.
        JsonDocWriter::Rename rename{
            [](const void* chain, std::string_view text) { return renamed(static_cast<Chain>(chain), text); }, v.chain};
        writer_.copy(key, v.value, &rename);
    }

    void emit(std::string_view key, const Object& o) {
        // Writes an object in a fixed order, its plain members first and the children last,
        // whatever order the source had.
        if (o.raw) {
            writer_.copy(key, o.entry);
            return;
        }
        writer_.beginObject(key, o.entry);
        for (auto& p : o.members) emitVal(p.key, p.val);
        if (o.id) {
            // A string id is looked up here and written as the final text, with the source value
            // still given as its origin. One of another type is copied, for the builder to judge.
            if (o.id->val.value.isString())
                writer_.stringView("id", renamed(o.id->val.chain, o.id->val.value.str()), o.id->val.value);
            else
                emitVal("id", o.id->val);
        }
        if (o.hasRect) {
            writer_.beginObject("rect", o.rectOrigin);
            for (auto& p : o.rect) emitVal(p.key, p.val);
            writer_.end();
        }
        if (o.hasComponents) {
            writer_.beginArray("components", o.componentsOrigin);
            for (auto& c : o.components) {
                // An entry that is not an object has no parts, so it goes out as it stands.
                if (c.raw) {
                    writer_.copy("", c.entry);
                    continue;
                }
                writer_.beginObject("", c.entry);
                for (auto& p : c.members) emitVal(p.key, p.val);
                if (c.hasFields) {
                    writer_.beginObject("fields", c.fieldsOrigin);
                    for (auto& p : c.fields) emitVal(p.key, p.val);
                    writer_.end();
                }
                writer_.end();
            }
            writer_.end();
        }
        if (o.hasChildren) {
            writer_.beginArray("children", o.childrenOrigin);
            for (auto& child : o.children) emit("", child);
            writer_.end();
        }
        writer_.end();
    }

    void emitAsset(const SceneAsset& a, const std::shared_ptr<const Object>& expanded) {
        // The library keeps its templates, since other scenes place them by name. For a scene, one
        // that was placed and is not named by an "asset" key is dropped; one nobody placed stays.
        JsonValue asset = a.asset;
        std::string name(asset.key());
        // A scene's template that the scene only places is not needed as an asset.
        if (!ctx_.library && a.source.doc == top_.doc && isTemplate(asset) && placedHere_.count(name) &&
            !referencedAsAsset(name))
            return;
        if (!expanded) {
            writer_.copy(asset.key(), asset);
            return;
        }
        writer_.beginObject(asset.key(), asset);
        for (JsonValue m : asset) {
            if (m.key() != "object")
                writer_.copy(m.key(), m);
            else
                emit("object", *expanded);
        }
        writer_.end();
    }

    // ---- the assets of other files that their templates' copies use

    // The file's assets, if a value copied from it names them in its own file.
    JsonValue ownAssetsOf(const JsonDoc* doc) {
        // The answer is stored per document, an empty one included. It is empty for scenes, whose
        // assets are already in the result, and for the library, whose assets are shared.
        auto [it, added] = ownAssets_.try_emplace(doc);
        if (added && !sceneDocs_.count(doc) && !libraryDocs_.count(doc) && sources_.count(doc)) {
            JsonValue assets = doc->root().find("assets");
            if (assets.isObject() && assets.size() > 0) it->second = assets;
        }
        return it->second;
    }

    void needAsset(const JsonDoc* doc, JsonValue assets, std::string_view name) {
        JsonValue asset = assets.find(name);
        if (!asset) return;  // not the file's own: the library's
        // The pair of document and name keeps an asset from being queued twice, which also ends
        // the search when two assets name each other.
        if (neededAssets_.insert({doc, asset.key()}).second) pendingAssets_.push_back({doc, asset});
    }

    // Every {"asset": NAME} inside a value written in another file, for the file's own assets.
    void noteAssets(JsonValue value) {
        // Values of the scene itself need nothing: its assets are written anyway. Most values stop
        // here.
        const JsonDoc* doc = value.document();
        if (!doc || doc == top_.doc.get()) return;
        JsonValue assets = ownAssetsOf(doc);
        if (!assets) return;
        if (value.key() == "asset" && value.isString()) needAsset(doc, assets, value.str());
        // An explicit stack instead of recursion, so deeply nested values do not use up the call
        // stack.
        std::vector<JsonValue> todo{value};
        while (!todo.empty()) {
            JsonValue v = todo.back();
            todo.pop_back();
            for (JsonValue m : v) {
                if (m.key() == "asset" && m.isString()) needAsset(doc, assets, m.str());
                if (m.isObject() || m.isArray()) todo.push_back(m);
            }
        }
    }

    // The other files' assets the scene uses, each as its file writes it (a template with its
    // placements expanded); what they name in turn joins the list while it is written.
    void writeTemplateFileAssets(JsonValue root) {
        if (pendingAssets_.empty()) return;
        // One {name: asset} per element: two files may have assets of the same name.
        writer_.beginArray(kTemplateFileAssetsKey, root);
        // Goes by index because writing an element can append to the list, which would invalidate
        // iterators. Assets added on the way are reached by the same loop.
        for (size_t i = 0; i < pendingAssets_.size(); ++i) {
            // A copy of the pair, not a reference, since the vector may move its elements while
            // this asset is written.
            auto [doc, asset] = pendingAssets_[i];
            writer_.beginObject("", asset);
            JsonValue object = asset.find("object");
            if (!(isTemplate(asset) && object.isObject() &&
                  (object.contains("place") || JsonDocWriter::containsKey(object, "place")))) {
                writer_.copy(asset.key(), asset);
                // A plain copy does not look for assets, so what this one names is noted
                // separately. In the expanded case emit does it value by value.
                noteAssets(asset);
                writer_.end();
                continue;
            }
            const Source& source = sources_.at(doc);
            // Usually stored already by the placement that led here. If the expansion failed, the
            // entry is written without its "object", and the error is in the list.
            std::shared_ptr<const Object> expanded = templateObject(source, std::string(asset.key()), source, asset);
            writer_.beginObject(asset.key(), asset);
            for (JsonValue m : asset) {
                if (m.key() != "object")
                    writer_.copy(m.key(), m);
                else if (expanded)
                    emit("object", *expanded);
            }
            writer_.end();
            writer_.end();
        }
        writer_.end();
    }

    bool referencedAsAsset(const std::string& name) {
        // The scene is searched once, on the first question, and the names kept. Only the scene's
        // own document counts, wherever in it the "asset" key stands.
        if (!referenced_) {
            referenced_.emplace();
            std::vector<JsonValue> todo{top_.doc->root()};
            while (!todo.empty()) {
                JsonValue v = todo.back();
                todo.pop_back();
                for (JsonValue m : v) {
                    if (m.key() == "asset" && m.isString()) referenced_->insert(std::string(m.str()));
                    if (m.isObject() || m.isArray()) todo.push_back(m);
                }
            }
        }
        return referenced_->count(name) > 0;
    }

    const PlacementContext& ctx_;
    std::vector<std::string>& errors_;
    ExpandedAssets* out_;
    ExpansionInputs* inputs_;
    // Belongs to this expansion alone, unlike the cache in readSource, and needs no lock.
    FilesRead filesRead_;
    Source top_;
    std::set<const JsonDoc*> sceneDocs_;        // the scene and the scenes it inherits
    std::set<const JsonDoc*> libraryDocs_;      // the shared library's file
    std::map<const JsonDoc*, Source> sources_;  // every other file read
    std::map<const JsonDoc*, JsonValue> ownAssets_;
    // The names view text of documents that sources_ keeps alive.
    std::set<std::pair<const JsonDoc*, std::string_view>> neededAssets_;
    std::vector<std::pair<const JsonDoc*, JsonValue>> pendingAssets_;
    JsonDocWriter writer_;
    std::vector<std::pair<const JsonDoc*, std::string>> placing_;  // templates being expanded, outermost first
    // Holds failed templates as null. The objects stay until the end, as objectCounts_ goes by
    // their addresses.
    std::map<std::pair<const JsonDoc*, std::string>, std::shared_ptr<const Object>> expanded_;
    std::set<std::string> placedHere_;
    std::map<const Object*, size_t> objectCounts_;
    size_t placedObjects_ = 0;
    size_t placedNodes_ = 0;  // about how many nodes the copies are, to write them without growing
    bool tooMany_ = false;
    std::vector<const JsonDoc*> inheriting_;  // scenes whose bases are being read
    std::optional<std::set<std::string>> referenced_;
    // The renames of every copy, and what they point into; deques keep their elements in place.
    std::deque<RenameMap> renameMaps_;
    // Values hold plain pointers to these links, and links to the maps, so both have to last until
    // the writer has finished.
    std::deque<Link> links_;
    std::vector<std::string_view> ids_;
};

}  // namespace

// No stamp if either question fails. Such a result differs from any recorded stamp, so a file that
// has gone counts as changed.
std::optional<FileTimeAndSize> stampOf(const fs::path& path) {
    std::error_code ec;
    auto time = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return FileTimeAndSize{time, size};
}

// The first stamp of a path is kept, because filesRead_ goes on giving the document that was read
// then. A file without a settled stamp marks the whole result as one that cannot be checked later.
void ExpansionInputs::addFile(const fs::path& path, const std::optional<FileTimeAndSize>& stamp) {
    for (auto& f : files)
        if (f.path == path) return;
    if (!stamp || !settled(stamp->time)) {
        trustworthy = false;
        return;
    }
    files.push_back({path, *stamp});
}

// One record per path is enough, and it keeps the later check short when many placements name the
// same file.
void ExpansionInputs::addResolved(const fs::path& path, const fs::path& result) {
    for (auto& [p, r] : resolved)
        if (p == path) return;
    resolved.emplace_back(path, result);
}

// Keeps a negative answer too: the expansion would take another way if the two paths became the
// same file.
void ExpansionInputs::addSameFile(const fs::path& a, const fs::path& b, bool same) {
    for (auto& s : sameFiles)
        if (s.a == a && s.b == b) return;
    sameFiles.push_back({a, b, same});
}

void ExpansionInputs::addSharedTemplate(const std::string& name, const fs::path& file) {
    for (auto& [n, f] : sharedTemplates)
        if (n == name) return;
    sharedTemplates.emplace_back(name, file);
}

// True only if each recorded question gets the same answer again: stamps, resolved paths,
// same-file tests and shared templates. It asks the file system several times, so it is better not
// called under a lock.
bool ExpansionInputs::unchanged(Engine* engine) const {
    if (!trustworthy) return false;
    std::error_code ec;
    for (auto& f : files)
        if (stampOf(f.path) != f.stamp) return false;
    for (auto& [path, result] : resolved)
        if (fs::weakly_canonical(path, ec) != result || ec) return false;
    for (auto& s : sameFiles)
        if (fs::equivalent(s.a, s.b, ec) != s.same) return false;
    for (auto& [name, file] : sharedTemplates) {
        // Shared templates can only be checked against an engine; without one, a result that
        // looked any up counts as changed.
        if (!engine) return false;
        TemplateAsset* shared = sharedTemplate(*engine, name);
        if ((shared ? shared->sourceFile : fs::path()) != file) return false;
    }
    return true;
}

// A quick test that may say yes too often, for a "place" key that is no placement. That only costs
// an expansion that changes little.
bool hasPlacements(const JsonDoc& doc) {
    return doc.root().contains("inherits") || JsonDocWriter::containsKey(doc.root(), "place");
}

std::unique_ptr<JsonDoc> expandPlacements(std::unique_ptr<JsonDoc> doc, const PlacementContext& context,
                                          std::vector<std::string>& errors, ExpandedAssets* assets,
                                          ExpansionInputs* inputs) {
    // A document with nothing to expand goes back as the same object, and neither assets nor
    // inputs is touched.
    if (!doc || !doc->root().isObject() || !hasPlacements(*doc)) return doc;
    return Expander(context, errors, assets, inputs).run(std::shared_ptr<const JsonDoc>(std::move(doc)));
}

// Needs "object" in defs already, and is meant to run once on it: a second call would move the new
// oneOf into plainObject, which would then refer to itself.
void addPlacementSchema(nlohmann::json& defs, nlohmann::json& sceneProperties) {
    using json = nlohmann::json;
    auto ref = [](const char* def) { return json{{"$ref", std::string("#/$defs/") + def}}; };
    // Builds an object schema that refuses unknown properties, as checkKeys does, and writes
    // "required" only when there is something to require.
    auto closed = [](json properties, json required = json::array()) {
        json o = {{"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
        if (!required.empty()) o["required"] = std::move(required);
        return o;
    };
    json paths = {{"type", "array"},
                  {"items", {{"type", "string"}, {"minLength", 1}}},
                  {"description", "paths of objects, names joined by / (\"Name#1\" for the second of that name)"}};
    json componentOverride = closed({{"enabled", {{"type", "boolean"}}}, {"fields", {{"type", "object"}}}});
    // The keys an override and a placement share. A key added here belongs in kOverrideKeys and
    // kPlacementKeys as well, or an editor would offer what the expansion rejects.
    json body = {{"name", {{"type", "string"}}},
                 {"tag", {{"type", "string"}}},
                 {"active", {{"type", "boolean"}}},
                 {"position", ref("vector3")},
                 {"rotation", ref("vector3")},
                 {"scale", ref("vector3")},
                 {"rect", ref("rect")},
                 {"components",
                  {{"type", "object"},
                   {"additionalProperties", componentOverride},
                   {"description", "field values by component type (\"Text#1\" for the second Text)"}}},
                 {"addComponents", {{"type", "array"}, {"items", ref("component")}}},
                 {"removeComponents", {{"type", "array"}, {"items", {{"type", "string"}}}}},
                 {"children", {{"type", "array"}, {"items", ref("object")}, {"description", "objects added"}}}};
    defs["override"] = closed(body);
    json overrides = {{"type", "object"},
                      {"additionalProperties", ref("override")},
                      {"description", "overrides by the path of an object inside the template"}};
    // A copy of the shared body with the placement's own keys added, so that the two cannot drift
    // apart.
    json placement = body;
    placement["place"] = {{"type", "string"}, {"minLength", 1}, {"description", "the template's asset name"}};
    placement["from"] = {
        {"type", "string"},
        {"description", "the scene file that has the template; the copy's asset names are that file's"}};
    placement["id"] = {
        {"type", "string"}, {"minLength", 1}, {"description", "its copy's objects are \"<id>/<their id>\""}};
    placement["overrides"] = overrides;
    placement["remove"] = paths;
    defs["placement"] = closed(std::move(placement), json::array({"place"}));
    // The former definition moves to a new name and "object" becomes a choice of the two.
    // References to "object" elsewhere, such as those for children, then accept a placement
    // without being changed.
    defs["plainObject"] = std::move(defs["object"]);
    defs["object"] = {{"oneOf", json::array({ref("plainObject"), ref("placement")})}};
    sceneProperties["inherits"] = {{"type", "string"}, {"description", "the scene file this scene is a variant of"}};
    sceneProperties["overrides"] = overrides;
    sceneProperties["remove"] = paths;
}

// Leads from a path in the expanded document back to the file and entry a value was written in, so
// an error found later can name the template's own file. What at puts into rest is added behind
// the pointer.
std::string placeOf(const JsonDoc& doc, const std::string& file, const std::string& path) {
    std::string rest;
    JsonValue value = JsonDocWriter::at(doc, path, rest);
    JsonDocWriter::Place place = JsonDocWriter::origin(value, file);
    std::string where = JsonDocWriter::pointer(place.value) + rest;
    return place.file + ": " + (where.empty() ? "/" : where);
}

}  // namespace truant::scenefiles
