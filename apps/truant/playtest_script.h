#pragma once
// Playtest scripts (docs/playtest.md): the parser turns a script's text into commands and
// touches no engine, so it can be fuzzed on its own. The interpreter (playtest_runner.h)
// runs the commands against a game.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/registry.h"
#include "platform/input/input.h"

namespace truant::playtest {

// One word of a command: a bare word, or a double-quoted string with its escapes undone.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits one line into tokens; `#` outside a string starts a comment. Returns false with
// `error` set when a string is not closed or has an unknown escape.
bool tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error);

// clang-format off
enum class Op {
    Scene, Register, Dt, Setting, AdsReady,   // set-ups, before or between frames
    Seed,
    Step, Run, Until,                         // time
    Click, Key, Select, Move, Turn, Velocity, // acting like a player
    Touch, Drag, Release,                     // a finger (playtest_pointer.h)
    AdWatched, Call,                          // acting like the platform
    Mark, Expect,
    Screenshot,                               // the window saves its picture; headless, nothing
};
// clang-format on

enum class KeyAction { Down, Up, Tap };

enum class Check {
    Shown,
    Hidden,
    Gone,
    Active,
    Inactive,
    Enabled,
    Disabled,
    Text,
    Field,
    Timescale,
    Scene,
    Setting,
    Tag,
    Position,
    Rotation,
    Seen,
    NotSeen,
    Count,
    Order,
    Asset,
    Label,
};

// A scene named in a script: a file (a path ending in .json, resolved against the
// script's folder) or a name in the scene registry.
struct SceneRef {
    std::string name;            // as written
    std::filesystem::path file;  // set for files
    bool isFile() const { return !file.empty(); }
};

struct Expectation {
    Check check = Check::Shown;
    std::string object;                  // object path
    std::string type, member;            // TYPE (enabled/disabled/field) and FIELD (field, asset)
    const TypeInfo* typeInfo = nullptr;  // TYPE, as registered
    const FieldInfo* field = nullptr;    // TYPE.FIELD, as registered
    std::string text;                    // text, tag, scene name, setting key, asset name, label
    std::vector<std::string> values;     // field value words; event patterns
    std::optional<double> tolerance;     // ~TOL
    glm::vec3 vector{0.0f};              // position, rotation
    double number = 0.0;                 // timescale
    long long integer = 0;               // count, setting value
    bool absent = false;                 // setting ... absent
};

struct Command {
    int line = 0;
    Op op = Op::Mark;
    std::string object;            // object path (click, select, move, turn, velocity, call)
    std::string key;               // setting key; screenshot name
    std::vector<SceneRef> scenes;  // scene (one), register (one or more)
    double seconds = 0.0;          // dt, run, until's limit
    long long integer = 0;         // step count, setting value, ads placement, select index
    uint64_t seed = 0;             // seed
    bool flag = false;             // setting absent, ads ready yes
    KeyAction keyAction = KeyAction::Down;
    Key keyCode = Key::Space;
    glm::vec3 vector{0.0f};                // move, turn, velocity
    std::string type, operation;           // call TYPE.OPERATION
    const TypeInfo* typeInfo = nullptr;    // call's TYPE, as registered
    const OpInfo* opInfo = nullptr;        // call's OPERATION, as registered
    OpArg arg;                             // call's argument, read as the operation's parameter
    std::optional<std::string> argObject;  // an object argument: its path, looked up when the call runs
    Expectation expect;                    // expect, until
};

struct ParseError {
    int line = 0;
    std::string message;
};

struct Script {
    std::vector<Command> commands;
    std::vector<ParseError> errors;  // a script with errors is not run
};

// How long `until` waits when no `max` is given, in seconds of unscaled time.
inline constexpr double kDefaultUntilLimit = 60.0;

// `folder` is the script's own folder: FILE arguments are relative to it.
Script parse(std::string_view text, const std::filesystem::path& folder = {});

// `*` matches any run of characters; everything else matches itself.
bool matchesPattern(std::string_view pattern, std::string_view text);

// A seed of the game's random numbers, as `seed` and --seed take it: a whole number from 0
// to 2^64 - 1, digits only.
bool parseSeed(const std::string& text, uint64_t& seed);

}  // namespace truant::playtest
