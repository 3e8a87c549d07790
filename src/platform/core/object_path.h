#pragma once

#include <string_view>
#include <vector>

namespace truant {

// "A/B/C" into its names; an empty name stays a part, so "A//C" never matches a real object.
inline std::vector<std::string_view> splitObjectPath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

}  // namespace truant
