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
    // Starts loading the value's nodes (up to `bytes` of them: its members' keys and short
    // values) into the cache, for a value that will be read soon: building walks a large
    // document in an order the processor cannot guess.
    void prefetch(size_t bytes) const;
    // Document order: a value that starts earlier in the file comes first.
    bool before(const JsonValue& other) const { return index_ < other.index_; }

private:
    friend class JsonDocWriter;
    const auto* node() const;  // null for an empty value

    const JsonDoc* doc_ = nullptr;
    uint32_t index_ = 0;
};

// Whether two keys are the same. Most keys differ in length or in their first letter:
// those are told apart without comparing the rest.
// Keys are short: compared in place rather than by a call to memcmp.
inline bool sameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.data() == b.data()) return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A key's place among 64, from its length and three of its letters: cheap enough to work
// out for every key a file holds, and the names of one file's keys rarely share one.
inline size_t keySlot(std::string_view key) {
    if (key.empty()) return 0;
    auto at = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(key[i])); };
    return (key.size() + at(0) + at(key.size() - 1) + 3 * at(key.size() / 2)) & 63;
}

// A key as a JSON pointer token ("a/b" -> "a~1b").
std::string pointerToken(std::string_view key);

// Move-only: its values are views into its own text. A move keeps that text where it is,
// so values of the new owner read the same; values taken from the old one read as empty.
class JsonDoc {
public:
    // Parses `text` (kept by the document). On failure, `error` receives "line L, column C: reason".
    static std::unique_ptr<JsonDoc> parse(std::string text, int maxDepth, std::string& error);
    JsonValue root() const { return {this, 0}; }
    // About how much memory the document holds itself (not the documents it was written from).
    size_t memoryBytes() const;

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
    // 32 bytes: building a large scene walks these more than anything else, so the
    // fewer cache lines they take the better. A string's text shares room with a
    // number's value, its length with a container's count.
    struct Node {
        const char* keyData = nullptr;
        uint32_t keyLength = 0;
        uint32_t end = 0;  // one past the last node of this subtree
        union {
            const char* textData;
            int64_t i = 0;
            uint64_t u;
            double d;
            bool b;
        };
        uint32_t count = 0;  // an array's elements, an object's members, a string's length
        JsonValue::Kind kind = JsonValue::Kind::Null;

        std::string_view key() const { return {keyData, keyLength}; }
        void setKey(std::string_view k) {
            keyData = k.data();
            keyLength = static_cast<uint32_t>(k.size());
        }
        std::string_view text() const {
            return kind == JsonValue::Kind::String ? std::string_view(textData, count) : std::string_view();
        }
        void setText(std::string_view t) {
            textData = t.data();
            count = static_cast<uint32_t>(t.size());
        }
    };
    static_assert(sizeof(Node) <= 32);
    // On the heap, so that a move leaves it in place (a short text would move with the string).
    std::unique_ptr<const std::string> text_;
    std::deque<std::string> decoded_;  // strings that had escapes; a deque's move keeps them in place
    std::vector<Node> nodes_;
    // A bit for each key the document holds, as keyMark sets it, so that looking for a key
    // it lacks can stop at once. A written document may hold any.
    static uint64_t keyMark(std::string_view key) { return uint64_t{1} << keySlot(key); }
    uint64_t keyMarks_ = ~uint64_t{0};
    // A document written from others (json_doc_writer.h) keeps them, and where each node came from.
    std::vector<std::shared_ptr<const JsonDoc>> sources_;
    std::vector<std::string> sourceFiles_;
    std::vector<std::pair<uint32_t, uint32_t>> origins_;  // per node: source, node in it
};

// ---------------------------------------------------------------- values, read inline:
// building a scene asks for kinds, keys and members hundreds of thousands of times.

inline const auto* JsonValue::node() const {
    return doc_ && index_ < doc_->nodes_.size() ? &doc_->nodes_[index_] : nullptr;
}

inline JsonValue::operator bool() const { return node() != nullptr; }

inline JsonValue::Kind JsonValue::kind() const {
    auto* n = node();
    return n ? n->kind : Kind::Null;
}
inline bool JsonValue::asBool() const {
    auto* n = node();
    return n && n->kind == Kind::Bool && n->b;
}
inline std::string_view JsonValue::str() const {
    auto* n = node();
    return n ? n->text() : std::string_view();
}
inline std::string_view JsonValue::key() const {
    auto* n = node();
    return n ? n->key() : std::string_view();
}
inline int64_t JsonValue::asInt() const {
    auto* n = node();
    return n && n->kind == Kind::Int ? n->i : 0;
}
inline uint64_t JsonValue::asUnsigned() const {
    auto* n = node();
    return n && n->kind == Kind::Unsigned ? n->u : 0;
}
inline double JsonValue::asDouble() const {
    auto* n = node();
    switch (n ? n->kind : Kind::Null) {
        case Kind::Int:
            return static_cast<double>(n->i);
        case Kind::Unsigned:
            return static_cast<double>(n->u);
        case Kind::Float:
            return n->d;
        default:
            return 0.0;
    }
}
inline size_t JsonValue::size() const {
    auto* n = node();
    return n && (n->kind == Kind::Array || n->kind == Kind::Object) ? n->count : 0;
}

inline void JsonValue::prefetch(size_t bytes) const {
    auto* n = node();
    if (!n) return;
    constexpr size_t kLine = 64;
    size_t subtree = (n->end - index_) * sizeof(*n);
    const char* from = reinterpret_cast<const char*>(n);
    for (size_t at = 0; at < subtree && at < bytes; at += kLine) __builtin_prefetch(from + at);
}

inline JsonValue::Iterator& JsonValue::Iterator::operator++() {
    if (doc_) index_ = doc_->nodes_[index_].end;  // an empty range's end never moves
    return *this;
}

// An empty value's range is empty: both ends are {null, 0}.
inline JsonValue::Iterator JsonValue::begin() const {
    auto* n = node();
    if (!n) return {nullptr, 0};
    return {doc_, n->kind == Kind::Array || n->kind == Kind::Object ? index_ + 1 : n->end};
}

inline JsonValue::Iterator JsonValue::end() const {
    auto* n = node();
    return n ? Iterator{doc_, n->end} : Iterator{nullptr, 0};
}

inline JsonValue JsonValue::find(std::string_view key) const {
    auto* n = node();
    if (!n || n->kind != Kind::Object) return {};
    const auto* nodes = doc_->nodes_.data();
    for (uint32_t i = index_ + 1; i < n->end; i = nodes[i].end)
        if (sameKey(nodes[i].key(), key)) return {doc_, i};
    return {};
}

}  // namespace truant::scenefiles
