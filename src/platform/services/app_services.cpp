/*
 * Gives each screen orientation a fixed word, which Device puts in its trace line, as in
 * "orientation landscape-left".
 */
#include "platform/services/app_services.h"

namespace truant {

const char* orientationName(ScreenOrientation o) {
    switch (o) {
        case ScreenOrientation::Portrait:
            return "portrait";
        case ScreenOrientation::PortraitUpsideDown:
            return "portrait-upside-down";
        case ScreenOrientation::LandscapeLeft:
            return "landscape-left";
        case ScreenOrientation::LandscapeRight:
            return "landscape-right";
        case ScreenOrientation::AutoRotation:
            return "auto-rotation";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "?";
}

}  // namespace truant
