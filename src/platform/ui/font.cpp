/*
 * Registers the font asset type with its file path.
 */
#include "platform/ui/font.h"

#include "platform/core/registration.h"

namespace truant {

REGISTER_ASSET(Font) { file("file", &Font::file); }

}  // namespace truant
