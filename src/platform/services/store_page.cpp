/*
 * Asks the current engine's settings on each call and keeps no copy of the address.
 */
#include "platform/services/store_page.h"

#include "platform/engine/engine.h"

namespace truant {

std::string storePageAddress() {
    std::string address = Engine::current().settings().getString(kStorePageKey, kDefaultStorePage);
    return address.empty() ? kDefaultStorePage : address;
}

}  // namespace truant
