/*
 * Builds a flat JsonDoc node by node: containers are opened, filled and ended in nested order, and
 * finish() hands the document over. Nodes lie in document order, each holding the index one past
 * its subtree, so a subtree can be copied by shifting those indexes. A second array, filled in
 * step with the nodes, records the source and node each came from, which origin() reads back.
 * Sources must be added before values from them are written.
 */
#include "platform/scene/json_doc_writer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace truant::scenefiles {

uint32_t JsonDocWriter::addSource(std::shared_ptr<const JsonDoc> doc, std::string file) {
    // A document added twice keeps its first number and file name.
    for (uint32_t i = 0; i < doc_->sources_.size(); ++i)
        if (doc_->sources_[i] == doc) return i;
    doc_->sources_.push_back(std::move(doc));
    doc_->sourceFiles_.push_back(std::move(file));
    return static_cast<uint32_t>(doc_->sources_.size() - 1);
}

uint32_t JsonDocWriter::sourceOf(const JsonDoc* doc) const {
    for (uint32_t i = 0; i < doc_->sources_.size(); ++i)
        if (doc_->sources_[i].get() == doc) return i;
    throw std::logic_error("a written value comes from a document that is not a source");
}

// Each node written this way raises the count of the innermost open container. Its end starts one
// past itself, which is final for a leaf; a container's is set again by end().
void JsonDocWriter::push(std::string_view key, JsonValue origin, JsonValue::Kind kind) {
    if (!open_.empty()) ++doc_->nodes_[open_.back()].count;
    JsonDoc::Node node{};
    node.setKey(key);
    node.kind = kind;
    node.end = static_cast<uint32_t>(doc_->nodes_.size() + 1);
    doc_->nodes_.push_back(node);
    doc_->origins_.emplace_back(origin.doc_ ? sourceOf(origin.doc_) : 0, origin.index_);
}

void JsonDocWriter::beginObject(std::string_view key, JsonValue origin) {
    push(key, origin, JsonValue::Kind::Object);
    open_.push_back(static_cast<uint32_t>(doc_->nodes_.size() - 1));
}

void JsonDocWriter::beginArray(std::string_view key, JsonValue origin) {
    push(key, origin, JsonValue::Kind::Array);
    open_.push_back(static_cast<uint32_t>(doc_->nodes_.size() - 1));
}

// Needs an open container. An object at node 3 with two plain members leaves 6 nodes, so its end
// becomes 6.
void JsonDocWriter::end() {
    doc_->nodes_[open_.back()].end = static_cast<uint32_t>(doc_->nodes_.size());
    open_.pop_back();
}

void JsonDocWriter::string(std::string_view key, std::string text, JsonValue origin) {
    push(key, origin, JsonValue::Kind::String);
    // The deque never moves its strings as it grows, so views of earlier ones stay valid.
    doc_->nodes_.back().setText(doc_->decoded_.emplace_back(std::move(text)));
}

void JsonDocWriter::stringView(std::string_view key, std::string_view text, JsonValue origin) {
    push(key, origin, JsonValue::Kind::String);
    doc_->nodes_.back().setText(text);
}

std::string_view JsonDocWriter::keep(std::string text) { return doc_->decoded_.emplace_back(std::move(text)); }

// An empty value writes nothing, not even a null member.
void JsonDocWriter::copy(std::string_view key, JsonValue value, const Rename* rename) {
    const JsonDoc* source = value.doc_;
    if (!value) return;
    if (!open_.empty()) ++doc_->nodes_[open_.back()].count;
    const uint32_t from = value.index_, to = source->nodes_[from].end;
    const uint32_t sourceIndex = sourceOf(source);
    // Signed, since the copy may land earlier than the original. A value at nodes 5 to 8 copied to
    // place 20 has a shift of 15, so its end goes from 9 to 24.
    const auto shift = static_cast<int64_t>(doc_->nodes_.size()) - static_cast<int64_t>(from);
    // Grown by doubling: many small copies must not reallocate each time.
    const size_t needed = doc_->nodes_.size() + (to - from);
    if (needed > doc_->nodes_.capacity()) {
        doc_->nodes_.reserve(std::max(needed, 2 * doc_->nodes_.capacity()));
        doc_->origins_.reserve(doc_->nodes_.capacity());
    }
    for (uint32_t i = from; i < to; ++i) {
        JsonDoc::Node node = source->nodes_[i];
        node.end = static_cast<uint32_t>(node.end + shift);
        if (i == from) node.setKey(key);
        // The copied value itself is not offered for renaming, only strings below it.
        if (rename && node.kind == JsonValue::Kind::String && i != from &&
            (node.key() == "ref" || node.key() == "target"))
            node.setText(rename->apply(rename->context, node.text()));
        doc_->nodes_.push_back(node);
        doc_->origins_.emplace_back(sourceIndex, i);
    }
}

std::unique_ptr<JsonDoc> JsonDocWriter::finish() {
    if (!open_.empty()) throw std::logic_error("a written document has a value that was not ended");
    // The writer is left with a new document that has no sources, so earlier source numbers no
    // longer apply.
    return std::exchange(doc_, std::unique_ptr<JsonDoc>(new JsonDoc()));
}

void JsonDocWriter::reserve(size_t nodes) {
    doc_->nodes_.reserve(doc_->nodes_.size() + nodes);
    doc_->origins_.reserve(doc_->nodes_.capacity());
}

size_t JsonDocWriter::nodeCount(JsonValue value) {
    return value ? value.doc_->nodes_[value.index_].end - value.index_ : 0;
}

bool JsonDocWriter::containsKey(JsonValue value, std::string_view key) {
    const JsonDoc* doc = value.doc_;
    // A clear mark proves the key absent; a set one may belong to another key with the same slot,
    // so the nodes are still searched.
    if (!value || !(doc->keyMarks_ & JsonDoc::keyMark(key))) return false;
    // Stepping by one node rather than by subtree reaches every depth. The value's own key is not
    // looked at.
    for (uint32_t i = value.index_ + 1, end = doc->nodes_[value.index_].end; i < end; ++i)
        if (sameKey(doc->nodes_[i].key(), key)) return true;
    return false;
}

JsonDocWriter::Place JsonDocWriter::origin(JsonValue value, const std::string& file) {
    const JsonDoc* doc = value.doc_;
    // A parsed document has no origins, so its values stand for themselves.
    if (!doc || value.index_ >= doc->origins_.size()) return {file, value};
    auto [source, node] = doc->origins_[value.index_];
    if (source >= doc->sources_.size()) return {file, value};
    return {doc->sourceFiles_[source], JsonValue(doc->sources_[source].get(), node)};
}

JsonValue JsonDocWriter::at(const JsonDoc& doc, const std::string& pointer, std::string& rest) {
    JsonValue here = doc.root();
    size_t pos = 0;
    while (pos < pointer.size() && pointer[pos] == '/') {
        size_t next = pointer.find('/', pos + 1);
        std::string token = pointer.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
        std::string key;
        for (size_t i = 0; i < token.size(); ++i) {
            // Decoded in one pass from the left, so "~01" gives "~1" and not "/".
            if (token[i] == '~' && i + 1 < token.size()) {
                key += token[i + 1] == '1' ? '/' : '~';
                ++i;
            } else {
                key += token[i];
            }
        }
        JsonValue child;
        if (here.isObject()) {
            child = here.find(key);
        } else if (here.isArray() && !key.empty() && key.find_first_not_of("0123456789") == std::string::npos &&
                   key.size() < 10) {
            // At most nine digits get here, so the number always fits. Elements differ in node
            // count, so the place is found by walking.
            size_t index = std::stoul(key), i = 0;
            for (JsonValue element : here)
                if (i++ == index) child = element;
        }
        // The position still points at the slash of the failed token: for "/objects/7/name" with
        // no element 7, the result is the array and the rest is "/7/name".
        if (!child) break;
        here = child;
        pos = next == std::string::npos ? pointer.size() : next;
    }
    rest = pointer.substr(pos);
    return here;
}

std::string JsonDocWriter::pointer(JsonValue value) { return value.pointer(); }

}  // namespace truant::scenefiles
