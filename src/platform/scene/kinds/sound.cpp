// Sound clips: a file the audio sources play.
#include "platform/core/registration.h"
#include "platform/scene/assets.h"

namespace truant {

REGISTER_ASSET(SoundClip) { file("file", &SoundClip::file); }

}  // namespace truant
