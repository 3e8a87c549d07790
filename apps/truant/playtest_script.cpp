/*
 * Turns the text of a playtest into a Script, which holds commands and errors side by side.
 * `Parser` cuts the text into lines, `tokenize` cuts a line into words, and `parseCommand` reads
 * them through a `Words` cursor or hands them to the parsers for pointer, settings and calls. A
 * mistake is thrown as LineError and caught at its line, so one pass gathers the errors of many
 * lines. An `include` is replaced by the commands of its file. Component types are looked up in
 * the registry, so they must be registered before a script is parsed.
 */
#include "truant/playtest_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/core/registry.h"
#include "platform/core/text_file.h"
#include "platform/time/clock.h"
#include "truant/playtest_calls.h"
#include "truant/playtest_pointer.h"
#include "truant/playtest_settings.h"

namespace truant::playtest {

// Splits one line into words: `text "a b" # note` gives text and a b, the second one marked as
// quoted. On false, `error` says why, and `tokens` holds just the words before the mistake.
bool tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        // A # also ends a bare word, so a#b gives a and the rest is a comment. Inside quotes it is
        // an ordinary character.
        if (c == '#') break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    // A backslash that ends the line leaves the string open, which is reported
                    // below as not closed.
                    if (i >= line.size()) break;
                    char e = line[i++];
                    // Just the quote and the backslash can be escaped. An \n is an error instead
                    // of silently becoming an n.
                    if (e != '"' && e != '\\') {
                        error = std::string("unknown escape \\") + e + " in a string (only \\\" and \\\\ are known)";
                        return false;
                    }
                    t.text += e;
                } else {
                    t.text += d;
                }
            }
            if (!closed) {
                error = "a string is not closed (a \" is missing)";
                return false;
            }
            // A string runs into the next word only when written so on purpose; keep words apart.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
                error = "a string must be followed by a space";
                return false;
            }
        } else {
            // Inside a bare word a quote is just a character, so JSON values need no escapes.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                t.text += line[i++];
        }
        // An empty string is a word too and is kept. The quoted mark goes with the word, because
        // later steps take words such as max, and numbers, only when they are bare.
        tokens.push_back(std::move(t));
    }
    return true;
}

// A star stands for any run of characters, an empty one included, and the pattern must cover the
// whole text: log* matches "log started", while log alone does not. There is no way to write a
// literal star.
bool matchesPattern(std::string_view pattern, std::string_view text) {
    // Greedy matching with backtracking to the last star: linear in practice.
    size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star is first tried as empty; `resume` remembers the place in the text from
            // which it can grow.
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // After a mismatch the last star takes one character more and the rest is tried again.
            // For a*c on abc, the b fails against c, `resume` goes from 1 to 2, and there the c
            // matches.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Stars at the end may stand for nothing and were skipped; another character left over still
    // wanted some text.
    return p == pattern.size();
}

namespace {

// Thrown inside the parser of one line; becomes that line's error.
struct LineError {
    std::string message;
};

// Unlike the `fail` of the look-ups, this one throws LineError, which is caught around
// parseCommand in `parseText`. It may be called only from code that runs below that call.
[[noreturn]] void fail(std::string message) { throw LineError{std::move(message)}; }

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

bool parseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    const char* begin = s.data();
    // from_chars reads a minus but no plus, so one leading plus is stepped over.
    if (*begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, s.data() + s.size(), out);
    // The number must fill the whole word and be finite: 1.5s, 1e999, inf and nan are refused.
    return ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(out);
}

bool parseInteger(const std::string& s, long long& out) {
    if (s.empty()) return false;
    const char* begin = s.data();
    if (*begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, s.data() + s.size(), out);
    // 12.0 stops at the point and 99999999999999999999 does not fit, so both are refused instead
    // of being cut short. For 12.0 `out` already holds 12, so look at the result before using it.
    return ec == std::errc() && ptr == s.data() + s.size();
}

std::string scriptWord(const std::string& text, bool quoted) {
    // Decides whether the text can stand bare, so that `tokenize` reads the same word back. log
    // stays as it is, while a b gets quotes, and an empty text needs them or it would vanish. A
    // quote forces quoting only at the start, since inside a bare word it is an ordinary
    // character.
    bool plain = !quoted && !text.empty() && text[0] != '"';
    for (char c : text) plain = plain && c != ' ' && c != '\t' && c != '#' && c != '\r' && c != '\n';
    if (plain) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool parseSeed(const std::string& s, uint64_t& out) {
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Seeds use the full unsigned 64-bit range, the upper half of which `parseInteger` could not
    // hold. For an unsigned type from_chars reads no minus, and no plus is stepped over here, so a
    // sign is refused.
    return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
}

namespace {

// Reads the words of one command in order.
class Words {
public:
    // The tokens are copied because `tolerance` removes the last one. The command's name starts
    // the messages of the errors thrown here.
    Words(const std::vector<Token>& tokens, std::string command) : tokens_(tokens), command_(std::move(command)) {}

    bool done() const { return next_ >= tokens_.size(); }
    size_t left() const { return tokens_.size() - next_; }
    // Valid only while `done` is false, as it does not check.
    const Token& peek() const { return tokens_[next_]; }

    // Gives the next word and moves past it, or throws with `what` in the message, so callers can
    // ask without testing `done` first. The reference points into `tokens_` and is good as long as
    // that word stays there.
    const Token& take(const char* what) {
        if (done()) fail(command_ + ": " + what + " is missing");
        return tokens_[next_++];
    }
    std::string word(const char* what) { return take(what).text; }
    std::string object() {
        std::string path = word("the object path");
        if (path.empty()) fail(command_ + ": the object path is empty");
        return path;
    }
    double number(const char* what) {
        const Token& t = take(what);
        double v = 0;
        // Quotes make a word text, so "5" in quotes is refused where a number is needed.
        if (t.quoted || !parseDouble(t.text, v))
            fail(command_ + ": " + what + " must be a number, not " + inQuotes(t.text));
        return v;
    }
    long long integer(const char* what) {
        const Token& t = take(what);
        long long v = 0;
        if (t.quoted || !parseInteger(t.text, v))
            fail(command_ + ": " + what + " must be a whole number, not " + inQuotes(t.text));
        return v;
    }
    glm::vec3 vector() {
        // Declarations separated by commas are evaluated from left to right, unlike the arguments
        // of a function call, so the three words are read in the order X, Y, Z.
        double x = number("X"), y = number("Y"), z = number("Z");
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
    std::string choice(const char* what, std::initializer_list<const char*> options) {
        const Token& t = take(what);
        std::string list;
        for (const char* o : options) {
            // The word must be bare and match exactly. Options that did not match are joined for
            // the message, as in down|up|tap.
            if (!t.quoted && t.text == o) return o;
            list += list.empty() ? "" : "|";
            list += o;
        }
        fail(command_ + ": " + what + " must be " + list + ", not " + inQuotes(t.text));
    }
    // A trailing ~TOL, if there is one.
    std::optional<double> tolerance() {
        // Looks at the last word, not the next one, and removes it. It therefore has to be called
        // before the values are read: in `field Car Body.mass 5 ~0.1` the loop over the values
        // would otherwise take ~0.1 as a second one.
        if (done()) return std::nullopt;
        const Token& last = tokens_.back();
        if (last.quoted || last.text.empty() || last.text[0] != '~') return std::nullopt;
        double v = 0;
        if (!parseDouble(last.text.substr(1), v) || v < 0)
            fail(command_ + ": the tolerance must be ~ and a number that is not negative, not " + inQuotes(last.text));
        tokens_.pop_back();
        return v;
    }
    // The words not read yet, which are read by then.
    std::vector<Token> rest() {
        std::vector<Token> words(tokens_.begin() + static_cast<std::ptrdiff_t>(next_), tokens_.end());
        // The words count as read, so `end` does not complain; the parser that gets them must
        // refuse what it cannot use.
        next_ = tokens_.size();
        return words;
    }
    // Used once the kind of an expectation is known, so that messages begin with "expect field"
    // and not just "expect".
    void rename(std::string command) { command_ = std::move(command); }
    void end() {
        // Extra words are an error, because ignoring them would hide a mistake in the line.
        if (!done()) fail(command_ + ": unexpected " + inQuotes(peek().text) + " at the end");
    }

private:
    std::vector<Token> tokens_;
    size_t next_ = 0;
    std::string command_;
};

SceneRef sceneRef(const std::string& word, const std::filesystem::path& folder) {
    SceneRef s;
    s.name = word;
    constexpr std::string_view kExt = ".json";
    // The ending decides: main.json is a file and main a scene's name. The size is compared first,
    // since the subtraction would wrap for a word shorter than the ending.
    if (word.size() >= kExt.size() && word.compare(word.size() - kExt.size(), kExt.size(), kExt) == 0) {
        std::filesystem::path p(word);
        // A relative file starts from the script's folder, and an absolute one is taken as
        // written. `name` keeps the word from the script, which the messages quote.
        s.file = p.is_absolute() || folder.empty() ? p : folder / p;
    }
    return s;
}

// TYPE.FIELD, with the type and the field checked against the registry.
const TypeInfo& typeAndField(const std::string& word, const std::string& command, std::string& type,
                             std::string& member) {
    // Splits at the first point and wants something on both sides: Body.mass gives Body and mass,
    // while Body, .mass and Body. are refused. A later point would stay in the field's name.
    size_t dot = word.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == word.size())
        fail(command + ": expected TYPE.FIELD, not " + inQuotes(word));
    type = word.substr(0, dot);
    member = word.substr(dot + 1);
    const TypeInfo* info = Registry::instance().find(type);
    if (!info)
        fail(command + ": unknown component type " + inQuotes(type) + closestName(type, Registry::instance().names()));
    std::vector<std::string> names;
    // A misspelt field is found while parsing, before a game runs. The names gathered below serve
    // the suggestion in the message.
    if (info->field(member)) return *info;
    for (auto& f : info->fields) names.push_back(f.name);
    fail(command + ": " + type + " has no field " + inQuotes(member) + closestName(member, names));
}

const TypeInfo& componentType(Words& w, const std::string& command, std::string& type) {
    type = w.word("the component type");
    const TypeInfo* info = Registry::instance().find(type);
    if (!info)
        fail(command + ": unknown component type " + inQuotes(type) + closestName(type, Registry::instance().names()));
    return *info;
}

std::string eventPattern(Words& w, const std::string& command) {
    const Token& t = w.take("the event");
    // Events contain spaces, so without quotes `seen log started` would be two words, and `order`
    // could not tell where one pattern ends and the next begins.
    if (!t.quoted) fail(command + ": the event must be in double quotes, as in \"log started\"");
    return t.text;
}

// Serves the suggestion for an unknown kind. What is accepted is decided by the chain in
// `parseExpectation`, so a new kind has to be added in both places.
const std::vector<std::string>& checkNames() {
    static const std::vector<std::string> names = {
        "shown",    "hidden",    "gone",  "active",  "inactive", "enabled",  "disabled", "text",
        "field",    "timescale", "scene", "setting", "tag",      "position", "rotation", "seen",
        "not-seen", "count",     "order", "asset",   "label",    "result"};
    return names;
}

// Reads the kind first, then lets its branch fill the fields that kind needs. The shared `end`
// after the chain refuses leftover words, so a branch has to take all of its own.
Expectation parseExpectation(Words& w, const std::string& command) {
    Expectation e;
    std::string kind = w.word("what to expect");
    std::string cmd = command + " " + kind;
    w.rename(cmd);
    if (kind == "shown" || kind == "hidden" || kind == "active" || kind == "inactive") {
        e.check = kind == "shown"    ? Check::Shown
                  : kind == "hidden" ? Check::Hidden
                  : kind == "active" ? Check::Active
                                     : Check::Inactive;
        e.object = w.object();
    } else if (kind == "gone") {
        e.check = Check::Gone;
        e.object = w.object();
    } else if (kind == "enabled" || kind == "disabled") {
        e.check = kind == "enabled" ? Check::Enabled : Check::Disabled;
        e.object = w.object();
        e.typeInfo = &componentType(w, cmd, e.type);
    } else if (kind == "text") {
        e.check = Check::Text;
        e.object = w.object();
        e.text = w.word("the text");
    } else if (kind == "field") {
        e.check = Check::Field;
        e.tolerance = w.tolerance();
        e.object = w.object();
        // The type, and the field below, are kept as pointers to what the registry holds, so the
        // registry's entries must outlive the expectation.
        e.typeInfo = &typeAndField(w.word("TYPE.FIELD"), cmd, e.type, e.member);
        e.field = e.typeInfo->field(e.member);
        // A field may take several words, so what is left becomes its value, one entry for each
        // word. At least one is required.
        if (w.done()) fail(cmd + ": the value is missing");
        while (!w.done()) e.values.push_back(w.word("the value"));
    } else if (kind == "timescale") {
        e.check = Check::Timescale;
        e.tolerance = w.tolerance();
        e.number = w.number("the time scale");
    } else if (kind == "scene") {
        e.check = Check::Scene;
        e.text = w.word("the scene name");
    } else if (kind == "setting") {
        e.check = Check::Setting;
        e.tolerance = w.tolerance();
        e.text = w.word("the setting key");
        // This parser returns its mistake as a string; throwing it here makes it an error of the
        // line like the others.
        if (std::string why = parseStoredValue(cmd, w.rest(), e.stored); !why.empty()) fail(why);
        // The kind is known only after the value has been read, so this test comes last. `setting
        // volume 0.5 ~0.1` passes, and a value of another kind with ~0.1 is refused.
        if (e.tolerance && e.stored.kind != StoredValue::Kind::Number)
            fail(cmd + ": a tolerance is for a number (written with a point, as in 0.5)");
    } else if (kind == "result") {
        e.check = Check::Result;
        e.tolerance = w.tolerance();
        if (std::string why = parseOperationCall(cmd, w.rest(), e.call, &e.values); !why.empty()) fail(why);
    } else if (kind == "tag") {
        e.check = Check::Tag;
        e.object = w.object();
        e.text = w.word("the tag");
    } else if (kind == "position" || kind == "rotation") {
        e.check = kind == "position" ? Check::Position : Check::Rotation;
        e.tolerance = w.tolerance();
        e.object = w.object();
        e.vector = w.vector();
    } else if (kind == "asset") {
        e.check = Check::Asset;
        e.tolerance = w.tolerance();
        e.text = w.word("the asset name");
        e.member = w.word("the field");
        if (w.done()) fail(cmd + ": the value is missing");
        while (!w.done()) e.values.push_back(w.word("the value"));
    } else if (kind == "label") {
        e.check = Check::Label;
        e.text = w.word("the label's text");
    } else if (kind == "seen" || kind == "not-seen") {
        e.check = kind == "seen" ? Check::Seen : Check::NotSeen;
        // The single pattern of seen, not-seen and count is kept as the first entry of `values`;
        // `order` keeps its patterns there as written, first to last.
        e.values.push_back(eventPattern(w, cmd));
    } else if (kind == "count") {
        e.check = Check::Count;
        e.values.push_back(eventPattern(w, cmd));
        e.integer = w.integer("the count");
        // Zero is allowed and says that no event may match.
        if (e.integer < 0) fail(cmd + ": the count must not be negative");
    } else if (kind == "order") {
        e.check = Check::Order;
        // The first pattern is read outside the loop, so that `order` without one is an error.
        e.values.push_back(eventPattern(w, cmd));
        while (!w.done()) e.values.push_back(eventPattern(w, cmd));
    } else {
        fail(command + ": unknown expectation " + inQuotes(kind) + closestName(kind, checkNames()));
    }
    w.end();
    return e;
}

// Serves the suggestion for an unknown command, like `checkNames` does for kinds. It also lists
// include, which `parseText` handles before `parseCommand` is called.
const std::vector<std::string>& commandNames() {
    static const std::vector<std::string> names = {
        "scene",      "register", "dt",    "setting", "ads",      "step",    "run",    "until", "click",
        "key",        "select",   "move",  "turn",    "velocity", "ad",      "call",   "mark",  "expect",
        "screenshot", "seed",     "touch", "drag",    "release",  "pointer", "include"};
    return names;
}

// Needs at least one token, which `parseText` makes sure of. The tokens are taken by value because
// the name is removed from them and `until` shortens them further at both ends.
Command parseCommand(std::vector<Token> tokens, const std::filesystem::path& folder) {
    Command c;
    if (tokens[0].quoted) fail("a command must start with its name, not a string");
    std::string name = tokens[0].text;
    tokens.erase(tokens.begin());
    // `w` has its own copy of the words. Branches that work on `tokens` instead, `until` and the
    // pointer commands, must return before the shared `end` below, which would find the words of
    // `w` unread.
    Words w(tokens, name);

    if (name == "scene") {
        c.op = Op::Scene;
        c.scenes.push_back(sceneRef(w.word("the scene name or file"), folder));
    } else if (name == "register") {
        c.op = Op::Register;
        if (w.done()) fail("register: at least one scene file is needed");
        while (!w.done()) {
            SceneRef s = sceneRef(w.word("the scene file"), folder);
            if (!s.isFile()) fail("register: " + inQuotes(s.name) + " is not a scene file (a path ending in .json)");
            c.scenes.push_back(std::move(s));
        }
    } else if (name == "dt") {
        c.op = Op::Dt;
        c.seconds = w.number("the frame time");
        // Zero and less are caught first to get a message of their own. The shortest and the
        // longest frame time are themselves allowed.
        if (c.seconds <= 0) fail("dt: the frame time must be more than 0");
        if (c.seconds < kShortestFrameSeconds) fail("dt: the frame time must be at least 0.000001 seconds");
        if (c.seconds > kLongestFrameSeconds) fail("dt: the frame time must be at most 3600 seconds");
    } else if (name == "setting") {
        c.op = Op::Setting;
        c.key = w.word("the setting key");
        if (std::string why = parseStoredValue("setting", w.rest(), c.stored); !why.empty()) fail(why);
    } else if (name == "ads") {
        c.op = Op::AdsReady;
        // The result is dropped: there is one word it can be, and the call is made to check it.
        w.choice("the word after ads", {"ready"});
        c.integer = w.integer("the placement");
        c.flag = w.choice("the answer", {"yes", "no"}) == "yes";
    } else if (name == "seed") {
        c.op = Op::Seed;
        const Token& t = w.take("the seed");
        if (t.quoted || !parseSeed(t.text, c.seed))
            fail("seed: the seed must be a whole number from 0 to 18446744073709551615, not " + inQuotes(t.text));
    } else if (name == "step") {
        c.op = Op::Step;
        // `step` alone runs one frame.
        c.integer = w.done() ? 1 : w.integer("the number of frames");
        if (c.integer < 1) fail("step: the number of frames must be at least 1");
    } else if (name == "run") {
        c.op = Op::Run;
        c.seconds = w.number("the number of seconds");
        if (c.seconds < 0) fail("run: the seconds must not be negative");
    } else if (name == "until") {
        c.op = Op::Until;
        c.seconds = kDefaultUntilLimit;
        // The limit is cut off before the condition is parsed, because kinds such as field take
        // every word that is left. `until seen "log started" max 5` leaves seen and its pattern,
        // with a limit of 5. A quoted max stays part of the condition.
        if (tokens.size() >= 2 && !tokens[tokens.size() - 2].quoted && tokens[tokens.size() - 2].text == "max") {
            // A cursor over this one word gives the limit the same number check and messages as
            // elsewhere.
            Words limit({tokens.back()}, "until ... max");
            c.seconds = limit.number("the limit in seconds");
            if (c.seconds < 0) fail("until: the limit must not be negative");
            tokens.resize(tokens.size() - 2);
        }
        // The word expect may be written or left out; parseExpectation wants the kind as its first
        // word.
        if (!tokens.empty() && !tokens[0].quoted && tokens[0].text == "expect") tokens.erase(tokens.begin());
        Words cond(tokens, "until");
        c.expect = parseExpectation(cond, "until");
        return c;
    } else if (name == "click") {
        c.op = Op::Click;
        c.object = w.object();
    } else if (name == "key") {
        c.op = Op::Key;
        std::string action = w.choice("the key action", {"down", "up", "tap"});
        c.keyAction = action == "down" ? KeyAction::Down : action == "up" ? KeyAction::Up : KeyAction::Tap;
        std::string key = w.word("the key");
        auto code = keyFromName(key);
        if (!code)
            fail("key: unknown key " + inQuotes(key) +
                 " (keys: 0-9, a-z, escape, back, return, space, up, down, left, right)");
        c.keyCode = *code;
    } else if (name == "select") {
        c.op = Op::Select;
        c.object = w.object();
        c.integer = w.integer("the option index");
        if (c.integer < 0) fail("select: the option index must not be negative");
    } else if (name == "move" || name == "turn" || name == "velocity") {
        c.op = name == "move" ? Op::Move : name == "turn" ? Op::Turn : Op::Velocity;
        c.object = w.object();
        c.vector = w.vector();
    } else if (name == "ad") {
        c.op = Op::AdWatched;
        w.choice("the word after ad", {"watched"});
    } else if (name == "call") {
        c.op = Op::Call;
        if (std::string why = parseOperationCall("call", w.rest(), c.call); !why.empty()) fail(why);
    } else if (name == "pointer") {
        // The device ends the pointer lock (a desktop's Escape, a window losing the focus).
        c.op = Op::PointerRelease;
        w.choice("the word after pointer", {"release"});
    } else if (name == "mark") {
        c.op = Op::Mark;
    } else if (name == "screenshot") {
        c.op = Op::Screenshot;
        c.key = w.word("the picture's name");
        // The name becomes NAME.png in the screenshot folder: no folders, nothing hidden.
        bool plain = !c.key.empty() && c.key[0] != '.' && c.key.size() <= 100;
        // Each character is tested, so a slash or a space refuses the name: shot-1 passes, a/b
        // does not. isalnum is undefined for negative values, which a plain char may have, hence
        // the cast.
        for (char ch : c.key)
            plain = plain && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' || ch == '.');
        if (!plain)
            fail("screenshot: the name must be letters, digits, '-', '_' or '.', not starting with '.', not " +
                 inQuotes(c.key));
    } else if (isPointerCommand(name)) {
        // Passes the words after the command's name; extra words are refused in there.
        if (std::string why = parsePointerCommand(name, tokens, c); !why.empty()) fail(why);
        return c;
    } else if (name == "expect") {
        c.op = Op::Expect;
        c.expect = parseExpectation(w, "expect");
        return c;
    } else {
        fail("unknown command " + inQuotes(name) + closestName(name, commandNames()));
    }
    w.end();
    return c;
}

// Scripts larger than this are not read (the runner's own limit for a script file).
constexpr size_t kMaxIncludedBytes = 16u << 20;

struct Parser {
    // Shared by the nested includes, so their commands land in one list, at the place of the
    // include line.
    Script& script;
    std::vector<std::filesystem::path> including;  // the files being included, outermost first

    // `outerLine` is the line of the top script that the commands stand for (0: the top script's own).
    void parseText(std::string_view text, const std::filesystem::path& folder, int outerLine,
                   const std::string& origin) {
        int lineNumber = 0;
        size_t start = 0;
        std::vector<Token> tokens;
        // The comparison includes the size, so a last line without a newline is read too. For
        // "a\nb", of size 3, `start` goes 0, 2, 4, and 4 ends the loop.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(start, end - start);
            start = end + 1;
            ++lineNumber;
            const int reported = outerLine ? outerLine : lineNumber;
            const std::string where = origin.empty() ? "" : origin + ":" + std::to_string(lineNumber);
            auto addError = [&](const std::string& message) {
                script.errors.push_back({reported, where.empty() ? message : "in " + where + ": " + message});
            };
            std::string error;
            if (!tokenize(line, tokens, error)) {
                addError(error);
                continue;
            }
            if (tokens.empty()) continue;
            // Handled here and not in `parseCommand`, because an include stands for many commands
            // or none, not for one.
            if (!tokens[0].quoted && tokens[0].text == "include") {
                if (tokens.size() != 2)
                    addError("include: one file is needed, the path of a playtest relative to this script");
                else
                    include(folder / tokens[1].text, tokens[1].text, reported, where, addError);
                tokens.clear();
                continue;
            }
            try {
                Command c = parseCommand(std::move(tokens), folder);
                // `parseCommand` does not know its place in the text, so the line and origin are
                // added here; a failure at run time is reported with them.
                c.line = reported;
                c.origin = where;
                script.commands.push_back(std::move(c));
            } catch (const LineError& e) {
                addError(e.message);
            }
            tokens.clear();
        }
    }

    template <class AddError>
    void include(const std::filesystem::path& file, const std::string& written, int reported, const std::string& where,
                 const AddError& addError) {
        std::error_code ec;
        // One file can be written in several ways, as a.txt or sub/../a.txt, and these must
        // compare equal below. The weak form also accepts a path that does not exist, which is
        // then reported by the read.
        std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
        if (ec) canonical = file;
        // Looks just at the files being included at this moment, so including one file twice in a
        // row is allowed, while a file that leads back to itself is refused.
        if (std::find(including.begin(), including.end(), canonical) != including.end()) {
            addError("include: " + inQuotes(written) + " includes itself");
            return;
        }
        // Limits how deep includes nest, not how many there are. The file is added after this
        // test, so up to kMaxIncludeDepth files can be open at once.
        if (static_cast<int>(including.size()) >= kMaxIncludeDepth) {
            addError("include: includes nest deeper than " + std::to_string(kMaxIncludeDepth) + " files");
            return;
        }
        std::string text, reason;
        if (!readTextFile(file, kMaxIncludedBytes, text, reason)) {
            addError("include: cannot read " + inQuotes(written) + ": " + reason);
            return;
        }
        including.push_back(canonical);
        std::string inner = where.empty() ? written : where + " > " + written;
        // Paths in the included file start from that file's folder. The line passed on is still
        // the top script's, however deep the include.
        parseText(text, file.parent_path(), reported, inner);
        // Must follow the parse, so that a later line can include the same file again.
        including.pop_back();
    }
};

}  // namespace

// Mistakes in the script do not throw out of here: look at `errors` before using the result, as
// `commands` still holds the lines that could be read.
Script parse(std::string_view text, const std::filesystem::path& folder) {
    Script script;
    Parser parser{script, {}};
    parser.parseText(text, folder, 0, "");
    return script;
}

}  // namespace truant::playtest
