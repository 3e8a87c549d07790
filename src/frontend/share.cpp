#include "frontend/share.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/services/android_bridge.h"
#include "platform/services/store_page.h"

namespace truant {

// A plain send intent: the system offers its own choice of apps, no chooser is built.
// The body is the address alone.
void share::shareus() {
    using namespace android;
    JavaClass intentClass("android.content.Intent");
    JavaObject intent = intentClass.newObject();
    intent.call("setAction", intentClass.getStaticString("ACTION_SEND"));
    intent.call("setType", "text/plain");
    intent.call("putExtra", intentClass.getStaticString("EXTRA_SUBJECT"), kSubject);
    intent.call("putExtra", intentClass.getStaticString("EXTRA_TEXT"), storePageAddress());
    JavaObject activity = currentActivity();
    activity.call("startActivity", intent);
}

REGISTER_COMPONENT(share) { OPS(shareus); }

}  // namespace truant
