#pragma once
// A TrueType font file under the assets folder, for Text. A Text without one uses the
// game's own font (docs/window.md).
#include <string>

#include "platform/core/asset.h"

namespace truant {

class Font : public AssetBase {
public:
    static constexpr const char* kKind = "font";
    const char* kind() const override { return kKind; }
    std::string file;  // .ttf, relative to the assets folder
};

}  // namespace truant
