// The game in the window, under a display (CI: Xvfb with Mesa's software renderer). The
// checks are on pixels at the places the scenes' layout gives, never on stored pictures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"
#include "truant/game.h"
#include "truant/playtest_runner.h"
#include "truant/trace.h"
#include "truant/window/window_front_end.h"

namespace truant::window {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// What play() uses unless told otherwise; the broken assets and fill tests pass a temporary folder
// instead.
const fs::path kAssets = fs::path(TRUANT_SOURCE_DIR) / "assets";

struct Rgb {
    int r, g, b;
};
// Reads the one pixel that holds the point, without blending neighbours: (100.9, 50.2) reads pixel
// (100, 50). Alpha is left out.
Rgb rgbAt(const Picture& p, glm::vec2 at) {
    const unsigned char* px = p.at(static_cast<int>(at.x), static_cast<int>(at.y));
    return {px[0], px[1], px[2]};
}
// The tolerance holds for each channel by itself: with 8, a colour may be off by 8 in red, green
// and blue at once.
bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
std::string show(Rgb c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// A picture file's texel at (u, v) from its top-left corner, as the window loads it.
struct Image8 {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    explicit Image8(const fs::path& file) {
        int channels = 0;
        // The flip setting is global in stb_image, so it is set before the load to have row 0 at
        // the top, whatever ran earlier.
        stbi_set_flip_vertically_on_load(0);
        // The final 4 asks for RGBA whatever the file holds, which is why at() can count four
        // bytes a pixel. The file's own channel count comes back in channels and is not needed.
        unsigned char* data = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
        if (!data) throw std::runtime_error("cannot read " + file.string());
        // The pixels are copied into the vector so that stb's buffer can be freed at once and the
        // object can be copied freely.
        rgba.assign(data, data + static_cast<size_t>(width) * height * 4);
        stbi_image_free(data);
    }
    // For a picture 200 pixels wide, u = 0.15 gives column 30. u = 1 would give column 200, one
    // past the end, so it is clamped to 199. The pointer is good only while this object lives.
    const unsigned char* at(float u, float v) const {
        int x = std::clamp(static_cast<int>(u * width), 0, width - 1),
            y = std::clamp(static_cast<int>(v * height), 0, height - 1);
        return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
};

// What a test wants to know at each screenshot, read from the game while it is shown.
struct Shot {
    Picture picture;
    // An object that does not exist when the picture is taken gets no entry, and at() then throws.
    // A test whose scene may change between pictures has to ask with count() first.
    std::map<std::string, ScreenRect> rects;  // of every object the test names
    std::map<std::string, float> fills;       // Image.fillAmount of the same objects
};

// play() runs a script to its end and leaves what it saw in the members: a Shot for each
// screenshot name, the error lines of the log, and the trace. The tests look at these afterwards,
// when the game is no longer running. GoogleTest makes a new fixture for each test, so nothing
// carries over from one to the next.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() {
        // No sound card in CI: SDL's dummy device still opens the mixer and decodes every clip.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The 0 keeps a value that the environment already has, here and for the audio driver, so
        // a run can choose another driver from outside.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        // Listens from before the engine exists, so errors from its start are caught too. Other
        // log levels are dropped, which lets a test demand that the list be empty.
        logConnection_ = Log::lines().connect([this](LogLevel level, const std::string& line) {
            if (level == LogLevel::Error) errors.push_back(line);
        });
        Log::setEchoToStderr(false);
    }

    // Runs a script in a 1280 x 720 window; every object in `watch` is measured at each screenshot.
    playtest::Outcome play(const std::string& script, std::vector<std::string> watch, const fs::path& assets = kAssets,
                           std::function<void(const std::string&, Engine&)> atShot = {}) {
        playtest::GameOptions options;
        options.assetsDir = assets;
        // The captured references point at locals of play() and at its arguments, which outlive
        // the factory because runScript() is called and returns inside play(). The list of paths
        // is copied.
        options.frontEnd = [&, watch](Engine& engine) -> std::unique_ptr<playtest::FrontEnd> {
            WindowOptions o;
            o.assets = assets;
            auto frontEnd = std::make_unique<WindowFrontEnd>(engine, o, std::nullopt, &trace);
            // Runs during the screenshot, while the scene's objects can still be asked. What the
            // tests need is copied out here, as plain values.
            frontEnd->onPicture = [this, watch, atShot](const std::string& name, Engine& e, const Picture& picture) {
                // The name is the key, so a second screenshot of the same name would replace the
                // first one's picture.
                Shot& shot = shots[name];
                shot.picture = picture;
                for (const std::string& path : watch)
                    if (GameObject* o = e.findByPath(path)) {
                        // Laid out for the picture's own size, so the rect is in picture pixels
                        // and can be used to index it directly.
                        if (auto rect = o->getComponent<RectTransform>())
                            shot.rects[path] = rect->screenRect(glm::vec2(picture.size));
                        if (auto image = o->getComponent<Image>()) shot.fills[path] = image->fillAmount();
                    }
                // Called after the picture and the measurements are taken, so a change made by the
                // hook shows from the next screenshot on.
                if (atShot) atShot(name, e);
            };
            return frontEnd;
        };
        return playtest::runScript(script, assets, options);
    }

    std::map<std::string, Shot> shots;
    std::vector<std::string> errors;
    std::stringstream trace;
    // Declared last and so destroyed first: the connection is cut before the list its callback
    // appends to goes away.
    ScopedConnection logConnection_;
};

TEST_F(WindowTest, TheMenuDrawsThePlayButtonsSpriteInItsTint) {
    auto outcome =
        play(R"(
        step 2
        screenshot plain
        screenshot tinted
    )",
             {"Canvas/PlayButton"}, kAssets, [](const std::string& name, Engine& e) {
                 // Half the normal tint from the next picture on.
                 if (name == "plain")
                     e.findByPath("Canvas/PlayButton")->getComponent<Button>()->normalColor = {128, 128, 128, 255};
             });
    ASSERT_TRUE(outcome.ok) << outcome.line << ": " << outcome.message;
    const Shot& plain = shots.at("plain");
    ScreenRect rect = plain.rects.at("Canvas/PlayButton");
    ASSERT_EQ(plain.picture.size, glm::ivec2(1280, 720));
    ASSERT_GT(rect.size.x, 100.0f);
    // Left of the label, halfway down: the sprite's own colour there, untinted.
    Image8 sprite(kAssets / "ui/button.png");
    // The same fractions, 0.15 across and 0.5 down, pick the texel here and the screen point
    // below. They match because the sprite is stretched over the whole rect.
    const unsigned char* texel = sprite.at(0.15f, 0.5f);
    Rgb want{texel[0], texel[1], texel[2]};
    glm::vec2 at = rect.min + rect.size * glm::vec2(0.15f, 0.5f);
    Rgb found = rgbAt(plain.picture, at);
    EXPECT_TRUE(near(found, want, 8)) << "found " << show(found) << ", the sprite has " << show(want);
    Rgb tinted = rgbAt(shots.at("tinted").picture, at);
    // A tint multiplies each channel by its share of 255: a sprite channel of 200 under a tint of
    // 128 becomes 200 * 128 / 255 = 100.
    Rgb half{want.r * 128 / 255, want.g * 128 / 255, want.b * 128 / 255};
    EXPECT_TRUE(near(tinted, half, 8)) << "found " << show(tinted) << ", want " << show(half);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(WindowTest, ALevelDrawsTheTownTheTimerAndTheFailPopupOverTheCentre) {
    // The settings come before the scene line, so the level loads with them already in place. The
    // two pictures are taken either side of the key tap that brings the fail popup.
    auto outcome = play(R"(
        setting openlevel 1
        setting key 1
        scene 1
        until shown "Level 1/UI/PopCanvas/StartOKButton" max 14
        click "Level 1/UI/PopCanvas/StartOKButton"
        step 2
        screenshot playing
        key tap 0
        until shown "Level 1/UI/PopCanvas/LevelFailPopup" max 3
        step
        screenshot failed
    )",
                        {"Level 1/UI/HUD/TimerPanel/TimeText", "Level 1/UI/PopCanvas/LevelFailPopup"});
    ASSERT_TRUE(outcome.ok) << outcome.line << ": " << outcome.message;

    // The 3D view is a picture, not one flat colour.
    const Picture& playing = shots.at("playing").picture;
    std::set<int> colours;
    // Takes the middle three fifths of the height, rows 144 to 575 of 720, and every third pixel
    // each way.
    for (int y = playing.size.y / 5; y < playing.size.y * 4 / 5; y += 3)
        for (int x = 0; x < playing.size.x; x += 3) {
            const unsigned char* p = playing.at(x, y);
            // Each channel is cut to 32 steps and the three are packed into one number: (200, 100,
            // 50) becomes steps 25, 12 and 6. Shades that differ by a hair mostly fall together,
            // so slight noise on a flat colour does not pass for a picture.
            colours.insert((p[0] / 8) << 10 | (p[1] / 8) << 5 | (p[2] / 8));
        }
    EXPECT_GT(colours.size(), 200u);

    // The timer's text is drawn in its rect: white letters over the sky.
    ScreenRect timer = shots.at("playing").rects.at("Level 1/UI/HUD/TimerPanel/TimeText");
    int letters = 0;
    for (int y = static_cast<int>(timer.min.y); y < static_cast<int>(timer.min.y + timer.size.y); ++y)
        for (int x = static_cast<int>(timer.min.x); x < static_cast<int>(timer.min.x + timer.size.x); ++x) {
            const unsigned char* p = playing.at(x, y);
            // All three channels must be nearly full, so a blue sky does not count as a letter.
            // The comparison adds 1 or 0.
            letters += p[0] > 235 && p[1] > 235 && p[2] > 235;
        }
    EXPECT_GT(letters, 40) << "the timer's text area is empty";

    // The fail popup's panel covers the middle of the screen: its colour, blended over
    // whatever is behind it by the sprite's alpha.
    const Shot& failed = shots.at("failed");
    ScreenRect popup = failed.rects.at("Level 1/UI/PopCanvas/LevelFailPopup");
    glm::vec2 centre = glm::vec2(failed.picture.size) * 0.5f;
    EXPECT_TRUE(popup.contains(centre));
    Image8 panel(kAssets / "ui/panel.png");
    const unsigned char* texel = panel.at(0.5f, 0.5f);
    float alpha = texel[3] / 255.0f;
    // Looks at 45 points, 5 rows of 9, around the centre, so one odd pixel behind the panel does
    // not decide the result.
    for (int dy = -10; dy <= 10; dy += 5)
        for (int dx = -40; dx <= 40; dx += 10) {
            const unsigned char* p =
                failed.picture.at(static_cast<int>(centre.x) + dx, static_cast<int>(centre.y) + dy);
            for (int c = 0; c < 3; ++c) {
                // What lies behind is unknown, so the blend is only bounded: black behind gives
                // the low end, white the high. A texel channel of 100 at alpha 0.8 must land
                // between 80 and 131.
                float low = alpha * texel[c], high = alpha * texel[c] + (1.0f - alpha) * 255.0f;
                // The 2 leaves room for rounding in the blend and in the 8-bit picture.
                EXPECT_GE(p[c] + 2.0f, low) << "channel " << c << " at " << dx << ", " << dy;
                EXPECT_LE(p[c] - 2.0f, high) << "channel " << c << " at " << dx << ", " << dy;
            }
        }
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(WindowTest, TheLoadingBarFillsAsTheLevelLoads) {
    // Which frame catches the bar partly full is not known beforehand, so a picture is taken on
    // five frames running and the useful ones are picked out below.
    auto outcome = play(R"(
        scene Loading
        screenshot f0
        step
        screenshot f1
        step
        screenshot f2
        step
        screenshot f3
        step
        screenshot f4
        until scene 1 max 3
    )",
                        {"Canvas/LoadingBar"});
    ASSERT_TRUE(outcome.ok) << outcome.line << ": " << outcome.message;
    Image8 bar(kAssets / "ui/loading_bar.png");
    int measured = 0;
    for (auto& [name, shot] : shots) {
        if (!shot.fills.count("Canvas/LoadingBar")) continue;  // scene 1 had taken over
        float fill = shot.fills.at("Canvas/LoadingBar");
        // Near the ends the check would prove little: at a fill of 0.05, a bar that was not drawn
        // at all would still be within the 0.06 allowed below.
        if (fill <= 0.05f || fill >= 0.95f) continue;
        ++measured;
        // Along the bar's middle, the columns that show the bar's sprite are the filled part.
        ScreenRect rect = shot.rects.at("Canvas/LoadingBar");
        int y = static_cast<int>(rect.min.y + rect.size.y * 0.5f), drawn = 0, columns = 0;
        // Two pixels are left out at each end, where the rect's edge may fall inside a pixel and
        // mix with the background.
        for (int x = static_cast<int>(rect.min.x) + 2; x < static_cast<int>(rect.min.x + rect.size.x) - 2;
             ++x, ++columns) {
            // Samples at the pixel's centre, hence the half. In a bar that starts at 100 and is
            // 400 wide, pixel 200 maps to u = 100.5 / 400, about 0.25.
            const unsigned char* texel = bar.at((x + 0.5f - rect.min.x) / rect.size.x, 0.5f);
            // A column counts as drawn when the screen shows the sprite's colour for that very
            // column, so a sprite squeezed into the filled part, not cut off, would not match
            // where its colours vary.
            drawn += near(rgbAt(shot.picture, {x, y}), {texel[0], texel[1], texel[2]}, 12);
        }
        // The share of matching columns is the fill as seen: 198 of 396 columns is 0.5.
        EXPECT_NEAR(static_cast<float>(drawn) / columns, fill, 0.06f) << name;
    }
    // Without this, a run in which the loop skipped all the pictures would pass having checked
    // nothing.
    EXPECT_GE(measured, 1) << "no picture caught the bar between empty and full";
}

TEST_F(WindowTest, BrokenAssetsAreMagentaOrSilentWithOneErrorLineEachAndTheGameGoesOn) {
    fs::path assets = app::makeTemporaryFolder("truant-window-broken");
    // An output stream does not create folders, so the parent is made first. Binary mode keeps the
    // bytes as given.
    auto write = [&](const std::string& name, const std::string& text) {
        fs::create_directories((assets / name).parent_path());
        std::ofstream(assets / name, std::ios::binary) << text;
    };
    // The game's own font is there; everything else named is missing or garbage.
    fs::create_directories(assets / "fonts");
    fs::copy_file(kAssets / "fonts/DejaVuSans-Bold.ttf", assets / "fonts/DejaVuSans-Bold.ttf");
    write("bad/corrupt.png", "not a picture");
    // This is valid JSON, but "primitives" is a string where glTF wants an array, so reading must
    // fail on the content and not on the syntax.
    write("bad/corrupt.gltf", R"({"asset": {"version": "2.0"}, "meshes": [{"primitives": "no"}]})");
    // Carries the RIFF and WAVE marks of a real file with nonsense after them, so a look at the
    // marks alone would not find it out.
    write("bad/corrupt.wav", "RIFF....WAVEnonsense");
    write("bad/corrupt.ttf", "not a font");
    write("library.json", R"({"assets": {}})");
    write("build.json", R"({"scenes": [{"name": "Broken", "file": "broken.json"}]})");
    // Each bad file is used by one object, so each error can be matched to its user. The missing
    // wall texture is reached only through a material, and the error must still name the object,
    // Wall.
    write("broken.json", R"({"name": "Broken", "assets": {
        "gone": {"kind": "sprite", "file": "bad/gone.png"},
        "corrupt": {"kind": "sprite", "file": "bad/corrupt.png"},
        "wall": {"kind": "texture", "file": "bad/wall.png"},
        "wallMat": {"kind": "material", "texture": {"asset": "wall"}},
        "box": {"kind": "mesh", "primitive": "cube"},
        "lost": {"kind": "mesh", "file": "bad/lost.obj"},
        "garbled": {"kind": "mesh", "file": "bad/corrupt.gltf"},
        "hum": {"kind": "sound", "file": "bad/corrupt.wav"},
        "quiet": {"kind": "sound", "file": "bad/gone.ogg"},
        "face": {"kind": "font", "file": "bad/corrupt.ttf"}},
      "objects": [
        {"name": "Eye", "position": [0, 1, -6], "components": [{"type": "Camera", "fields": {"backgroundColor": [0, 0, 0, 255]}}]},
        {"name": "Wall", "position": [-2, 1, 0], "components": [{"type": "MeshRenderer", "fields": {"mesh": {"asset": "box"}, "material": {"asset": "wallMat"}}}]},
        {"name": "Lost", "position": [0, 1, 0], "components": [{"type": "MeshRenderer", "fields": {"mesh": {"asset": "lost"}}}]},
        {"name": "Garbled", "position": [2, 1, 0], "components": [{"type": "MeshRenderer", "fields": {"mesh": {"asset": "garbled"}}}]},
        {"name": "Hum", "components": [{"type": "AudioSource", "fields": {"clip": {"asset": "hum"}, "playOnEnable": true}}]},
        {"name": "Quiet", "components": [{"type": "AudioSource", "fields": {"clip": {"asset": "quiet"}, "playOnEnable": true}}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Gone", "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [20, 20], "size": [200, 100]},
           "components": [{"type": "Image", "fields": {"sprite": {"asset": "gone"}}}]},
          {"name": "Corrupt", "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [300, 20], "size": [200, 100]},
           "components": [{"type": "Image", "fields": {"sprite": {"asset": "corrupt"}}}]},
          {"name": "Words", "rect": {"anchor": [0, 1], "pivot": [0, 1], "position": [20, -20], "size": [600, 100]},
           "components": [{"type": "Text", "fields": {"text": "still readable", "font": {"asset": "face"}, "color": [255, 255, 255, 255]}}]}]}]})");
    // The second picture comes 30 steps later, to see that the placeholders stay and that a failed
    // load is not reported again on each frame.
    auto outcome = play(R"(
        step 3
        screenshot broken
        step 30
        screenshot later
    )",
                        {"Canvas/Gone", "Canvas/Corrupt"}, assets);
    ASSERT_TRUE(outcome.ok) << outcome.line << ": " << outcome.message;
    // Counts the error lines that name both the file and the object. The quotes are part of the
    // search, so a path that merely contains the name does not match.
    auto line = [&](const std::string& file, const std::string& object) {
        int n = 0;
        for (auto& e : errors)
            n += e.find("\"" + file + "\"") != std::string::npos && e.find("\"" + object + "\"") != std::string::npos;
        return n;
    };
    EXPECT_EQ(line("bad/gone.png", "Canvas/Gone"), 1);
    EXPECT_EQ(line("bad/corrupt.png", "Canvas/Corrupt"), 1);
    EXPECT_EQ(line("bad/wall.png", "Wall"), 1);
    EXPECT_EQ(line("bad/lost.obj", "Lost"), 1);
    EXPECT_EQ(line("bad/corrupt.gltf", "Garbled"), 1);
    EXPECT_EQ(line("bad/corrupt.wav", "Hum"), 1);
    EXPECT_EQ(line("bad/gone.ogg", "Quiet"), 1);
    EXPECT_EQ(line("bad/corrupt.ttf", "Canvas/Words"), 1);
    // Eight is the sum of the single lines checked above, so this rules out an error about
    // anything else.
    EXPECT_EQ(errors.size(), 8u) << ::testing::PrintToString(errors);
    for (const char* shot : {"broken", "later"}) {
        const Shot& s = shots.at(shot);
        for (const char* image : {"Canvas/Gone", "Canvas/Corrupt"}) {
            ScreenRect r = s.rects.at(image);
            // The placeholder must be plain magenta here, within 2 on each channel.
            EXPECT_TRUE(near(rgbAt(s.picture, r.min + r.size * 0.5f), {255, 0, 255}, 2)) << shot << " " << image;
        }
        // The 3D placeholders: magenta in the middle of the view.
        int magenta = 0;
        for (int y = 0; y < s.picture.size.y; y += 4)
            for (int x = 0; x < s.picture.size.x; x += 4) {
                const unsigned char* p = s.picture.at(x, y);
                // Lighting may darken the colour, so this takes any shade with red and blue strong
                // and close together and green low: (150, 10, 145) counts, (255, 60, 255) does
                // not.
                magenta += p[0] > 120 && p[1] < 40 && p[2] > 120 && std::abs(p[0] - p[2]) < 20;
            }
        EXPECT_GT(magenta, 400) << shot;
    }
    std::error_code ec;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    fs::remove_all(assets, ec);
}

TEST_F(WindowTest, EachFillMethodFillsFromItsOwnSide) {
    fs::path assets = app::makeTemporaryFolder("truant-window-fill");
    fs::create_directories(assets / "fonts");
    fs::copy_file(kAssets / "fonts/DejaVuSans-Bold.ttf", assets / "fonts/DejaVuSans-Bold.ttf");
    std::ofstream(assets / "build.json") << R"({"scenes": [{"name": "Fill", "file": "fill.json"}]})";
    // Gives the JSON of one white 300 by 300 image without a sprite, so whatever is drawn shows as
    // white. Only the place across, the method and the amount differ between the four.
    auto image = [](const char* name, float x, const char* method, float fill) {
        return std::string(R"({"name": ")") + name + R"(", "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [)" +
               std::to_string(x) + R"(, 100], "size": [300, 300]},
              "components": [{"type": "Image", "fields": {"color": [255, 255, 255, 255], "fillMethod": ")" +
               method + R"(", "fillAmount": )" + std::to_string(fill) + "}}]}";
    };
    // The images start 400 units apart and are 300 wide, so a gap of 100 keeps one from being read
    // as part of its neighbour.
    std::ofstream(assets / "fill.json")
        << R"({"name": "Fill", "objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" +
               image("Horizontal", 50, "horizontal", 0.5f) + ", " + image("Vertical", 450, "vertical", 0.5f) + ", " +
               image("Radial", 850, "radial", 0.25f) + ", " + image("Empty", 1250, "radial", 0.0f) + "]}]}";
    auto outcome = play("step\nscreenshot fill",
                        {"Canvas/Horizontal", "Canvas/Vertical", "Canvas/Radial", "Canvas/Empty"}, assets);
    ASSERT_TRUE(outcome.ok) << outcome.line << ": " << outcome.message;
    const Shot& shot = shots.at("fill");
    // Which quarters of each image are drawn: top-left, top-right, bottom-left, bottom-right.
    auto quarters = [&](const char* path) {
        ScreenRect r = shot.rects.at(path);
        std::string drawn;
        // Reads the middle of each quarter, well away from the edges where a half or quarter fill
        // ends. The places come from the measured rect, so the canvas's scale does not matter.
        for (glm::vec2 at :
             {glm::vec2(0.25f, 0.25f), glm::vec2(0.75f, 0.25f), glm::vec2(0.25f, 0.75f), glm::vec2(0.75f, 0.75f)})
            drawn += rgbAt(shot.picture, r.min + r.size * at).r > 200 ? "#" : ".";
        return drawn;
    };
    EXPECT_EQ(quarters("Canvas/Horizontal"), "#.#.") << "from the left";
    EXPECT_EQ(quarters("Canvas/Vertical"), "..##") << "from the bottom";
    // A quarter of a turn clockwise from the top sweeps just the top-right quarter, the second of
    // the four marks.
    EXPECT_EQ(quarters("Canvas/Radial"), ".#..") << "clockwise from the top";
    EXPECT_EQ(quarters("Canvas/Empty"), "....");
    std::error_code ec;
    fs::remove_all(assets, ec);
}

// What a script's trace is, frame by frame, headless or in the window.
class TraceOnly : public playtest::FrontEnd {
public:
    // Adds nothing to the run but the trace writer, which makes it the headless side of the
    // comparison. The stream must outlive this object.
    TraceOnly(Engine& engine, std::ostream& out) : writer_(engine, out) {}

private:
    app::TraceWriter writer_;
};

TEST_F(WindowTest, TheSameScriptGivesTheSameTraceHeadlessAndInTheWindow) {
    std::ifstream in(kAssets / "window/flow.playtest");
    std::stringstream script;
    script << in.rdbuf();
    auto outcome = play(script.str(), {}, kAssets);
    ASSERT_TRUE(outcome.ok) << outcome.line << ": " << outcome.message;
    // Shots are kept by name, so this counts ten different names and shows that the script took
    // its pictures in the window run.
    EXPECT_EQ(shots.size(), 10u);

    std::stringstream headless;
    playtest::GameOptions options;
    options.assetsDir = kAssets;
    // This run writes to a stream of its own, leaving the fixture's trace from the window run as
    // it was.
    options.frontEnd = [&](Engine& engine) { return std::make_unique<TraceOnly>(engine, headless); };
    auto again = playtest::runScript(script.str(), kAssets / "window", options);
    ASSERT_TRUE(again.ok) << again.line << ": " << again.message;

    // Split into lines so that a mismatch is reported line by line, not as two long strings.
    std::vector<std::string> window, plain;
    std::string l;
    while (std::getline(trace, l)) window.push_back(l);
    while (std::getline(headless, l)) plain.push_back(l);
    // Guards the comparison below, which two empty traces would pass.
    EXPECT_GT(window.size(), 20u);
    EXPECT_EQ(window, plain);
}

}  // namespace
}  // namespace truant::window
