// Textures and sprites: a picture file and its tint.
#include "platform/core/registration.h"
#include "platform/scene/assets.h"

namespace truant {

REGISTER_ASSET(Texture) {
    file("file", &Texture::file);
    FIELDS(color);
}
REGISTER_ASSET(Sprite) {
    file("file", &Sprite::file);
    FIELDS(color);
}

}  // namespace truant
