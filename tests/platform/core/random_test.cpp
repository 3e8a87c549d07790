// The engine's random numbers: the same seed gives the same numbers, ranges keep to their
// bounds, and every whole number of a range comes up.
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <map>

namespace truant {
namespace {

TEST(RandomTest, ASeedReplays) {
    Random a(7), b(7), c(8);
    std::vector<uint32_t> first, again, other;
    for (int i = 0; i < 20; ++i) {
        first.push_back(a.next());
        again.push_back(b.next());
        other.push_back(c.next());
    }
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    a.setSeed(7);
    EXPECT_EQ(a.next(), first[0]);
    EXPECT_EQ(a.seed(), 7u);
}

TEST(RandomTest, Ranges) {
    Random r(1);
    EXPECT_EQ(r.range(0, 0), 0);  // an empty range gives its start
    EXPECT_EQ(r.range(5, 2), 5);
    std::map<int, int> seen;
    for (int i = 0; i < 3000; ++i) {
        int v = r.range(-1, 2);
        ASSERT_GE(v, -1);
        ASSERT_LT(v, 2);
        seen[v] += 1;
    }
    ASSERT_EQ(seen.size(), 3u);
    for (auto& [v, n] : seen) EXPECT_NEAR(n, 1000, 150) << v;
    EXPECT_EQ(r.range(INT32_MIN, INT32_MIN + 1), INT32_MIN);
    for (int i = 0; i < 1000; ++i) {
        float f = r.range(2.0f, 3.0f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 3.0f);
    }
}

}  // namespace
}  // namespace truant
