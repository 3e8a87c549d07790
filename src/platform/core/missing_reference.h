#pragma once
// Raised when code calls through an empty handle. The engine catches it where it calls
// into a component, logs it with the component and object, and goes on with the next
// callback: the handler stops at that step and the steps already done stay done.
#include <stdexcept>
#include <string>

namespace truant {

class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

[[noreturn]] void throwMissing(const std::string& what);

}  // namespace truant
