// The harness itself: each test's data folder is gone once the test is over, also when
// the engine's last save wrote into it.
#include "support/harness.h"

namespace truant {
namespace {

struct AnyTest : testing::EngineTest {
    void TestBody() override {}
    using EngineTest::dataDir;
    using EngineTest::engine;
};

TEST(HarnessTest, DataFolderIsRemovedAfterTheEngine) {
    std::filesystem::path folder;
    {
        AnyTest t;
        folder = t.dataDir;
        t.engine.settings().setInt("written when the engine stops", 1);
        ASSERT_TRUE(std::filesystem::is_directory(folder));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace truant
