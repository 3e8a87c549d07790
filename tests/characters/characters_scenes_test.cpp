// The characters' scenes under assets/ pass the checker without a warning: their agents
// stand on the mesh.
#include "platform/scene/scene_files.h"
#include "support/harness.h"

namespace truant::testing {
namespace {

const std::filesystem::path kAssets = std::filesystem::path(TRUANT_SOURCE_DIR) / "assets";

class CharactersScenesTest : public EngineTest {};

TEST_F(CharactersScenesTest, FilesPassTheCheck) {
    ASSERT_EQ(scenefiles::loadLibrary(engine, kAssets / "library.json"), std::vector<std::string>{});
    for (const char* f : {"yard.json", "bad_input.json", "props.json", "npc_level.json"}) {
        std::vector<std::string> warnings;
        EXPECT_EQ(scenefiles::check(engine, kAssets / "characters" / f, &warnings), std::vector<std::string>{}) << f;
        EXPECT_EQ(warnings, std::vector<std::string>{}) << f;
    }
}

}  // namespace
}  // namespace truant::testing
