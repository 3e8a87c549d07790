// libFuzzer target: the scene files' JSON reader against nlohmann-json on any bytes. Where
// both accept a document they must read the same values in the same structure, and ours
// must accept no document that nlohmann-json refuses.
//
// Where ours refuses on purpose what nlohmann-json accepts:
// - a key repeated in one object (nlohmann-json keeps the last value; a scene would silently
//   lose the others);
// - nesting deeper than the depth it is given (scene files stop at kMaxNesting levels);
// - a byte order mark before the document (nlohmann-json skips one);
// - a NUL byte after the document (nlohmann-json stops reading at the first one, so that it
//   reads "2\0}" as 2).
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/scene/json_doc.h"
#include "platform/scene/scene_file_builder.h"

namespace {

using truant::scenefiles::JsonDoc;
using truant::scenefiles::JsonValue;
using Kind = JsonValue::Kind;
using nlohmann::json;

[[noreturn]] void differ() { __builtin_trap(); }

void expectSame(const JsonValue& ours, const json& theirs);

bool isNegativeInteger(const json& j) {
    return j.is_number_integer() && !j.is_number_unsigned() && j.get<int64_t>() < 0;
}

void expectSameNumber(const JsonValue& ours, const json& theirs) {
    // Whole numbers are integers in both (signed or unsigned as each prefers), others doubles.
    json mine = ours.toJson();
    if (theirs.is_number_float() != mine.is_number_float()) differ();
    if (mine.is_number_float()) {
        if (std::bit_cast<uint64_t>(mine.get<double>()) != std::bit_cast<uint64_t>(theirs.get<double>())) differ();
        return;
    }
    if (isNegativeInteger(mine) != isNegativeInteger(theirs)) differ();
    if (isNegativeInteger(mine) ? mine.get<int64_t>() != theirs.get<int64_t>()
                                : mine.get<uint64_t>() != theirs.get<uint64_t>())
        differ();
}

void expectSame(const JsonValue& ours, const json& theirs) {
    switch (ours.kind()) {
        case Kind::Null:
            if (!theirs.is_null()) differ();
            return;
        case Kind::Bool:
            if (!theirs.is_boolean() || theirs.get<bool>() != ours.asBool()) differ();
            return;
        case Kind::Int:
        case Kind::Unsigned:
        case Kind::Float:
            if (!theirs.is_number()) differ();
            expectSameNumber(ours, theirs);
            return;
        case Kind::String:
            if (!theirs.is_string() || theirs.get_ref<const std::string&>() != ours.str()) differ();
            return;
        case Kind::Array: {
            if (!theirs.is_array() || theirs.size() != ours.size()) differ();
            size_t i = 0;
            for (JsonValue element : ours) expectSame(element, theirs[i++]);
            if (i != ours.size()) differ();
            return;
        }
        case Kind::Object: {
            if (!theirs.is_object() || theirs.size() != ours.size()) differ();
            size_t n = 0;
            for (JsonValue member : ours) {
                auto it = theirs.find(std::string(member.key()));
                if (it == theirs.end()) differ();
                // Found by name the same as walked in order.
                JsonValue byName = ours.find(member.key());
                if (!byName || byName.kind() != member.kind() || byName.size() != member.size()) differ();
                expectSame(member, *it);
                ++n;
            }
            if (n != ours.size()) differ();
            return;
        }
    }
    differ();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto doc = JsonDoc::parse(text, truant::scenefiles::kMaxNesting, error);
    json theirs = json::parse(text, nullptr, false);
    if (!doc) {
        if (error.empty()) differ();
        // Refused by ours alone: only for the reasons above.
        if (!theirs.is_discarded() && error.find("appears twice") == std::string::npos &&
            error.find("nested deeper than") == std::string::npos && text.rfind("\xEF\xBB\xBF", 0) != 0 &&
            text.find('\0') == std::string::npos)
            differ();
        return 0;
    }
    if (theirs.is_discarded()) differ();
    expectSame(doc->root(), theirs);
    if (doc->root().toJson() != theirs) differ();
    return 0;
}
