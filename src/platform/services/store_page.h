#pragma once
// The address of the game's page in the app store. The rate buttons open it and the
// share message carries it; all of them read it here.
#include <string>

namespace truant::storepage {

// Settings key that overrides the address (a build for another store sets it).
inline constexpr const char* kSettingsKey = "storepage";
inline constexpr const char* kDefaultAddress = "https://play.google.com/store/apps/details?id=com.truant.game";

std::string address();
// Opens the address with the device's address opener; false when it was refused.
bool open();

}  // namespace truant::storepage
