// Object templates: the entry's "object" is built, detached, as the template's prototype.
#include "platform/core/registration.h"
#include "platform/scene/assets.h"

namespace truant {

REGISTER_ASSET(TemplateAsset) { prototype("object", &TemplateAsset::prototype); }

}  // namespace truant
