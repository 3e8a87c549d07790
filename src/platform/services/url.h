#pragma once
// Which addresses the game hands to the device's browser.
#include <string_view>

namespace truant {

// True for a well-formed http or https address with a host: "http://" or "https://" (the
// scheme in any case), a host (a name of letters, digits, '-' and '.', or an IP literal in
// brackets), an optional port, then a path, query and fragment of the characters URLs allow,
// with '%' only before two hex digits. False for anything else, and for an address with a
// control character or a bidirectional override or isolate, written out or %-encoded.
bool isOpenableAddress(std::string_view address);

}  // namespace truant
