/*
 * Drives the shown main window through its fixture and checks what it paints and what the shared
 * g_state records. The tests read pixels at fixed client points and move, press, release and click
 * the mouse, or type and send keys. Then they compare the colours with the Palette and check
 * g_state fields such as hoverId, pressedId, showKey, UiLanguage and statusText. Status tests
 * write a state document under the fixture's prefix and call RefreshStatus before looking. Apply
 * tests put a FakeGateway in place and count its requests, while a MessageBoxWatcher records each
 * box shown. One test runs a helper process and a second thread during a slow Apply, and another
 * sends WM_DPICHANGED to check the layout at 144 DPI.
 */
#include "ui/window_proc.h"

#include "engine/apply_workflow.h"
#include "engine/gateway_profile.h"
#include "engine/status.h"
#include "ui/display_scale.h"
#include "ui/window_dialog.h"
#include "support/fake_gateway.h"
#include "support/test_support.h"
#include "support/ui_fixture.h"
#include "ui/shown_window_fixture.h"
#include "ui/text_catalogue.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

namespace {

// The window, Pixel, Region, the input helpers and g_state all come from ShownWindowTest.
class WindowTest : public ShownWindowTest {};

// Points inside each element that no text covers.
constexpr POINT BackgroundPoint{430, 410};
constexpr POINT HeaderPoint{300, 10};
constexpr POINT ApplyPoint{32, 240};
constexpr POINT ResetPoint{160, 240};
constexpr POINT CardPoint{32, 330};
// On the check box's edge, so this pixel shows ControlOutline while the key is hidden and Accent
// while it is shown.
constexpr POINT CheckBoxEdge{24, 183};
constexpr POINT LogoPoint{44, 26};

// With no hover, press or stored configuration, each element shows its base palette colour; (200,
// 87) lies on an outline.
TEST_F(WindowTest, ColoursOfTheQuietWindow) {
    EXPECT_EQ(Pixel(BackgroundPoint.x, BackgroundPoint.y), Palette::WindowBackground);
    EXPECT_EQ(Pixel(HeaderPoint.x, HeaderPoint.y), Palette::HeaderBackground);
    EXPECT_EQ(Pixel(200, 87), Palette::Outline);
    EXPECT_EQ(Pixel(ApplyPoint.x, ApplyPoint.y), Palette::Accent);
    EXPECT_EQ(Pixel(ResetPoint.x, ResetPoint.y), Palette::Surface);
    EXPECT_EQ(Pixel(CardPoint.x, CardPoint.y), Palette::Surface);
    EXPECT_EQ(Pixel(CheckBoxEdge.x, CheckBoxEdge.y), Palette::ControlOutline);
    EXPECT_EQ(Pixel(LogoPoint.x, LogoPoint.y), RGB(255, 255, 255)) << "the icon's white square";
}

// Hover and press change only Apply's fill; hoverId is set by the move alone, before any button
// goes down.
TEST_F(WindowTest, ButtonsFollowHoverAndPress) {
    MoveTo(80, 220);
    EXPECT_EQ(g_state.hoverId, HitId::Apply);
    EXPECT_EQ(Pixel(ApplyPoint.x, ApplyPoint.y), Palette::AccentHover);
    Press(80, 220);
    EXPECT_EQ(Pixel(ApplyPoint.x, ApplyPoint.y), Palette::AccentPressed);

    // Dragged onto Reset: Apply stays pressed, Reset shows the hover look.
    MoveTo(200, 220);
    EXPECT_EQ(Pixel(ApplyPoint.x, ApplyPoint.y), Palette::AccentPressed);
    EXPECT_EQ(Pixel(ResetPoint.x, ResetPoint.y), Palette::SurfaceHover);

    MessageBoxWatcher boxes;
    Release(200, 220);
    EXPECT_TRUE(boxes.Boxes().empty()) << "a drag from Apply to Reset runs nothing";
    EXPECT_EQ(Pixel(ApplyPoint.x, ApplyPoint.y), Palette::Accent);
    // Reset keeps its hover look after the release because the pointer still rests on it.
    EXPECT_EQ(Pixel(ResetPoint.x, ResetPoint.y), Palette::SurfaceHover);
    EXPECT_EQ(g_state.pressedId, HitId::None);
}

// The press starts on the button at (330, 220) and ends far off at (5, 450), so the pressed look
// lasts only while the button is held and no action runs.
TEST_F(WindowTest, SecondaryButtonPressedLook) {
    Press(330, 220);
    EXPECT_EQ(Pixel(258, 240), Palette::SurfacePressed);
    Release(5, 450);
    EXPECT_EQ(Pixel(258, 240), Palette::Surface);
}

// The card follows the state file at each refresh: OkSurface with OkOutline while the file exists,
// Surface with Outline after the tree is removed.
TEST_F(WindowTest, StatusCardShowsTheConfiguration) {
    prefix.MakeFile(StatePath(classic), BuildStateDocument("sk-card"));
    RefreshStatus();
    EXPECT_EQ(Pixel(CardPoint.x, CardPoint.y), Palette::OkSurface);
    EXPECT_EQ(Pixel(200, 264), Palette::OkOutline);
    RemoveTree(classic);
    RefreshStatus();
    EXPECT_EQ(Pixel(CardPoint.x, CardPoint.y), Palette::Surface);
    EXPECT_EQ(Pixel(200, 264), Palette::Outline);
}

// Compares pixel regions rather than text: the key line's pixels change when the check box is
// clicked and come back exactly on the second click.
TEST_F(WindowTest, KeyLineIsMaskedUnlessTheKeyIsShown) {
    prefix.MakeFile(StatePath(classic), BuildStateDocument("sk-velmora-secret-0042"));
    RefreshStatus();
    const RECT keyLine{52, 312, 402, 328};
    const std::vector<DWORD> masked = Region(keyLine);
    Click(30, 183);
    EXPECT_NE(Region(keyLine), masked);
    Click(30, 183);
    EXPECT_EQ(Region(keyLine), masked);
}

TEST_F(WindowTest, ShowKeyTogglesTheMask) {
    EXPECT_EQ(window.PasswordCharacter(), KeyMaskCharacter);
    Click(30, 183);
    EXPECT_TRUE(g_state.showKey);
    EXPECT_EQ(window.PasswordCharacter(), 0);
    EXPECT_EQ(Pixel(CheckBoxEdge.x, CheckBoxEdge.y), Palette::Accent);
    Click(100, 183);
    EXPECT_FALSE(g_state.showKey);
    EXPECT_EQ(window.PasswordCharacter(), KeyMaskCharacter);
    EXPECT_EQ(Pixel(CheckBoxEdge.x, CheckBoxEdge.y), Palette::ControlOutline);

    // Per the HitTest cases, the ShowKey area ends before x = 144, so (100, 183) toggles and (170,
    // 183) does not.
    Click(170, 183);
    EXPECT_FALSE(g_state.showKey) << "the label right of x = 144 is not clickable";
}

// The window starts in Vietnamese, and the language button names the other language: "EN" before
// the click and "VI" after it. UiLanguage reads 0 for English and 1 for Vietnamese.
TEST_F(WindowTest, LanguageButtonSwitchesEveryText) {
    prefix.MakeFile(StatePath(classic), BuildStateDocument("sk-lang"));
    RefreshStatus();
    EXPECT_STREQ(UiText("lang"), L"EN");
    // Labels that differ between the languages, and one that does not.
    const RECT changing[] = {{76, 50, 300, 68}, {46, 174, 120, 192}, {40, 214, 130, 240}, {270, 214, 400, 240},
                             {38, 274, 200, 292}, {52, 296, 250, 314}, {24, 350, 416, 400}};
    const RECT keyLabel{24, 104, 100, 122};
    std::vector<std::vector<DWORD>> vietnamese;
    for (const RECT& r : changing) vietnamese.push_back(Region(r));
    const std::vector<DWORD> keyLabelBefore = Region(keyLabel);

    // Hovering first checks the button's hover fill at (372, 50) before the click.
    MoveTo(390, 40);
    const COLORREF hovered = Pixel(372, 50);
    EXPECT_EQ(hovered, Palette::SurfaceHover);
    Click(390, 40);
    EXPECT_EQ(g_state.UiLanguage, 0);
    EXPECT_STREQ(UiText("lang"), L"VI");
    EXPECT_EQ(g_state.statusText, L"Configured");
    EXPECT_EQ(g_state.keyLine, L"Key: sk-lang");
    // The pointer leaves so that the language button's hover look does not enter the compared
    // regions.
    MoveTo(5, 450);
    for (size_t i = 0; i < std::size(changing); ++i) EXPECT_NE(Region(changing[i]), vietnamese[i]) << "label " << i;
    EXPECT_EQ(Region(keyLabel), keyLabelBefore);
    Click(390, 40);
    EXPECT_EQ(g_state.UiLanguage, 1);
    EXPECT_EQ(g_state.statusText, L"Đã cấu hình");
}

// A 401 from the gateway gives exactly one failure box and one request. The key field keeps the
// text as typed, spaces included.
TEST_F(WindowTest, EnterInTheKeyFieldRunsApplyOnce) {
    FakeGateway gateway(401, "{}");
    window.TypeKey(L" sk-enter-key ");
    SetFocus(g_state.keyEdit);
    MessageBoxWatcher boxes;
    Key(VK_RETURN);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(Narrow(boxes.Boxes()[0].caption), Narrow(UiText("fail")));
    EXPECT_EQ(gateway.Requests().size(), 1u);
    EXPECT_EQ(window.KeyFieldText(), L" sk-enter-key ");
}

// With no key typed, Enter on the window runs Apply, which reports the missing key in the starting
// language.
TEST_F(WindowTest, EnterOnTheWindowItselfRunsApply) {
    SetFocus(g_state.mainHwnd);
    MessageBoxWatcher boxes;
    Key(VK_RETURN);
    ExpectOneBox(boxes.Boxes(), L"Vui lòng nhập API key.", L"Thất bại", MB_ICONERROR);
}

// Runs the probe helper against the main window and waits for it to end.
void RunWindowProbe(POINT look) {
    // The probe's arguments are the window handle as a decimal number and the point to look at.
    WString commandLine = L"\"" + HelperPath(L"window_probe.exe") + L"\" " +
                          std::to_wstring(reinterpret_cast<UINT_PTR>(g_state.mainHwnd)) + L" " +
                          std::to_wstring(look.x) + L" " + std::to_wstring(look.y);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION probe{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &probe)) {
        return;
    }
    // Waits at most 20 seconds, then closes both handles whether or not the probe has ended.
    WaitForSingleObject(probe.hProcess, 20000);
    CloseHandle(probe.hThread);
    CloseHandle(probe.hProcess);
}

// The gateway holds its reply for 8 seconds. At 2.5 seconds the other thread runs the probe, sends
// Enter, injects a click on Reset and stamps the time. All of this must finish before RunAction
// returns.
TEST_F(WindowTest, WindowStaysAliveWhileAnActionWaits) {
    GatewayReply slow = Reply(200, ModelList({"deepseek-chat"}));
    slow.delayMs = 8000;
    FakeGateway gateway(slow);
    window.TypeKey(L"sk-slow-gateway-key");
    std::atomic<ULONGLONG> probed{0};
    std::thread other([&] {
        Sleep(2500);  // well inside the key check
        RunWindowProbe(HeaderPoint);
        // Sent, not posted: it reaches the window procedure during the wait.
        DWORD_PTR result = 0;
        SendMessageTimeoutW(g_state.mainHwnd, WM_KEYDOWN, VK_RETURN, 0, SMTO_NORMAL, 3000, &result);
        InjectMouse(MOUSEEVENTF_LEFTDOWN, 198, 227);  // Reset
        InjectMouse(MOUSEEVENTF_LEFTUP, 198, 227);
        probed = GetTickCount64();
    });
    // The watcher gets IDOK and IDNO as its answers; the final check that configured is still true
    // depends on a Reset box, if one appears, not going ahead.
    MessageBoxWatcher boxes({IDOK, IDNO});
    RunAction(HitId::Apply);
    const ULONGLONG applied = GetTickCount64();
    other.join();
    Settle();

    EXPECT_LT(probed.load(), applied) << "the probe did not run while the Apply waited";
    EXPECT_EQ(gateway.RequestsFor("/v1/models"), 1u) << "a second Apply started inside the first";
    const auto lines = log.Lines(L"probe.txt");
    // The probe reports three lines: how fast the window answered, the colour while covered, and
    // the colour after being uncovered.
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(lines[0].rfind("answered ", 0), 0u) << lines[0];
    // substr(9) skips "answered ", which is nine characters, and leaves the number, which must
    // stay under 1000.
    EXPECT_LT(std::stoi(lines[0].substr(9)), 1000) << lines[0];
    EXPECT_EQ(lines[1], "covered FF0000");
    EXPECT_EQ(lines[2], "uncovered 121624") << "the uncovered window was not repainted";
    const auto seen = boxes.Boxes();
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(Narrow(seen[0].caption), Narrow(UiText("ok_t"))) << "the Apply's own box comes first";
    // Any box after the first one must be Reset's, never a second Apply result.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(Narrow(seen[i].caption), Narrow(UiText("rst_t")));
    EXPECT_TRUE(g_state.configured) << "no Reset ran";
}

// The client rectangle and the key edit's place in client pixels.
RECT ClientArea() {
    RECT client{};
    GetClientRect(g_state.mainHwnd, &client);
    return client;
}

// MapWindowPoints with a count of 2 treats the RECT as its two corner POINTs and turns screen
// coordinates into client coordinates.
RECT KeyEditPlace() {
    RECT edit{};
    GetWindowRect(g_state.keyEdit, &edit);
    MapWindowPoints(nullptr, g_state.mainHwnd, reinterpret_cast<POINT*>(&edit), 2);
    return edit;
}

TEST_F(WindowTest, MovingToADisplayOfAnotherScaleLaysTheWindowOutAgain) {
    EXPECT_EQ(g_state.dpi, 96u);
    EXPECT_EQ(ClientArea().right, 440);
    // What Windows would suggest: the frame as it is around a 660 x 690 client.
    RECT frame{};
    GetWindowRect(g_state.mainHwnd, &frame);
    // The frame's width and height are taken as the window size minus the 440 x 460 client area at
    // 96 DPI.
    const int frameWidth = frame.right - frame.left - 440;
    const int frameHeight = frame.bottom - frame.top - 460;
    // 660 x 690 is 440 x 460 at 150 %, so accepting the suggested rectangle should give exactly
    // that client area.
    RECT suggested{100, 50, 100 + 660 + frameWidth, 50 + 690 + frameHeight};
    SendMessageW(g_state.mainHwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    Settle();

    EXPECT_EQ(g_state.dpi, 144u);
    EXPECT_EQ(ClientArea().right, 660);
    EXPECT_EQ(ClientArea().bottom, 690);
    const RECT edit = KeyEditPlace();
    EXPECT_EQ(edit.left, 45);
    EXPECT_EQ(edit.top, 204);
    EXPECT_EQ(edit.bottom - edit.top, 36);
    EXPECT_EQ(g_state.applyRect.left, 36);
    // Apply reaches down to y = 245 at 96 DPI (see the HitTest cases), so its exclusive bottom of
    // 246 becomes 369 at 150 %.
    EXPECT_EQ(g_state.applyRect.bottom, 369);
    LOGFONTW font{};
    GetObjectW(g_state.KeyFont, sizeof font, &font);
    EXPECT_EQ(font.lfHeight, 23) << "15 pixels at 150 %";
    // Icons drawn for the new scale, not stretched from the old ones.
    const auto width = [](HICON icon) {
        ICONINFO info{};
        if (!icon || !GetIconInfo(icon, &info)) return 0L;
        BITMAP bitmap{};
        GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        return bitmap.bmWidth;
    };
    EXPECT_EQ(width(g_state.logoIcon), 60) << "the 40-pixel logo at 150 %";
    const auto big = reinterpret_cast<HICON>(SendMessageW(g_state.mainHwnd, WM_GETICON, ICON_BIG, 0));
    EXPECT_EQ(big, g_state.bigIcon);
    EXPECT_EQ(width(big), SystemMetricForDpi(SM_CXICON, 144));
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(g_state.keyEdit, WM_GETFONT, 0, 0)), g_state.KeyFont);
    // ApplyPoint (32, 240) scaled by 1.5 is (48, 360), so the button is painted at its new place.
    EXPECT_EQ(Pixel(48, 360), Palette::Accent);
}

// Each area includes its top and left edges and excludes its right and bottom ones. Apply covers x
// 24 to 143, so (144, 220) hits nothing, and (416, 220) lies just past an area's right edge.
TEST(HitTest, EdgesBelongToTheAreaOnTheirTopLeftOnly) {
    MainWindowFixture window;
    struct Case {
        int x, y, id;
    } cases[] = {{24, 208, HitId::Apply},  {143, 245, HitId::Apply}, {144, 220, HitId::None},
                 {154, 208, HitId::Reset}, {416, 220, HitId::None},  {368, 28, HitId::Language},
                 {143, 193, HitId::ShowKey}, {150, 180, HitId::None}, {252, 245, HitId::OpenClaude}};
    for (const Case& row : cases) EXPECT_EQ(HitTest(g_state, row.x, row.y), row.id) << row.x << "," << row.y;
}

}  // namespace
