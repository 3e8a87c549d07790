#pragma once
// The address of the game's page in the app store: opened by the rate buttons and
// carried by the share message. One setting, read from one place.
#include <string>

namespace truant {

inline constexpr const char* kStorePageKey = "store_page";
inline constexpr const char* kDefaultStorePage = "https://play.google.com/store/apps/details?id=com.truant.game";

// The settings string "store_page", or the game's own page when it is unset or empty.
std::string storePageAddress();

}  // namespace truant
