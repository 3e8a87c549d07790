// The twelve levels of scene "1" together use every component type the game has; the
// front end's types are used by the scenes of the build list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/core/registry.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_files.h"

namespace truant {
namespace {

namespace fs = std::filesystem;

// Set while a test wants to see the scenes `truant check` builds.
std::function<void(const std::vector<ObjectId>&)>* seeBuiltScene = nullptr;
// The variable exists only so that the check is added during static initialization, before a test
// runs. The check stays in place for every scene built by scenefiles::check() and does nothing
// while seeBuiltScene is null.
[[maybe_unused]] const bool watching = scenefiles::addBuiltSceneCheck(
    [](Engine&, const std::string&, const std::vector<ObjectId>& roots, std::vector<std::string>&) {
        if (seeBuiltScene) (*seeBuiltScene)(roots);
    });

// The component types each folder of the game registers, by the folder's name.
std::map<std::string, std::set<std::string>> typesByFolder() {
    std::map<std::string, std::set<std::string>> found;
    // The sources are searched as plain text, so a registration inside a comment counts as well,
    // while a name with spaces or a namespace in the parentheses is not matched.
    const std::regex registration(R"(REGISTER_COMPONENT\((\w+)\))");
    for (const char* folder : {"levelcontrol", "missions", "frontend", "levelscripts", "characters"})
        for (auto& entry : fs::recursive_directory_iterator(fs::path(TRUANT_SOURCE_DIR) / "src" / folder)) {
            if (entry.path().extension() != ".cpp") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            // Kept in a named string because the regex iterators point into it throughout the
            // loop.
            std::string source = text.str();
            for (std::sregex_iterator m(source.begin(), source.end(), registration), end; m != end; ++m)
                found[folder].insert((*m)[1]);
        }
    return found;
}

// The component types on the objects of a scene file, as `truant check` builds it.
std::set<std::string> typesUsedBy(Engine& engine, const fs::path& file) {
    std::set<std::string> used;
    std::function<void(const std::vector<ObjectId>&)> see = [&](const std::vector<ObjectId>& roots) {
        // Walks the object tree with a stack instead of recursion. The order does not matter,
        // since the names go into a set.
        std::vector<ObjectId> todo = roots;
        while (!todo.empty()) {
            GameObject* o = engine.object(todo.back());
            todo.pop_back();
            if (!o) continue;
            for (size_t i = 0; i < o->componentCount(); ++i) {
                const Component& c = o->component(i);
                // typeid on a reference gives the component's actual class and not Component.
                // Classes the registry does not know are skipped.
                if (const TypeInfo* type = Registry::instance().byCppType(typeid(c))) used.insert(type->name);
            }
            auto& children = o->transform().children();
            todo.insert(todo.end(), children.begin(), children.end());
        }
    };
    seeBuiltScene = &see;
    std::vector<std::string> warnings;
    std::vector<std::string> errors = scenefiles::check(engine, file, &warnings);
    // The pointer refers to a local function object, so it must be reset before returning, or a
    // later check would call through a dangling pointer.
    seeBuiltScene = nullptr;
    EXPECT_EQ(errors, std::vector<std::string>{}) << file;
    return used;
}

TEST(PackCoverageTest, EveryComponentTypeIsUsedByALevelOrItsFrontEndScene) {
    Engine engine;
    fs::path assets = fs::path(TRUANT_SOURCE_DIR) / "assets";
    engine.assets().setFolder(assets);
    ASSERT_EQ(scenefiles::loadLibrary(engine, assets / "library.json"), std::vector<std::string>{});
    std::set<std::string> inLevels = typesUsedBy(engine, assets / "scenes" / "level1.json");
    std::set<std::string> inFrontEnd;
    // level1 is looked at again here, so a front-end type used only in that level also counts.
    for (const char* scene : {"menu", "levelselecion", "loading", "level1", "select_map", "scene1", "scene2"})
        for (auto& t : typesUsedBy(engine, assets / "scenes" / (std::string(scene) + ".json"))) inFrontEnd.insert(t);
    std::vector<std::string> missing;
    for (auto& [folder, types] : typesByFolder())
        for (auto& type : types) {
            // Separates a type that is named in the sources but not registered in this program
            // from one that merely has no user.
            ASSERT_TRUE(Registry::instance().find(type)) << type << " is not in the registry";
            // Types from the frontend folder may appear in any of the seven scenes; those of the
            // other four folders must be in level1.
            const std::set<std::string>& users = folder == "frontend" ? inFrontEnd : inLevels;
            if (!users.count(type)) missing.push_back(folder + "/" + type);
        }
    // All missing types are gathered as folder/type and reported in one failure.
    std::string list;
    for (auto& m : missing) list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << missing.size() << " component types are used by no level:" << list;
}

}  // namespace
}  // namespace truant
