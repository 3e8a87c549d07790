#pragma once
// A read-only JSON document for scene files: one flat array of nodes, keys and strings
// viewed in place. Large scenes parse several times faster than into a general JSON tree,
// and field readers read its values directly. A value knows its place in the document, so
// an error's JSON pointer is worked out only when there is an error.
#include <cstdint>
#include <deque>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace truant::scenefiles {

class JsonDoc;

class JsonValue {
public:
    enum class Kind : uint8_t { Null, Bool, Int, Unsigned, Float, String, Array, Object };

    // An empty value (a member that is absent) reads as null with no members, no text and
    // no key; every call on it is safe. So is every call on a value of a moved-from document.
    JsonValue() = default;
    JsonValue(const JsonDoc* doc, uint32_t index) : doc_(doc), index_(index) {}
    explicit operator bool() const;  // false for an empty value

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isInteger() const { return kind() == Kind::Int || kind() == Kind::Unsigned; }
    bool isNumber() const { return isInteger() || kind() == Kind::Float; }
    bool asBool() const;
    int64_t asInt() const;                       // an Int's value
    uint64_t asUnsigned() const;                 // an Unsigned's value (an integer above the signed 64-bit range)
    double asDouble() const;                     // any number's value, as the nearest double
    std::string_view str() const;                // a string's value
    std::string_view key() const;                // the member name, inside an object
    size_t size() const;                         // members or elements
    JsonValue find(std::string_view key) const;  // empty when absent or not an object
    bool contains(std::string_view key) const { return static_cast<bool>(find(key)); }

    class Iterator {
    public:
        Iterator(const JsonDoc* doc, uint32_t index) : doc_(doc), index_(index) {}
        JsonValue operator*() const { return {doc_, index_}; }
        Iterator& operator++();
        bool operator!=(const Iterator& o) const { return index_ != o.index_; }

    private:
        const JsonDoc* doc_;
        uint32_t index_;
    };
    Iterator begin() const;
    Iterator end() const;

    // As a general JSON value (tests compare the reader with nlohmann-json through it).
    nlohmann::json toJson() const;
    // "a string", "an array", "an integer", ...
    std::string typeName() const;
    // The value as compact JSON text ("1e+300", "[1,2]"), for error messages.
    std::string dump() const;
    // Where the value is: its JSON pointer in the document ("/objects/0/name"; "" for the
    // root). Worked out by walking down from the root, so only for errors.
    std::string pointer() const;
    // The document the value is in (null for an empty value).
    const JsonDoc* document() const { return doc_; }
    // Document order: a value that starts earlier in the file comes first.
    bool before(const JsonValue& other) const { return index_ < other.index_; }

private:
    friend class JsonDocWriter;
    const auto* node() const;  // null for an empty value

    const JsonDoc* doc_ = nullptr;
    uint32_t index_ = 0;
};

// A key as a JSON pointer token ("a/b" -> "a~1b").
std::string pointerToken(std::string_view key);

// Move-only: its values are views into its own text. A move keeps that text where it is,
// so values of the new owner read the same; values taken from the old one read as empty.
class JsonDoc {
public:
    // Parses `text` (kept by the document). On failure, `error` receives "line L, column C: reason".
    static std::unique_ptr<JsonDoc> parse(std::string text, int maxDepth, std::string& error);
    JsonValue root() const { return {this, 0}; }

    JsonDoc(const JsonDoc&) = delete;
    JsonDoc& operator=(const JsonDoc&) = delete;
    JsonDoc(JsonDoc&&) = default;
    JsonDoc& operator=(JsonDoc&&) = default;
    ~JsonDoc() = default;

private:
    friend class JsonValue;
    friend class JsonParser;
    friend class JsonDocWriter;
    JsonDoc() = default;
    struct Node {
        std::string_view key;
        std::string_view text;
        union {
            int64_t i;
            uint64_t u;
            double d;
            bool b;
        };
        uint32_t end = 0;  // one past the last node of this subtree
        uint32_t count = 0;
        JsonValue::Kind kind = JsonValue::Kind::Null;
    };
    // On the heap, so that a move leaves it in place (a short text would move with the string).
    std::unique_ptr<const std::string> text_;
    std::deque<std::string> decoded_;  // strings that had escapes; a deque's move keeps them in place
    std::vector<Node> nodes_;
    // A document written from others (json_doc_writer.h) keeps them, and where each node came from.
    std::vector<std::shared_ptr<const JsonDoc>> sources_;
    std::vector<std::string> sourceFiles_;
    std::vector<std::pair<uint32_t, uint32_t>> origins_;  // per node: source, node in it
};

}  // namespace truant::scenefiles
