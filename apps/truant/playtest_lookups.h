#pragma once
// What a playtest's actions and expectations both need: a failure of the current line,
// and the look-ups of the objects and components a line names, each checked.
#include <string>

namespace truant {
class Component;
class Engine;
class GameObject;
struct TypeInfo;
}  // namespace truant

namespace truant::playtest {

// Thrown by a line that fails; the interpreter reports it with the line's number.
struct Failure {
    std::string message;
};

[[noreturn]] void fail(std::string message);

std::string inQuotes(const std::string& s);

// The object at `path`, else the line fails.
GameObject& requireObject(const Engine& engine, const std::string& path);
// The `type` component of the object at `path` (a derived type counts), else the line fails.
Component& requireComponent(const Engine& engine, const std::string& path, const TypeInfo* type);

}  // namespace truant::playtest
