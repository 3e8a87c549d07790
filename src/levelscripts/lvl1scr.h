#pragma once
// Level 1's textures: when the level starts, material i of the list gets texture i as its
// main texture. The materials themselves change, so every object using one shows it.
#include <vector>

#include "platform/core/component.h"
#include "platform/render/material.h"

namespace truant {

class lvl1scr : public Component {
public:
    std::vector<Asset<Material>> chmats;
    std::vector<Asset<Texture>> chtexts;  // entry i goes to material i

    void start() override;
};

}  // namespace truant
