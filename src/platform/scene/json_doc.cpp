/*
 * Reads JSON text into a flat array of nodes and turns values back into JSON, type names and
 * pointers. JsonDoc::parse stores the text, then JsonParser walks it once by recursive descent,
 * appending each value before its children. A node's `end` is the index just past its subtree,
 * which lets a reader skip a value without visiting its insides. Keys and strings are views into
 * the stored text, or into decoded_ when they held escapes, so they are good only as long as the
 * document. The first error ends the parse and is reported by line and column.
 */
#include "platform/scene/json_doc.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/core/printable.h"

namespace truant::scenefiles {

using Kind = JsonValue::Kind;

// Serves one document and one run. Each reader starts at pos_, returns true with pos_ just past
// what it read, or returns the false of fail, which the callers hand straight up.
class JsonParser {
public:
    JsonParser(JsonDoc& doc, int maxDepth) : doc_(doc), s_(*doc.text_), maxDepth_(maxDepth) {}

    bool run(std::string& error) {
        // A guess of one node for 16 bytes of text, to save regrowing; a denser file still grows
        // the array.
        doc_.nodes_.reserve(s_.size() / 16 + 16);
        doc_.keyMarks_ = 0;
        skipSpace();
        // The root has depth 0 and no key, and becomes node 0, where JsonValue::pointer starts its
        // walk.
        if (!value(0, {})) {
            error = where(errorAt_) + ": " + error_;
            return false;
        }
        skipSpace();
        if (pos_ != s_.size()) {
            error = where(pos_) + ": unexpected text after the end of the document";
            return false;
        }
        return true;
    }

private:
    bool fail(size_t at, std::string message) {
        errorAt_ = at;
        error_ = std::move(message);
        return false;
    }

    // Counts from 1, and columns in bytes, so a two-byte character moves the column by two. It
    // rescans the text from the start, which is fine because it runs only once a parse has failed.
    std::string where(size_t offset) const {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < offset && i < s_.size(); ++i) {
            if (s_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }

    static bool isSpace(char ch) {
        // One bit for each whitespace character, at the position of its code. The test against ' '
        // (32) comes first because shifting a 64-bit value by 64 or more is undefined.
        constexpr uint64_t kSpaces =
            (uint64_t{1} << ' ') | (uint64_t{1} << '\n') | (uint64_t{1} << '\t') | (uint64_t{1} << '\r');
        auto c = static_cast<unsigned char>(ch);
        return c <= ' ' && ((kSpaces >> c) & 1) != 0;
    }

    void skipSpace() {
        // Indented files are a third spaces: counted in a local, stored once, and the runs
        // of an indentation passed over eight at a time.
        size_t at = pos_;
        const size_t size = s_.size();
        const char* text = s_.data();
        for (;;) {
            while (at + 8 <= size && std::memcmp(text + at, "        ", 8) == 0) at += 8;
            if (at >= size || !isSpace(text[at])) break;
            ++at;
        }
        pos_ = at;
    }

    // Returns an index, not a reference: adding further nodes may move the array. The caller still
    // has to set `end`, and the value where the kind has one.
    uint32_t newNode(Kind kind, std::string_view key) {
        auto& nodes = doc_.nodes_;
        nodes.emplace_back();
        nodes.back().kind = kind;
        nodes.back().setKey(key);
        nodes.back().i = 0;
        return static_cast<uint32_t>(nodes.size() - 1);
    }

    // Keeps error messages printable: a byte outside 0x20 to 0x7e is named, not quoted.
    static std::string describe(char ch) {
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7f)
            return "a control or non-ASCII byte";
        return std::string("'") + ch + "'";
    }

    // Expects whitespace to be skipped already. `depth` is the number of arrays and objects around
    // the value, and the first character alone decides which reader takes it.
    bool value(int depth, std::string_view key) {
        if (pos_ >= s_.size()) return fail(pos_, "unexpected end of the document; expected a value");
        char ch = s_[pos_];
        switch (ch) {
            case '{':
                return object(depth, key);
            case '[':
                return array(depth, key);
            case '"': {
                std::string_view text;
                if (!string(text)) return false;
                uint32_t n = newNode(Kind::String, key);
                doc_.nodes_[n].setText(text);
                doc_.nodes_[n].end = n + 1;
                return true;
            }
            case 't':
                return literal("true", Kind::Bool, true, key);
            case 'f':
                return literal("false", Kind::Bool, false, key);
            case 'n':
                return literal("null", Kind::Null, false, key);
            default:
                if (ch == '-' || (ch >= '0' && ch <= '9')) return number(key);
                return fail(pos_, "expected a value, found " + describe(ch));
        }
    }

    bool literal(std::string_view word, Kind kind, bool b, std::string_view key) {
        // A word cut off by the end of the text compares unequal too. What follows the word is
        // left to the caller, so "truex" fails at the x.
        if (s_.compare(pos_, word.size(), word) != 0)
            return fail(pos_, "invalid literal; expected " + std::string(word));
        pos_ += word.size();
        uint32_t n = newNode(kind, key);
        doc_.nodes_[n].b = b;
        doc_.nodes_[n].end = n + 1;
        return true;
    }

    // Checks the JSON grammar first and converts afterwards, since the conversion functions alone
    // would accept forms that JSON does not, such as "01" or "1.".
    bool number(std::string_view key) {
        size_t start = pos_;
        bool isFloat = false;
        if (s_[pos_] == '-') ++pos_;
        auto digits = [&] {
            size_t from = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
            return pos_ - from;
        };
        if (pos_ < s_.size() && s_[pos_] == '0') {
            // A leading zero stands alone: "012" ends after the 0, and the caller then refuses the
            // 1.
            ++pos_;
        } else if (digits() == 0) {
            return fail(pos_, "invalid number; expected a digit");
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            isFloat = true;
            if (digits() == 0) return fail(pos_, "invalid number; expected a digit after '.'");
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            isFloat = true;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (digits() == 0) return fail(pos_, "invalid number; expected a digit in the exponent");
        }
        const char* first = s_.data() + start;
        const char* last = s_.data() + pos_;
        // Made as Float and narrowed below when an integer type holds the text.
        uint32_t n = newNode(Kind::Float, key);
        auto& node = doc_.nodes_[n];
        node.end = n + 1;
        if (!isFloat) {
            // Whole numbers try the signed type first, then the unsigned one if there is no minus.
            // One too large for both falls through and becomes a double, so its last digits may be
            // rounded.
            if (auto [p, ec] = std::from_chars(first, last, node.i); ec == std::errc() && p == last) {
                node.kind = Kind::Int;
                return true;
            }
            if (*first != '-')
                if (auto [p, ec] = std::from_chars(first, last, node.u); ec == std::errc() && p == last) {
                    node.kind = Kind::Unsigned;
                    return true;
                }
        }
        // The quick way for short decimals; on false the general conversion below takes over.
        if (isFloat && exactDecimal(first, last, node.d)) {
            node.kind = Kind::Float;
            return true;
        }
        if (auto [p, ec] = std::from_chars(first, last, node.d); ec == std::errc() && p == last) {
            node.kind = Kind::Float;
            return true;
        }
        // Out of range: strtod rounds huge integers and underflows to zero; only overflow is refused.
        std::string copy(first, last);
        double d = std::strtod(copy.c_str(), nullptr);
        if (std::isinf(d)) return fail(start, "number overflow: " + copy + " is too large");
        node.kind = Kind::Float;
        node.d = d;
        return true;
    }

    // A plain decimal ("-12.75") whose digits fit a double exactly, divided by a power of ten
    // that a double also holds exactly: the one division rounds as reading the text would.
    // Most numbers of a scene file are such; the rest go to from_chars.
    static bool exactDecimal(const char* first, const char* last, double& out) {
        // 1e22 is the last power of ten a double holds exactly. The 15-digit limit below keeps the
        // index at 15 or less.
        static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        bool negative = *first == '-';
        uint64_t digits = 0;
        int count = 0, decimals = -1;
        for (const char* p = first + (negative ? 1 : 0); p != last; ++p) {
            if (*p == '.') {
                decimals = 0;
                continue;
            }
            // Fifteen digits stay below 2^53, so the cast to double is exact. Leading zeros count
            // as well: "0.001" uses four.
            if (*p < '0' || *p > '9' || ++count > 15) return false;  // an exponent, or too many digits
            digits = digits * 10 + static_cast<uint64_t>(*p - '0');
            if (decimals >= 0) ++decimals;
        }
        if (decimals < 0) return false;
        // For "-12.75", digits is 1275 and decimals is 2: 1275 / 100 gives 12.75, and the sign
        // goes on last, so "-0.0" keeps its minus.
        double value = static_cast<double>(digits) / kPowersOfTen[decimals];
        out = negative ? -value : value;
        return true;
    }

    // Writes a code point as one to four bytes: the first byte's high bits give the length and
    // each later byte carries six bits. U+20AC takes the three-byte branch and becomes E2 82 AC.
    // Surrogates must be refused or joined before the call.
    static void appendUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Reads four hex digits at `at`, either case, most significant first: "00e9" gives 0xE9. It
    // leaves pos_ alone, so the caller steps over them.
    bool hex4(size_t at, uint32_t& out) {
        if (at + 4 > s_.size()) return fail(at, "invalid \\u escape; expected four hex digits");
        out = 0;
        for (size_t k = at; k < at + 4; ++k) {
            char h = s_[k];
            out <<= 4;
            if (h >= '0' && h <= '9')
                out |= static_cast<uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                out |= static_cast<uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                out |= static_cast<uint32_t>(h - 'A' + 10);
            else
                return fail(k, "invalid \\u escape; expected four hex digits");
        }
        return true;
    }

    // Printable ASCII other than the quote and the backslash: what a string may hold as it is.
    static constexpr auto kPlain = [] {
        // Has an entry for each value of a byte, so the scan can index it without a range check.
        // Bytes from 0x80 up stay false and go through the UTF-8 check.
        std::array<bool, 256> plain{};
        for (int ch = 0x20; ch < 0x80; ++ch) plain[ch] = ch != '"' && ch != '\\';
        return plain;
    }();

    // A string at pos_ (on its opening quote); escapes are decoded into the document's store.
    bool string(std::string_view& out) {
        // The opening quote is remembered because an unterminated string is reported there, not at
        // the end of the text.
        size_t open = pos_++;
        size_t start = pos_;
        // Stays null until the first escape; a string without one costs no copy.
        std::string* decoded = nullptr;
        for (;;) {
            // Runs of plain characters, the most of every string, are passed over at once.
            const size_t run = pos_;
            size_t at = pos_;
            while (at < s_.size() && kPlain[static_cast<unsigned char>(s_[at])]) ++at;
            pos_ = at;
            if (decoded) decoded->append(s_.data() + run, pos_ - run);
            if (pos_ >= s_.size()) return fail(open, "unterminated string");
            unsigned char ch = static_cast<unsigned char>(s_[pos_]);
            if (ch == '"') break;
            if (ch < 0x20) return fail(pos_, "control character in a string; write it as an escape");
            if (ch == '\\') {
                if (!decoded) {
                    // Starts with the text read so far, and from here on each piece must be
                    // appended. The views handed out point into these strings, so decoded_ has to
                    // keep them in place as it grows.
                    decoded = &doc_.decoded_.emplace_back(s_.substr(start, pos_ - start));
                }
                if (pos_ + 1 >= s_.size()) return fail(open, "unterminated string");
                char e = s_[pos_ + 1];
                pos_ += 2;
                switch (e) {
                    case '"':
                        *decoded += '"';
                        break;
                    case '\\':
                        *decoded += '\\';
                        break;
                    case '/':
                        *decoded += '/';
                        break;
                    case 'b':
                        *decoded += '\b';
                        break;
                    case 'f':
                        *decoded += '\f';
                        break;
                    case 'n':
                        *decoded += '\n';
                        break;
                    case 'r':
                        *decoded += '\r';
                        break;
                    case 't':
                        *decoded += '\t';
                        break;
                    case 'u': {
                        uint32_t cp;
                        if (!hex4(pos_, cp)) return false;
                        pos_ += 4;
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            uint32_t low;
                            if (pos_ + 1 >= s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u')
                                return fail(pos_, "invalid \\u escape; a high surrogate needs a low one");
                            if (!hex4(pos_ + 2, low)) return false;
                            if (low < 0xDC00 || low > 0xDFFF)
                                return fail(pos_, "invalid \\u escape; a high surrogate needs a low one");
                            pos_ += 6;
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                            // pos_ is already past the six characters of the escape, so this
                            // points back at its backslash.
                            return fail(pos_ - 6, "invalid \\u escape; a low surrogate without a high one");
                        }
                        appendUtf8(*decoded, cp);
                        break;
                    }
                    default:
                        return fail(pos_ - 2, "invalid escape in a string");
                }
                continue;
            }
            // Only bytes from 0x80 up get this far. The whole sequence is checked and taken at
            // once, so that its later bytes are not read as starts of characters.
            size_t len = 1;
            uint32_t codePoint = 0;
            if (ch >= 0x80 && (len = utf8Sequence(s_.substr(pos_), codePoint)) == 0)
                return fail(pos_, "invalid UTF-8 in a string");
            if (decoded) decoded->append(s_.data() + pos_, len);
            pos_ += len;
        }
        out = decoded ? std::string_view(*decoded) : s_.substr(start, pos_ - start);
        ++pos_;
        return true;
    }

    bool array(int depth, std::string_view key) {
        // Tested before the recursion, which bounds the stack used by nested input. With maxDepth
        // 1, [1] passes and [[1]] fails at the inner bracket.
        if (depth + 1 > maxDepth_) return fail(pos_, "nested deeper than " + std::to_string(maxDepth_) + " levels");
        uint32_t n = newNode(Kind::Array, key);
        ++pos_;
        skipSpace();
        uint32_t count = 0;
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
        } else {
            for (;;) {
                // After a comma a value must follow, so "[1,]" is refused here, at the bracket.
                if (!value(depth + 1, {})) return false;
                ++count;
                skipSpace();
                if (pos_ >= s_.size()) return fail(pos_, "unexpected end of the document; expected ',' or ']'");
                if (s_[pos_] == ',') {
                    ++pos_;
                    skipSpace();
                    continue;
                }
                if (s_[pos_] == ']') {
                    ++pos_;
                    break;
                }
                return fail(pos_, "expected ',' or ']', found " + describe(s_[pos_]));
            }
        }
        // Looked up again by index, as the elements may have moved the array. In [1,[2]] the outer
        // node is 0 with count 2 and end 4: count covers direct elements, end the whole subtree.
        doc_.nodes_[n].count = count;
        doc_.nodes_[n].end = static_cast<uint32_t>(doc_.nodes_.size());
        return true;
    }

    bool object(int depth, std::string_view key) {
        if (depth + 1 > maxDepth_) return fail(pos_, "nested deeper than " + std::to_string(maxDepth_) + " levels");
        uint32_t n = newNode(Kind::Object, key);
        ++pos_;
        skipSpace();
        uint32_t count = 0;
        // keys_ is a stack shared by the nested objects: this object's keys start here, and an
        // inner object removes its own before control returns.
        size_t firstKey = keys_.size();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
        } else {
            for (;;) {
                if (pos_ >= s_.size() || s_[pos_] != '"')
                    return fail(pos_, pos_ >= s_.size()
                                          ? "unexpected end of the document; expected a key"
                                          : "expected a key in double quotes, found " + describe(s_[pos_]));
                size_t keyAt = pos_;
                std::string_view name;
                if (!string(name)) return false;
                // Must come before the key is added below, or the key would be found equal to
                // itself.
                if (!firstOfItsName(firstKey, name, keyAt)) return false;
                keys_.emplace_back(name, keyAt);
                // Same characters, perhaps at another address; the position for errors was kept in
                // keyAt.
                name = shared(name);
                skipSpace();
                if (pos_ >= s_.size() || s_[pos_] != ':')
                    return fail(pos_, "expected ':' after the key \"" + std::string(name) + "\"");
                ++pos_;
                skipSpace();
                if (!value(depth + 1, name)) return false;
                ++count;
                skipSpace();
                if (pos_ >= s_.size()) return fail(pos_, "unexpected end of the document; expected ',' or '}'");
                if (s_[pos_] == ',') {
                    ++pos_;
                    skipSpace();
                    continue;
                }
                if (s_[pos_] == '}') {
                    ++pos_;
                    break;
                }
                return fail(pos_, "expected ',' or '}', found " + describe(s_[pos_]));
            }
        }
        // Objects with many keys are checked once, sorted.
        auto first = keys_.begin() + static_cast<std::ptrdiff_t>(firstKey);
        if (keys_.end() - first > kKeysComparedInTurn) {
            // A stable sort keeps equal names in text order, so the one reported is a later copy,
            // not the first.
            std::stable_sort(first, keys_.end(), [](auto& a, auto& b) { return a.first < b.first; });
            for (auto k = first + 1; k != keys_.end(); ++k)
                if (k->first == (k - 1)->first) return repeated(*k);
        }
        // Gives the stack back to the enclosing object, whose own key checks count from its
        // firstKey to the end.
        keys_.resize(firstKey);
        doc_.nodes_[n].count = count;
        doc_.nodes_[n].end = static_cast<uint32_t>(doc_.nodes_.size());
        return true;
    }

    // A file repeats a few key names thousands of times. Each key is viewed at the first
    // copy of its name that took its slot here, so that building a scene compares keys
    // against a few cache lines rather than reaching into the whole text.
    std::string_view shared(std::string_view name) {
        // Done before the slots are tried, so a key that finds none is marked too.
        doc_.keyMarks_ |= JsonDoc::keyMark(name);
        const size_t at = keySlot(name);
        // Looks at four neighbouring slots at most, wrapping at the end of the table. If other
        // names hold all four, the key keeps its own view: still correct, just not shared.
        for (size_t probe = 0; probe < 4; ++probe) {
            std::string_view& slot = sharedKeys_[(at + probe) % sharedKeys_.size()];
            if (slot.data() == nullptr) slot = name;
            if (sameKey(slot, name)) return slot;
        }
        return name;
    }

    // A repeated key would silently lose a value: refuse it. A new key of an object with
    // few keys so far is compared with each of them, the common case; `keys_` holds the
    // keys of the objects being read from `firstKey` on.
    static constexpr std::ptrdiff_t kKeysComparedInTurn = 16;
    bool firstOfItsName(size_t firstKey, std::string_view name, size_t keyAt) {
        // Meets the check in object(): 16 keys are all compared in turn, while the 17th skips this
        // loop and makes the count exceed 16, which sets off the sort.
        if (static_cast<std::ptrdiff_t>(keys_.size() - firstKey) >= kKeysComparedInTurn) return true;
        for (size_t k = firstKey; k < keys_.size(); ++k)
            if (sameKey(keys_[k].first, name)) return repeated({name, keyAt});
        return true;
    }
    bool repeated(const std::pair<std::string_view, size_t>& key) {
        return fail(key.second, "the key \"" + std::string(key.first) + "\" appears twice");
    }

    JsonDoc& doc_;
    std::string_view s_;
    int maxDepth_;
    // Byte offset of the next unread character.
    size_t pos_ = 0;
    // Set by fail together with error_; run turns it into a line and column.
    size_t errorAt_ = 0;
    std::string error_;
    std::vector<std::pair<std::string_view, size_t>> keys_;  // of the objects being read, innermost last
    std::array<std::string_view, 64> sharedKeys_{};          // by keySlot
};

std::unique_ptr<JsonDoc> JsonDoc::parse(std::string text, int maxDepth, std::string& error) {
    auto doc = std::unique_ptr<JsonDoc>(new JsonDoc());
    // The text gets its final place before the parser is made, because the parser and the nodes
    // hold views into it.
    doc->text_ = std::make_unique<const std::string>(std::move(text));
    JsonParser parser(*doc, maxDepth);
    // On failure the half-built document is dropped and `error` says why; on success `error` is
    // not touched.
    if (!parser.run(error)) return nullptr;
    return doc;
}

// ---------------------------------------------------------------- values

nlohmann::json JsonValue::toJson() const {
    switch (kind()) {
        case Kind::Null:
            return nullptr;
        case Kind::Bool:
            return asBool();
        case Kind::Int:
            return asInt();
        case Kind::Unsigned:
            return asUnsigned();
        case Kind::Float:
            return asDouble();
        case Kind::String:
            return std::string(str());
        case Kind::Array: {
            nlohmann::json a = nlohmann::json::array();
            a.get_ref<nlohmann::json::array_t&>().reserve(size());
            for (JsonValue v : *this) a.push_back(v.toJson());
            return a;
        }
        case Kind::Object: {
            nlohmann::json o = nlohmann::json::object();
            auto& map = o.get_ref<nlohmann::json::object_t&>();
            // nlohmann's default object is a sorted map, so the keys come out by name rather than
            // in file order. emplace would keep the first of two equal keys, but the parser lets
            // none through.
            for (JsonValue v : *this) map.emplace(std::string(v.key()), v.toJson());
            return o;
        }
    }
    return nullptr;
}

// Worded to fit into an error message. Both integer kinds read the same; 1.0, or a whole number
// too large for either, is "a number".
std::string JsonValue::typeName() const {
    switch (kind()) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return "a boolean";
        case Kind::Int:
        case Kind::Unsigned:
            return "an integer";
        case Kind::Float:
            return "a number";
        case Kind::String:
            return "a string";
        case Kind::Array:
            return "an array";
        case Kind::Object:
            return "an object";
    }
    return "something else";
}

std::string JsonValue::dump() const { return toJson().dump(); }

// Finds the path from the root down, since the walk needs only the subtree ends. In {"a":[5,7]}
// the 7 is node 3: node 1 ends at 4 and gives "/a", then node 2 ends at 3 and is skipped, giving
// "/1". The root, like a value without a node, gives an empty string.
std::string JsonValue::pointer() const {
    std::string out;
    if (!node()) return out;
    const auto& nodes = doc_->nodes_;
    uint32_t at = 0;
    while (at != index_) {
        // The children of `at` are consecutive subtrees: skip those that end before the value.
        uint32_t child = at + 1;
        size_t position = 0;
        // Stops at the child whose subtree holds the value; there is one, because `at` is an
        // ancestor of it.
        while (nodes[child].end <= index_) {
            child = nodes[child].end;
            ++position;
        }
        out += '/';
        out += nodes[at].kind == Kind::Object ? pointerToken(nodes[child].key()) : std::to_string(position);
        at = child;
    }
    return out;
}

// Escapes the two characters that have a meaning in a JSON pointer: "a/b~c" becomes "a~1b~0c".
// Working one character at a time keeps a new '~' from being escaped again.
std::string pointerToken(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (char ch : key) {
        if (ch == '~')
            out += "~0";
        else if (ch == '/')
            out += "~1";
        else
            out += ch;
    }
    return out;
}

// An estimate from capacities, so it counts memory reserved rather than used. Allocator overhead
// is left out, and a short string kept inside its std::string is counted twice.
size_t JsonDoc::memoryBytes() const {
    size_t bytes = sizeof(*this) + nodes_.capacity() * sizeof(Node) + origins_.capacity() * sizeof(origins_[0]);
    if (text_) bytes += text_->capacity();
    for (auto& s : decoded_) bytes += sizeof(std::string) + s.capacity();
    for (auto& f : sourceFiles_) bytes += sizeof(std::string) + f.capacity();
    return bytes + sources_.capacity() * sizeof(sources_[0]);
}

}  // namespace truant::scenefiles
