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
#include <nlohmann/json.hpp>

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
    AdWatched, Call, PointerRelease,          // acting like the platform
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
    Result,
};

// A scene named in a script: a file (a path ending in .json, resolved against the
// script's folder) or a name in the scene registry.
struct SceneRef {
    std::string name;            // as written
    std::filesystem::path file;  // set for files
    bool isFile() const { return !file.empty(); }
};

// One argument of `call` or `expect result`, read as its parameter's type. An object
// stays a path: which object it names is known only when the call runs.
struct CallArg {
    OpArg value;
    std::optional<std::string> objectPath;
    bool operator==(const CallArg&) const = default;
};

// `OBJECT TYPE.OPERATION ARG...` (playtest_calls.h).
struct OperationCall {
    std::string object;
    std::string type, operation;
    const TypeInfo* typeInfo = nullptr;
    const OpInfo* opInfo = nullptr;  // the operation of that name taking as many arguments
    std::vector<CallArg> args;
    std::vector<std::string> argWords;  // as written, for messages
};

// A value of the settings store as `setting` and `expect setting` write it
// (playtest_settings.h): absent, an integer, a number, a quoted string, or raw JSON.
// NOLINTNEXTLINE(bugprone-exception-escape): moving a json throws nothing; its invariant check only asserts
struct StoredValue {
    enum class Kind { Absent, Integer, Number, String, Raw };
    Kind kind = Kind::Absent;
    json value;  // the integer, number or string; the raw JSON
};

struct Expectation {
    Check check = Check::Shown;
    std::string object;                  // object path
    std::string type, member;            // TYPE (enabled/disabled/field) and FIELD (field, asset)
    const TypeInfo* typeInfo = nullptr;  // TYPE, as registered
    const FieldInfo* field = nullptr;    // TYPE.FIELD, as registered
    std::string text;                    // text, tag, scene name, setting key, asset name, label
    std::vector<std::string> values;     // field and result value words; event patterns
    std::optional<double> tolerance;     // ~TOL
    glm::vec3 vector{0.0f};              // position, rotation
    double number = 0.0;                 // timescale
    long long integer = 0;               // count
    StoredValue stored;                  // setting
    OperationCall call;                  // result
};

struct Command {
    int line = 0;        // in the script run; an included command has its include's line
    std::string origin;  // "FILE:LINE" of an included command, innermost last; else empty
    Op op = Op::Mark;
    std::string object;            // object path (click, select, move, turn, velocity)
    std::string key;               // setting key; screenshot name
    std::vector<SceneRef> scenes;  // scene (one), register (one or more)
    double seconds = 0.0;          // dt, run, until's limit
    long long integer = 0;         // step count, ads placement, select index
    uint64_t seed = 0;             // seed
    bool flag = false;             // ads ready yes
    KeyAction keyAction = KeyAction::Down;
    Key keyCode = Key::Space;
    glm::vec3 vector{0.0f};  // move, turn, velocity
    StoredValue stored;      // setting
    OperationCall call;      // call
    Expectation expect;      // expect, until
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

// `folder` is the script's own folder: FILE arguments are relative to it. `include FILE`
// reads FILE (relative to the including script's folder) and puts its commands in its place.
Script parse(std::string_view text, const std::filesystem::path& folder = {});

// Includes nest at most this deep; an include of a file already being included is an error.
inline constexpr int kMaxIncludeDepth = 16;

// `*` matches any run of characters; everything else matches itself.
bool matchesPattern(std::string_view pattern, std::string_view text);

// A number as scripts write one (finite; a leading + allowed), and a whole number (signed
// 64-bit).
bool parseDouble(const std::string& text, double& out);
bool parseInteger(const std::string& text, long long& out);

// `text` as a word of a script that reads back as it: bare when it can be, else (or when
// `quoted`) in double quotes with its quotes and backslashes escaped. A line break cannot
// be written in a script.
std::string scriptWord(const std::string& text, bool quoted = false);

// A seed of the game's random numbers, as `seed` and --seed take it: a whole number from 0
// to 2^64 - 1, digits only.
bool parseSeed(const std::string& text, uint64_t& seed);

}  // namespace truant::playtest
