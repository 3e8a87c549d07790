#pragma once
// Writes a JsonDoc from parts of other documents, without turning them into text again:
// copied values keep viewing the text of the document they came from (the written one
// keeps those documents), and every written node remembers where it came from, so an
// error at a value of the written document names the file and place the value was written.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/json_doc.h"

namespace truant::scenefiles {

class JsonDocWriter {
public:
    // A document values are copied from; `file` names it in errors. Returns its number.
    uint32_t addSource(std::shared_ptr<const JsonDoc> doc, std::string file);

    // Members and elements. `key` is the member name inside an object ("" in an array);
    // it must outlive the written document (a literal, or a key of a source). `origin` is
    // the value of a source that the written value stands for.
    void beginObject(std::string_view key, JsonValue origin);
    void beginArray(std::string_view key, JsonValue origin);
    void end();
    // A string the writer keeps.
    void string(std::string_view key, std::string text, JsonValue origin);
    // A string viewing text that outlives the written document (a source's, or kept by keep()).
    void stringView(std::string_view key, std::string_view text, JsonValue origin);
    // Text the written document keeps; the view stays valid as long as the document.
    std::string_view keep(std::string text);
    // A whole value of a source as it is. `rename`, if given, is asked about every string
    // under a "ref" or "target" key and gives the text to write (the same view when it
    // stays); the text must outlive the written document.
    struct Rename {
        std::string_view (*apply)(const void* context, std::string_view text);
        const void* context;
    };
    void copy(std::string_view key, JsonValue value, const Rename* rename = nullptr);

    std::unique_ptr<JsonDoc> finish();
    // Room for this many more nodes, for a writer that knows about how much it will write.
    void reserve(size_t nodes);

    // Where a value of a written document came from: the source's file and the value in it
    // (for a value of a parsed document: `file` and the value itself).
    struct Place {
        std::string file;
        JsonValue value;
    };
    static Place origin(JsonValue value, const std::string& file);
    // The value at a JSON pointer, as deep as it exists; `rest` receives what is left of
    // the pointer below it ("" when it exists whole).
    static JsonValue at(const JsonDoc& doc, const std::string& pointer, std::string& rest);
    // The JSON pointer of a value in its document.
    static std::string pointer(JsonValue value);
    // Whether a member named `key` is anywhere inside `value` (the whole document: its root).
    static bool containsKey(JsonValue value, std::string_view key);
    // How many nodes a value is, with everything inside it.
    static size_t nodeCount(JsonValue value);

private:
    uint32_t sourceOf(const JsonDoc* doc) const;
    void push(std::string_view key, JsonValue origin, JsonValue::Kind kind);

    std::unique_ptr<JsonDoc> doc_{new JsonDoc()};
    std::vector<uint32_t> open_;  // containers being written
};

}  // namespace truant::scenefiles
