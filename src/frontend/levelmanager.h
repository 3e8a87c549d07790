#pragma once
// The level-selection screen and the player's stored progress: "openlevel" (the highest
// unlocked level) and "key" (the level chosen most recently), both counted from 1.
#include <vector>

#include "platform/core/component.h"
#include "platform/scene/assets.h"

namespace truant {

class levelmanager : public Component {
public:
    int level = 1;
    std::vector<Asset<Sprite>> levelIcons;
    Ref<GameObject> container;
    Asset<Sprite> lockImage;

    // Class operations: the level scene reaches the progress only through these.
    static void setLevel(int selectedLevel);
    static void UpdateLevel(int levelNo);
    static int GetLevel();

    // "openlevel" as stored. Level 1 is never locked, so a value that is not a level
    // number (garbage, zero, negative, or missing before the first visit) reads as 1.
    static int storedOpenLevel();

    void setupLevel(int selectedLevel);
    void start() override;
    void update() override;

private:
    void highlightChosen();
    void showLocks();
};

}  // namespace truant
