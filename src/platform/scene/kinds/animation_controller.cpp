// Animation controllers: the parameters an animator keeps ({"speed": "float"}) and the
// state names of each layer (the first of a layer is where it starts).
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "platform/core/registration.h"
#include "platform/scene/assets.h"

namespace truant {

namespace {

using Parameters = std::vector<AnimationControllerAsset::Parameter>;
using Layers = std::vector<std::vector<std::string>>;

// The one place that pairs a word with its type: read looks a word up here and write looks the
// type up. The words are spelled out again in both error texts of read and in schema, so a new
// type has to be added there too.
constexpr std::array<std::pair<std::string_view, AnimatorParameterType>, 4> kParameterTypes = {{
    {"bool", AnimatorParameterType::Bool},
    {"int", AnimatorParameterType::Int},
    {"float", AnimatorParameterType::Float},
    {"trigger", AnimatorParameterType::Trigger},
}};

struct ParameterTraits {
    static std::string typeName() { return "parameters"; }
    // Appends to out and goes on after a bad entry, so one load reports the other wrong entries as
    // well. A false result may therefore leave the good parameters in out.
    static bool read(JsonValue j, Parameters& out, ReadContext& ctx) {
        if (!j.isObject()) {
            ctx.error(j,
                      "expected an object {\"<name>\": \"bool\"|\"int\"|\"float\"|\"trigger\"}, found " + j.typeName());
            return false;
        }
        bool ok = true;
        for (JsonValue param : j) {
            // The string test comes before str(), so a number or an object matches no row and ends
            // in the same error as an unknown word, named there by its type.
            auto found = std::find_if(kParameterTypes.begin(), kParameterTypes.end(),
                                      [&](auto& t) { return param.isString() && t.first == param.str(); });
            if (found == kParameterTypes.end()) {
                ctx.error(param, "expected \"bool\", \"int\", \"float\" or \"trigger\", found " +
                                     (param.isString() ? "\"" + std::string(param.str()) + "\"" : param.typeName()));
                ok = false;
                continue;
            }
            out.push_back({std::string(param.key()), found->second});
        }
        return ok;
    }
    static void write(const Parameters& v, json& out) {
        out = json::object();
        // Writes the form read takes: a Float parameter named speed becomes {"speed": "float"}.
        // Starting from an empty object makes a controller without parameters write {} and not
        // null.
        for (auto& p : v)
            for (auto& [word, type] : kParameterTypes)
                if (type == p.type) out[p.name] = std::string(word);
    }
    static void schema(json& out) {
        out = {{"type", "object"},
               {"additionalProperties", {{"enum", json::array({"bool", "int", "float", "trigger"})}}}};
    }
    static void remap(Parameters&, const Remap&) {}
    static void label(Parameters&, const char*) {}
};

struct LayerTraits {
    static std::string typeName() { return "layers"; }
    // Layers are appended in file order. One whose states cannot be read is left out, while an
    // empty one is reported and still added; both make the result false.
    static bool read(JsonValue j, Layers& out, ReadContext& ctx) {
        if (!j.isArray()) {
            ctx.error(j, "expected an array of layers (arrays of state names), found " + j.typeName());
            return false;
        }
        bool ok = true;
        for (JsonValue layer : j) {
            std::vector<std::string> states;
            if (!FieldTraits<std::vector<std::string>>::read(layer, states, ctx)) {
                ok = false;
                continue;
            }
            if (states.empty()) {
                ctx.error(layer, "a layer needs at least one state");
                ok = false;
            }
            out.push_back(std::move(states));
        }
        return ok;
    }
    // The nested vectors turn into nested arrays by themselves, such as [["idle", "run"],
    // ["wave"]].
    static void write(const Layers& v, json& out) { out = v; }
    static void schema(json& out) {
        // minItems states in the schema the rule read enforces: a layer has at least one state.
        out = {{"type", "array"}, {"items", {{"type", "array"}, {"items", {{"type", "string"}}}, {"minItems", 1}}}};
    }
    static void remap(Layers&, const Remap&) {}
    static void label(Layers&, const char*) {}
};

}  // namespace

REGISTER_ASSET(AnimationControllerAsset) {
    fieldWith<ParameterTraits>("parameters", &AnimationControllerAsset::parameters);
    fieldWith<LayerTraits>("layers", &AnimationControllerAsset::layers);
}

}  // namespace truant
