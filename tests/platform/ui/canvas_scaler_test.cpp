/*
 * Checks how a canvas turns reference units into pixels, by measuring a 100 by 100 rectangle under
 * it. The same rectangle is measured first without a scaler and then under changing scaler
 * settings, with no frame stepped in between.
 */
#include <gmock/gmock.h>

#include "platform/ui/widgets.h"
#include "support/harness.h"

namespace truant {
namespace {

using CanvasScalerTest = testing::EngineTest;

TEST_F(CanvasScalerTest, TheCanvasScalerSetsReferenceAndBlend) {
    GameObject& canvas = make("Canvas");
    canvas.addComponent<Canvas>();
    GameObject& button = make("Button", &canvas);
    RectTransform& rect = button.addComponent<RectTransform>();
    rect.size = {100.0f, 100.0f};
    // A square screen gives width and height different ratios, so a mix-up shows: 640x480 is 2 by
    // width but 2.67 by height.
    glm::vec2 screen{1280.0f, 1280.0f};
    // Without a scaler: 1920x1080 and the geometric mean of the two ratios.
    float mean = std::sqrt((1280.0f / 1920.0f) * (1280.0f / 1080.0f));
    EXPECT_NEAR(rect.screenRect(screen).size.x, 100.0f * mean, 1e-3f);
    CanvasScaler& scaler = canvas.addComponent<CanvasScaler>();
    struct Case {
        glm::vec2 reference;
        float match;
        float scale;
    } cases[] = {
        {{1920.0f, 1080.0f}, 0.5f, mean}, {{640.0f, 480.0f}, 0.0f, 2.0f},  // by width
        {{640.0f, 320.0f}, 1.0f, 4.0f},                                    // by height
        {{640.0f, 320.0f}, 7.0f, 4.0f},                                    // clamped to height
        {{0.0f, 320.0f}, 0.5f, 0.0f},                                      // a bad reference draws nothing
    };
    // The settings are read again at each screenRect call, so assigning the fields is enough.
    for (const Case& c : cases) {
        scaler.referenceResolution = c.reference;
        scaler.matchWidthOrHeight = c.match;
        EXPECT_NEAR(rect.screenRect(screen).size.y, 100.0f * c.scale, 1e-3f) << c.reference.x << " " << c.match;
    }
}

}  // namespace
}  // namespace truant
