// The window at 150 % (144 DPI): the 96-DPI design, scaled by one half.
// CTest runs this program with the prefix's LogPixels set to 144.
#include "ui/window_proc.h"

#include "engine/gateway_profile.h"
#include "engine/status.h"
#include "ui/window_dialog.h"
#include "ui/display_scale.h"
#include "ui/shown_window_fixture.h"
#include "ui/text_catalogue.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

class HighDpiTest : public ShownWindowTest {
protected:
    void SetUp() override {
        // A fatal failure in SetUp ends it before ShownWindowTest::SetUp runs, so no window is
        // shown at a wrong scale.
        ASSERT_EQ(SystemDpi(), 144u) << "run with the display at 144 DPI";
        ShownWindowTest::SetUp();
    }

    // Integer midpoint, with the division rounding toward zero.
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
};

TEST_F(HighDpiTest, ClientAreaAndKeyEditAreScaled) {
    EXPECT_EQ(g_state.dpi, 144u);
    RECT client{};
    GetClientRect(g_state.mainHwnd, &client);
    // At 1.5 times, 660 by 690 stands for a 440 by 460 design.
    EXPECT_EQ(client.right, 660);
    EXPECT_EQ(client.bottom, 690);
    RECT edit{};
    GetWindowRect(g_state.keyEdit, &edit);
    MapWindowPoints(nullptr, g_state.mainHwnd, reinterpret_cast<POINT*>(&edit), 2);
    // 45, 204, 570 and 36 are 30, 136, 380 and 24 times 1.5.
    EXPECT_EQ(edit.left, 45);
    EXPECT_EQ(edit.top, 204);
    EXPECT_EQ(edit.right - edit.left, 570);
    EXPECT_EQ(edit.bottom - edit.top, 36);
}

TEST_F(HighDpiTest, PaletteColoursStandAtTheScaledPlaces) {
    // Each point is the colour test's 96-DPI point times 1.5: Apply's (32, 240) becomes (48, 360),
    // and the divider's y of 87 becomes 130.5, sampled at 131.
    EXPECT_EQ(Pixel(450, 15), Palette::HeaderBackground);
    EXPECT_EQ(Pixel(300, 131), Palette::Outline) << "the header divider";
    EXPECT_EQ(Pixel(48, 360), Palette::Accent) << "the Apply button";
    EXPECT_EQ(Pixel(48, 495), Palette::Surface) << "the status card";
    EXPECT_EQ(Pixel(645, 615), Palette::WindowBackground);
    prefix.MakeFile(StatePath(classic), BuildStateDocument("sk-scaled"));
    RefreshStatus();
    // Once a stored key is found, the same point on the card is painted OkSurface.
    EXPECT_EQ(Pixel(48, 495), Palette::OkSurface);
}

TEST_F(HighDpiTest, EveryButtonAnswersAtItsScaledCentre) {
    const POINT language = Centre(g_state.languageRect);
    EXPECT_EQ(language.x, 588);
    Click(language.x, language.y);
    EXPECT_EQ(g_state.UiLanguage, 0);

    const POINT showKey = Centre(g_state.showKeyRect);
    Click(showKey.x, showKey.y);
    EXPECT_TRUE(g_state.showKey);

    struct Case {
        const char* name;
        RECT area;
        const char* caption;
    } cases[] = {
        {"Apply", g_state.applyRect, "fail"},
        {"Reset", g_state.resetRect, "rst_t"},
        {"Open Claude", g_state.openRect, "fail"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const POINT centre = Centre(row.area);
        // Every box is answered No, so Reset's question is declined and the loop carries on to the
        // next button.
        MessageBoxWatcher boxes({IDNO});
        Click(centre.x, centre.y);
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(Narrow(boxes.Boxes()[0].caption), Narrow(UiText(row.caption)));
    }
}

}  // namespace
