// The scene files' JSON reader: empty values and moved documents are safe to read; repeated
// keys are refused; numbers read as the nearest double; keys keep their own names.
#include "platform/scene/json_doc.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace truant::scenefiles {
namespace {

std::unique_ptr<JsonDoc> parsed(const std::string& text) {
    std::string error;
    auto doc = JsonDoc::parse(text, 16, error);
    EXPECT_TRUE(doc) << error;
    return doc;
}

void expectEmpty(const JsonValue& v) {
    EXPECT_FALSE(v);
    EXPECT_EQ(v.kind(), JsonValue::Kind::Null);
    EXPECT_TRUE(v.isNull());
    EXPECT_FALSE(v.isBool() || v.isString() || v.isArray() || v.isObject());
    EXPECT_FALSE(v.asBool());
    EXPECT_EQ(v.str(), "");
    EXPECT_EQ(v.key(), "");
    EXPECT_EQ(v.size(), 0u);
    EXPECT_FALSE(v.find("x"));
    EXPECT_TRUE(v.find("x").isNull());
    EXPECT_FALSE(v.contains("x"));
    int visited = 0;
    for (JsonValue member : v) {
        (void)member;
        ++visited;
    }
    EXPECT_EQ(visited, 0);
    EXPECT_TRUE(v.toJson().is_null());
    EXPECT_EQ(v.typeName(), "null");
}

TEST(JsonDoc, EveryCallOnAnEmptyValueIsSafe) {
    expectEmpty(JsonValue());
    auto doc = parsed(R"({"a": {"b": [1, "two"]}, "s": "text"})");
    expectEmpty(doc->root().find("missing"));
    expectEmpty(doc->root().find("missing").find("deeper"));
    expectEmpty(doc->root().find("s").find("x"));  // a string has no members
    EXPECT_EQ(doc->root().find("a").find("b").size(), 2u);
}

// Where a general JSON library reads on: a NUL byte ends nothing.
TEST(JsonDoc, ANulByteAfterTheDocumentIsRefused) {
    std::string error;
    EXPECT_FALSE(JsonDoc::parse(std::string("2\0anchor{", 9), 16, error));
    EXPECT_EQ(error, "line 1, column 2: unexpected text after the end of the document");
    EXPECT_FALSE(JsonDoc::parse(std::string("{\"a\": 1}\0", 9), 16, error));
}

TEST(JsonDoc, IsMoveOnlyAndAMoveKeepsItsValues) {
    static_assert(!std::is_copy_constructible_v<JsonDoc> && !std::is_copy_assignable_v<JsonDoc>);
    static_assert(std::is_move_constructible_v<JsonDoc> && std::is_move_assignable_v<JsonDoc>);
    // A short text, a key and a string read in place, and one with an escape.
    auto doc = parsed(R"({"k": "v", "e": "a\n"})");
    JsonValue before = doc->root().find("k");
    JsonDoc moved = std::move(*doc);
    expectEmpty(doc->root());  // the moved-from document holds nothing
    expectEmpty(before);       // nor do values taken from it
    doc.reset();
    EXPECT_EQ(moved.root().find("k").str(), "v");
    EXPECT_EQ(moved.root().find("k").key(), "k");
    EXPECT_EQ(moved.root().find("e").str(), "a\n");

    auto other = parsed(R"(["x"])");
    *other = std::move(moved);
    EXPECT_EQ(other->root().find("k").str(), "v");
    EXPECT_EQ(other->root().toJson(), nlohmann::json::parse(R"({"k": "v", "e": "a\n"})"));
}

// Few keys are compared in turn, many are sorted; either way the repeat is refused where
// it is written, and an inner object's keys never clash with its outer object's.
TEST(JsonDoc, ARepeatedKeyIsRefusedInObjectsOfAnySize) {
    auto manyKeys = [](int count, const std::string& repeat) {
        std::string text = "{";
        for (int i = 0; i < count; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
        return text + repeat + "}";
    };
    struct Case {
        std::string text;
        std::string error;  // empty: the document is read
    };
    const std::vector<Case> cases = {
        {R"({"a": 1, "b": 2, "a": 3})", "line 1, column 18: the key \"a\" appears twice"},
        {R"({"a": {"a": 1, "b": {"a": 2}}, "b": 3})", ""},
        {R"({"a": {"b": 1, "b": 2}})", "line 1, column 16: the key \"b\" appears twice"},
        {manyKeys(15, R"("k3": 0)"), "line 1, column 147: the key \"k3\" appears twice"},
        {manyKeys(40, R"("k39": 0)"), "line 1, column 422: the key \"k39\" appears twice"},
        {manyKeys(40, R"("k0": 0)"), "line 1, column 422: the key \"k0\" appears twice"},
        {manyKeys(40, R"("k40": {"k0": 1})"), ""},
    };
    for (const Case& c : cases) {
        std::string error;
        auto doc = JsonDoc::parse(c.text, 16, error);
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(static_cast<bool>(doc), c.error.empty()) << c.text;
        if (doc) {
            EXPECT_EQ(doc->root().toJson(), nlohmann::json::parse(c.text));
        }
    }
}

// Short decimals are read without a general conversion, the rest with one: both must give
// the double nearest the text, the sign of a zero included.
TEST(JsonDoc, NumbersReadAsTheNearestDouble) {
    const std::vector<std::string> numbers = {
        "0.0",
        "-0.0",
        "0.1",
        "-2.5",
        "0.75",
        "123456789.125",
        "999999999999999.9",
        "0.000000000000001",
        "1.00000000000000011102230246251565",
        "9007199254740993.0",
        "1234567890123456.7",
        "0.1e1",
        "-1.5E-3",
        "4.9e-324",
        "1e22",
        "3.0000000000000004",
    };
    for (const std::string& number : numbers) {
        std::string error;
        auto doc = JsonDoc::parse("[" + number + "]", 16, error);
        ASSERT_TRUE(doc) << number << ": " << error;
        JsonValue v = *doc->root().begin();
        EXPECT_EQ(v.kind(), JsonValue::Kind::Float) << number;
        EXPECT_EQ(std::bit_cast<uint64_t>(v.asDouble()), std::bit_cast<uint64_t>(std::strtod(number.c_str(), nullptr)))
            << number;
    }
}

// Repeated key names are shared within the document; keys whose names differ, also those
// that would take the same place among the shared ones, and keys written with escapes read
// as written.
TEST(JsonDoc, KeysReadAsWrittenInObjectsThatRepeatThem) {
    std::string text = "[";
    for (int o = 0; o < 30; ++o) {
        text += o ? ", {" : "{";
        for (int k = 0; k < 90; ++k)
            text += "\"key" + std::to_string((k * 7 + o) % 90) + "\": " + std::to_string(k) + ", ";
        text += R"("\u006bey90": {"key90": 1, "": 2}})";
    }
    text += "]";
    std::string error;
    auto doc = JsonDoc::parse(text, 16, error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->root().toJson(), nlohmann::json::parse(text));
    EXPECT_EQ((*doc->root().begin()).find("key90").find("").asInt(), 2);
}

}  // namespace
}  // namespace truant::scenefiles
