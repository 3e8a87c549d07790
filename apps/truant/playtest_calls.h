#pragma once
// Operations named in playtest scripts: `call OBJECT TYPE.OPERATION ARG...` and
// `expect result OBJECT TYPE.OPERATION ARG... VALUE`. The operation of that name taking as
// many arguments is picked when the script is parsed, and each argument is read then as
// its parameter's declared type; objects are looked up when the call runs.
#include <string>
#include <vector>

#include "truant/playtest_script.h"

namespace truant {
class Component;
class Engine;
}  // namespace truant

namespace truant::playtest {

// Reads OBJECT TYPE.OPERATION ARG... from `words` into `call`. With `value`, the operation
// must return something and the words after its arguments (at least one) are the value it
// is expected to return. Returns the mistake, empty when there is none; `command` starts it.
std::string parseOperationCall(const std::string& command, const std::vector<Token>& words, OperationCall& call,
                               std::vector<std::string>* value = nullptr);

struct ResolvedCall {
    Component& component;
    const OpInfo& op;
    std::vector<OpArg> args;
};

// The component, its operation and the arguments, with the objects they name looked up;
// the line fails when one is missing.
ResolvedCall resolveCall(const Engine& engine, const OperationCall& call);

// `Type.Operation ARG...` as the script wrote it, for messages.
std::string describeCall(const OperationCall& call);

}  // namespace truant::playtest
