#pragma once
// A read-only JSON document for scene files: one flat array of nodes, keys and strings
// viewed in place. Large scenes parse several times faster than into a general JSON tree;
// a field's value becomes a general JSON value only when it is read.
#include <cstdint>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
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
    bool asBool() const;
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

    // As a general JSON value, for the registry's field readers.
    nlohmann::json toJson() const;
    // "a string", "an array", ... as jsonTypeName says it.
    std::string typeName() const;

private:
    const auto* node() const;  // null for an empty value

    const JsonDoc* doc_ = nullptr;
    uint32_t index_ = 0;
};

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
};

}  // namespace truant::scenefiles
