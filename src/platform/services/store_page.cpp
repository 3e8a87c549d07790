#include "platform/services/store_page.h"

#include "platform/core/engine.h"

namespace truant::storepage {

std::string address() {
    std::string a = engine().settings().getString(kSettingsKey, kDefaultAddress);
    return a.empty() ? kDefaultAddress : a;
}

bool open() { return engine().openUrl(address()); }

}  // namespace truant::storepage
