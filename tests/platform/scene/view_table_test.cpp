// The builder's table of ids: every key added is found with its value while the table
// grows, a repeated key keeps its first value, and absent keys are not found.
#include "platform/scene/view_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace truant::scenefiles {
namespace {

TEST(ViewTable, FindsEveryKeyWhileItGrowsAndKeepsTheFirstValueOfARepeat) {
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; ++i) keys.push_back("o" + std::to_string(i));
    ViewTable<int> table;
    EXPECT_EQ(table.find("o0"), nullptr);
    for (int i = 0; i < 3000; ++i) {
        auto [entry, added] = table.tryEmplace(keys[i], i);
        ASSERT_TRUE(added) << keys[i];
        EXPECT_EQ(entry->key, keys[i]);
    }
    auto [entry, added] = table.tryEmplace("o17", -1);
    EXPECT_FALSE(added);
    EXPECT_EQ(entry->value, 17);
    for (int i = 0; i < 3000; ++i) {
        const int* value = table.find(keys[i]);
        ASSERT_NE(value, nullptr) << keys[i];
        EXPECT_EQ(*value, i);
    }
    for (std::string absent : {"", "o", "o3000", "o17 ", "O17"}) EXPECT_EQ(table.find(absent), nullptr) << absent;
    table.clear();
    EXPECT_EQ(table.find("o17"), nullptr);
    table.reserve(10);
    EXPECT_TRUE(table.tryEmplace("o17", 3).second);
    EXPECT_EQ(*table.find("o17"), 3);
}

}  // namespace
}  // namespace truant::scenefiles
