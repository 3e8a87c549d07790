/*
 * Explains why a slash-separated object path leads nowhere, by naming the first part that fails
 * and adding a hint from closestName.
 */
#include "truant/missing_object.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace truant::app {

std::string noObjectAt(const Engine& engine, const std::string& path) {
    std::vector<std::string> parts;
    // Always yields at least one part, even for an empty path, so parts[0] below exists. A doubled
    // slash gives an empty name.
    for (size_t start = 0;;) {
        size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // Every object the path's first names lead to, a level at a time, as the look-up goes.
    std::vector<const GameObject*> level;
    for (ObjectId r : engine.roots())
        if (const GameObject* o = engine.object(r)) level.push_back(o);
    std::string reached;
    for (size_t depth = 0; depth < parts.size(); ++depth) {
        // Siblings may share a name, so the children of every match are gathered. For "A/B" with
        // two roots named A, B is missing only if neither has it.
        std::vector<const GameObject*> next;
        std::vector<std::string> names;
        for (const GameObject* o : level) {
            names.push_back(o->name());
            if (o->name() != parts[depth]) continue;
            for (ObjectId child : o->transform().children())
                if (const GameObject* c = engine.object(child)) next.push_back(c);
            if (depth + 1 == parts.size()) return "no object at \"" + path + "\"";  // it is there after all
        }
        bool matched = std::find(names.begin(), names.end(), parts[depth]) != names.end();
        if (!matched) {
            std::string where = depth == 0 ? "no root object is named \"" + parts[0] + "\""
                                           : "\"" + reached + "\" has no child \"" + parts[depth] + "\"";
            // `names` holds all the names at this level, the candidates for the hint. `reached` is
            // the part of the path that did match.
            return "no object at \"" + path + "\": " + where + closestName(parts[depth], names);
        }
        reached += (depth ? "/" : "") + parts[depth];
        level = std::move(next);
    }
    return "no object at \"" + path + "\"";
}

}  // namespace truant::app
