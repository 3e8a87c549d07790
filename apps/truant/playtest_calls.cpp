/*
 * Turns the words of a scripted operation into something that can run, in two stages.
 * parseOperationCall works from the Registry alone, without an engine: it finds the type, picks
 * the overload by argument count, reads the arguments and returns mistakes as text. resolveCall
 * later uses the filled OperationCall to look up the live component and the objects named as
 * arguments. The words of the arguments are kept beside their values, so that describeCall can
 * name the call in messages.
 */
#include "truant/playtest_calls.h"

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "truant/playtest_lookups.h"

namespace truant::playtest {

namespace {

std::string arguments(size_t n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); }

// "1 argument (string) or 2 arguments (string, float)"
std::string whatItTakes(const std::vector<const OpInfo*>& overloads) {
    // The separator depends on the place in the list: none before the first, " or " before the
    // last, a comma between. Three overloads read "A, B or C", two read "A or B".
    std::string s;
    for (size_t i = 0; i < overloads.size(); ++i) {
        const OpInfo& op = *overloads[i];
        s += i == 0 ? "" : i + 1 == overloads.size() ? " or " : ", ";
        s += op.params.empty() ? "no argument" : arguments(op.params.size()) + " (" + op.argTypeName + ")";
    }
    return s;
}

// One argument, read as its parameter's type; empty when it is one, else why not.
std::string readArgument(const ParamInfo& param, const std::string& what, const Token& word, CallArg& out) {
    const std::string& a = word.text;
    long long i = 0;
    double d = 0;
    // Each kind checks the word's form and stores a value in `out`. Kinds that break out of the
    // switch also go through param.problem below; those that return early skip it.
    switch (param.kind) {
        case ArgKind::None:
        case ArgKind::Several:
            return what + " cannot be given an argument";
        case ArgKind::Int:
            if (!parseInteger(a, i)) return what + " takes a whole number, not " + inQuotes(a);
            out.value = i;
            break;
        case ArgKind::Float:
            if (!parseDouble(a, d)) return what + " takes a number, not " + inQuotes(a);
            out.value = d;
            break;
        case ArgKind::Bool:
            if (a != "true" && a != "false") return what + " takes true or false, not " + inQuotes(a);
            out.value = a == "true";
            break;
        case ArgKind::String:
            out.value = a;
            break;
        case ArgKind::Enum: {
            // A value name or its number, as scene files give them.
            if (parseInteger(a, i)) {
                // A number is not compared with the value names; only param.problem can still
                // refuse it.
                out.value = i;
                break;
            }
            bool known = false;
            for (auto& v : param.enumValues) known = known || v == a;
            if (!known)
                return what + " takes a " + param.typeName + ", not " + inQuotes(a) + closestName(a, param.enumValues);
            out.value = a;
            break;
        }
        case ArgKind::Object:
            if (a == "none")
                out.value = ObjectId{};
            else
                out.objectPath = a;
            // Only the path is kept, since the object may not exist yet. resolveCall replaces it
            // with an id, so there is no value here for param.problem to judge.
            return "";
        case ArgKind::Asset:
            // Which assets there are is known only once the game has loaded them.
            out.value = a;
            return "";
        case ArgKind::Value:
            if (json::parse(a, nullptr, false).is_discarded())
                return what + " takes JSON (" + param.typeName + "), not " + inQuotes(a);
            // The parse above only tests the syntax, with exceptions turned off; the value is
            // built from the word itself.
            out.value = ArgValue(a);
            break;
    }
    // Out of the parameter's range, say: refused here rather than when it runs.
    if (std::string problem = param.problem ? param.problem(out.value) : ""; !problem.empty())
        return what + " " + problem;
    return "";
}

// Splits the word at its first dot and looks the left part up in the Registry. Returns null with
// `why` filled in on a mistake.
const TypeInfo* findType(const std::string& command, const std::string& word, OperationCall& call, std::string& why) {
    size_t dot = word.find('.');
    // Both sides of the dot must be there: "Door", ".open" and "Door." are all refused.
    if (dot == std::string::npos || dot == 0 || dot + 1 == word.size()) {
        why = command + ": expected TYPE.OPERATION, not " + inQuotes(word);
        return nullptr;
    }
    call.type = word.substr(0, dot);
    call.operation = word.substr(dot + 1);
    const TypeInfo* info = Registry::instance().find(call.type);
    if (!info)
        why = command + ": unknown component type " + inQuotes(call.type) +
              closestName(call.type, Registry::instance().names());
    return info;
}

}  // namespace

// Fills `call` step by step, so after a returned mistake it may be half filled. It needs a fresh
// OperationCall: a set opInfo would steer the choice of overload, and arguments are appended to
// those already there.
std::string parseOperationCall(const std::string& command, const std::vector<Token>& words, OperationCall& call,
                               std::vector<std::string>* value) {
    if (words.empty() || words[0].text.empty())
        return command + (words.empty() ? ": the object path is missing" : ": the object path is empty");
    call.object = words[0].text;
    if (words.size() < 2) return command + ": TYPE.OPERATION is missing";
    std::string why;
    call.typeInfo = findType(command, words[1].text, call, why);
    if (!call.typeInfo) return why;
    const std::string name = call.type + "." + call.operation;

    std::vector<const OpInfo*> overloads;
    // The names of all the type's operations, wanted only for the nearest-name hint when none
    // matches.
    std::vector<std::string> names;
    for (const OpInfo& op : call.typeInfo->ops) {
        names.push_back(op.name);
        if (op.name == call.operation) overloads.push_back(&op);
    }
    if (overloads.empty())
        return command + ": " + call.type + " has no operation " + inQuotes(call.operation) +
               closestName(call.operation, names);

    // The words left after the object and TYPE.OPERATION; the checks above guarantee those two, so
    // this cannot wrap below zero.
    const size_t given = words.size() - 2;
    if (value) {
        // The words after the arguments are the value: the operation returning one with the
        // most parameters that leaves at least one word for it.
        std::vector<const OpInfo*> returning;
        for (const OpInfo* op : overloads)
            if (!op->resultTypeName.empty()) returning.push_back(op);
        if (returning.empty()) return command + ": " + name + " returns nothing";
        // With overloads of 0, 1 and 2 parameters and 2 words given, the one with 2 is out because
        // nothing would be left for the value. The one with 1 wins, and the second word is the
        // value.
        for (const OpInfo* op : returning)
            if (op->params.size() < given && (!call.opInfo || op->params.size() > call.opInfo->params.size()))
                call.opInfo = op;
        if (!call.opInfo)
            return command + ": the value is missing (" + name + " takes " + whatItTakes(returning) +
                   ", then the value)";
    } else {
        for (const OpInfo* op : overloads)
            if (op->params.size() == given) call.opInfo = op;
        if (!call.opInfo) {
            if (overloads.size() == 1 && overloads[0]->params.empty())
                return command + ": " + name + " takes no argument";
            if (overloads.size() == 1 && overloads[0]->params.size() == 1 && given == 0)
                return command + ": " + name + " needs an argument (" + overloads[0]->argTypeName + ")";
            return command + ": " + name + " takes " + whatItTakes(overloads) + ", not " + std::to_string(given);
        }
    }

    // The chosen overload never has more parameters than words given, so words[2 + i] below stays
    // in range.
    const std::vector<ParamInfo>& params = call.opInfo->params;
    for (size_t i = 0; i < params.size(); ++i) {
        std::string what = params.size() == 1 ? name : name + "'s argument " + std::to_string(i + 1);
        CallArg arg;
        if (std::string why = readArgument(params[i], what, words[2 + i], arg); !why.empty())
            return command + ": " + why;
        call.args.push_back(std::move(arg));
        call.argWords.push_back(words[2 + i].text);
    }
    if (value)
        for (size_t i = 2 + params.size(); i < words.size(); ++i) value->push_back(words[i].text);
    return "";
}

// Looks everything up afresh at each call, so an object created, renamed or removed since the
// script was parsed is seen as it is now. The result refers to the live component rather than
// owning it, so it should be used at once and not kept across frames.
ResolvedCall resolveCall(const Engine& engine, const OperationCall& call) {
    Component& component = requireComponent(engine, call.object, call.typeInfo);
    // A derived type may add operations of its own; the named type's are there for it too.
    const OpInfo* op = component.type().op(call.operation, call.args.size());
    // The component's own type is asked first, by name and argument count; the overload chosen at
    // parsing serves when it has none.
    if (!op) op = call.opInfo;
    if (!op) fail(call.type + " has no operation " + inQuotes(call.operation));
    std::vector<OpArg> args;
    for (const CallArg& a : call.args)
        args.push_back(a.objectPath ? OpArg(requireObject(engine, *a.objectPath).id()) : a.value);
    return {component, *op, std::move(args)};
}

// Uses the words kept by parseOperationCall, not the read values, so an object argument shows its
// path rather than an id.
std::string describeCall(const OperationCall& call) {
    std::string s = call.type + "." + call.operation;
    for (const std::string& w : call.argWords) s += " " + scriptWord(w);
    return s;
}

}  // namespace truant::playtest
