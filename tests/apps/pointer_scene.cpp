/*
 * Joins raw string pieces and computed rectangles into the JSON of a scene, writes it to
 * touch.json and returns the path. The button and the dropdown share one ping handler, whose
 * target is the id of the Logic object. The recorder tests look objects up by path, so names and
 * nesting matter as much as positions.
 */
#include "apps/pointer_scene.h"

#include <fstream>

namespace truant::fixtures {

// The folder must exist, since ofstream creates none. goName goes into the JSON unescaped, so it
// can't hold quotes or backslashes.
std::filesystem::path writePointerScene(const std::filesystem::path& folder, const std::string& goName) {
    // With anchor and pivot at 0, position is a corner: Area at 600 with size 300 has its centre
    // at 600 + 150 = 750.
    auto rect = [](int x, int y, int w, int h) {
        return R"("rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [)" + std::to_string(x) + ", " +
               std::to_string(y) + "], \"size\": [" + std::to_string(w) + ", " + std::to_string(h) + "]}";
    };
    const std::string ping = R"([{"target": "logic", "component": "Probe", "operation": "Ping"}])";
    std::filesystem::path file = folder / "touch.json";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(file)
        << R"({"name": "Touch", "objects": [
  {"name": "Logic", "id": "logic", "components": [{"type": "Probe"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": ")" +
               goName + R"(", )" + rect(100, 100, 300, 120) +
               R"(, "components": [{"type": "Image"}, {"type": "Button", "fields": {"onClick": )" + ping + R"(}}]},
    {"name": "Under", )" +
               rect(100, 400, 300, 120) +
               R"(, "components": [{"type": "Image"}, {"type": "Button"}]},
    {"name": "Cover", )" +
               rect(50, 380, 400, 200) +
               R"(, "components": [{"type": "Image"}]},
    {"name": "Away", "active": false, )" +
               rect(1500, 100, 200, 100) + R"(, "components": [{"type": "Image"}, {"type": "Button"}]},
    {"name": "Area", )" +
               rect(600, 600, 300, 300) + R"(, "children": [
      {"name": "Knob", "rect": {"size": [120, 120]}, "components": [{"type": "Joystick"}]}]},
    {"name": "Pedal", )" +
               rect(1000, 100, 200, 200) +
               R"(, "components": [{"type": "Image"}, {"type": "Button"}, {"type": "VehiclePedal"}]},
    {"name": "Choice", )" +
               rect(1400, 300, 400, 80) +
               R"(, "components": [{"type": "Image"}, {"type": "Dropdown", "fields": {"options": ["a", "b", "c"], "template": {"ref": "list"}, "onValueChanged": )" +
               ping + R"(}}],
     "children": [{"name": "List", "id": "list", "active": false}]}]}]})";
    return file;
}

}  // namespace truant::fixtures
