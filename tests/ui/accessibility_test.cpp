// What a screen reader finds: every function by its label in both
// languages, the key field by its name, and the status card's text, read
// through MSAA (oleacc) as Narrator and NVDA read them.
#include "ui/window_proc.h"

#include "engine/gateway_profile.h"
#include "engine/status.h"
#include "support/test_support.h"
#include "support/ui_fixture.h"
#include "ui/text_catalogue.h"
#include "ui/window_dialog.h"

#include <gtest/gtest.h>
#include <oleacc.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// mingw's liboleacc.a gives this name an import thunk, not the GUID.
const IID AccessibleInterface = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Name, role and state of one control's client object; role and state stay 0 when they cannot be
// read.
struct Accessible {
    WString name;
    long role = 0;
    long state = 0;
};

// Each part is read separately for CHILDID_SELF, and a failed part keeps its default. A window
// without an accessible object reads as an empty name with role and state 0.
Accessible Read(HWND control) {
    Accessible read;
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, OBJID_CLIENT, AccessibleInterface,
                                          reinterpret_cast<void**>(&object)))) {
        return read;
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (SUCCEEDED(object->get_accName(self, &name)) && name) read.name = name;
    // SysFreeString accepts null, so this runs whether or not a name came back.
    SysFreeString(name);
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(object->get_accRole(self, &value)) && value.vt == VT_I4) read.role = value.lVal;
    // Cleared before reuse, so the role's variant is released before the state is read into the
    // same VARIANT.
    VariantClear(&value);
    if (SUCCEEDED(object->get_accState(self, &value)) && value.vt == VT_I4) read.state = value.lVal;
    VariantClear(&value);
    object->Release();
    return read;
}

// Every child of the window as the reader names it.
std::map<WString, HWND> NamedChildren() {
    std::map<WString, HWND> named;
    for (HWND child = GetWindow(g_state.mainHwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Either visibility check is enough. A later child with the same name replaces an earlier
        // one in the map, and unnamed children all share the empty key.
        if (IsWindowVisible(child) || (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)) named[Read(child).name] = child;
    }
    return named;
}

class AccessibilityTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    // StatePath(classic) is where these tests put a stored key before the window opens.
    WString classic = prefix.Track(prefix.local + L"\\Claude-3p");
    // MSAA calls need COM on this thread; the single-threaded apartment matches a UI thread, and
    // TearDown releases it.
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(AccessibilityTest, EveryFunctionTheFieldAndTheStatusByNameInBothLanguages) {
    // With a stored key, the card shows its first six and last four characters:
    // sk-velmora-secret-000000000042 is read as sk-vel, the hidden word, 0042.
    prefix.MakeFile(StatePath(classic), BuildStateDocument("sk-velmora-secret-000000000042"));
    MainWindowFixture window;
    const struct {
        BYTE language;
        std::vector<const wchar_t*> names;
        const wchar_t* status;
    } languages[] = {
        {1, {L"Áp dụng", L"Reset", L"Mở Claude", L"Hiện key", L"English", L"API key"},
         L"Trạng thái: Đã cấu hình — Key: sk-vel ẩn 0042"},
        {0, {L"Apply", L"Reset", L"Open Claude", L"Show key", L"Tiếng Việt", L"API key"},
         L"Status: Configured — Key: sk-vel hidden 0042"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.language ? "Vietnamese" : "English");
        // The Language action toggles, so it runs only when the current language differs from the
        // row's.
        if (g_state.UiLanguage != language.language) RunAction(HitId::Language);
        const std::map<WString, HWND> named = NamedChildren();
        // count gives 0 or 1, so a missing label fails with its own text printed.
        for (const wchar_t* name : language.names) EXPECT_TRUE(named.count(name)) << Narrow(name);
        EXPECT_TRUE(named.count(language.status)) << Narrow(language.status);
        // The field carries the label's name, so the reader says what to type.
        EXPECT_EQ(Narrow(Read(g_state.keyEdit).name), "API key");
    }
}

TEST_F(AccessibilityTest, ShowKeyIsACheckBoxWhoseStateIsRead) {
    MainWindowFixture window;
    EXPECT_EQ(SendMessageW(g_state.showKeyBox, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    RunAction(HitId::ShowKey);
    EXPECT_EQ(SendMessageW(g_state.showKeyBox, BM_GETCHECK, 0, 0), BST_CHECKED);
    const long state = Read(g_state.showKeyBox).state;
    // Windows says "checked"; Wine's proxy reads the button as a plain client.
    if (Read(g_state.showKeyBox).role == ROLE_SYSTEM_CHECKBUTTON) {
        EXPECT_TRUE(state & STATE_SYSTEM_CHECKED);
    }
    EXPECT_TRUE(g_state.showKey);
    // Showing the key does not change the language: the status name still begins with the
    // Vietnamese word.
    EXPECT_NE(Read(g_state.statusLabel).name.find(L"Trạng thái"), WString::npos);
}

// Every text the eye reads, as the reader reads it: in the window's order.
TEST_F(AccessibilityTest, EveryVisibleTextIsReadInReadingOrder) {
    MainWindowFixture window;
    RunAction(HitId::Language);
    ASSERT_EQ(g_state.UiLanguage, 0);
    std::vector<WString> read;
    for (HWND child = GetWindow(g_state.mainHwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Children are walked in z-order, the order a reader takes them.
        if (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) read.push_back(Read(child).name);
    }
    const WString expected[] = {UiText("sub"), L"Tiếng Việt", L"API key", L"Apply", L"Reset", L"Open Claude", L"Status: Not configured",
                                UiText("footer"), VersionText, UiText("gw")};
    size_t at = 0;
    for (const WString& name : read) {
        // This matches a subsequence. Other names may lie between expected ones, but each expected
        // text must come after the one before it. For example, {sub, X, Tiếng Việt} still advances
        // past X.
        if (at < std::size(expected) && name == expected[at]) ++at;
    }
    // min keeps the index in range when all texts were found; otherwise the message names the
    // first text not found in order.
    EXPECT_EQ(at, std::size(expected)) << "missing or out of order: " << Narrow(expected[std::min(at, std::size(expected) - 1)]);
}

TEST_F(AccessibilityTest, ApplyIsTheDefaultButton) {
    MainWindowFixture window;
    EXPECT_EQ(GetWindowLongW(g_state.applyButton, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    const Accessible apply = Read(g_state.applyButton);
    // Windows' proxy says "default"; Wine's reads the button as a plain client.
    if (apply.role == ROLE_SYSTEM_PUSHBUTTON) {
        EXPECT_TRUE(apply.state & STATE_SYSTEM_DEFAULT);
    }
    // The low word of DM_GETDEFID's answer is the default button's ID.
    EXPECT_EQ(LOWORD(SendMessageW(g_state.mainHwnd, DM_GETDEFID, 0, 0)), ApplyButtonId);
}

TEST_F(AccessibilityTest, AStoredKeyIsSelectedSoThatTypingReplacesIt) {
    prefix.MakeFile(StatePath(classic), BuildStateDocument("sk-stored-before"));
    MainWindowFixture window;
    // start and end start out as impossible values, so an unanswered EM_GETSEL cannot pass.
    DWORD start = 1;
    DWORD end = 0;
    SendMessageW(g_state.keyEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    // 16 is the length of sk-stored-before, so the whole stored key is selected.
    EXPECT_EQ(end, 16u);
}

// Windows whose client object reported a name change while the hook was set.
std::vector<HWND> g_renamed;
void CALLBACK NoteRename(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG, DWORD, DWORD) {
    if (object == OBJID_CLIENT) g_renamed.push_back(window);
}

TEST_F(AccessibilityTest, AChangedStatusIsAnnounced) {
    MainWindowFixture window;
    g_renamed.clear();
    // The hook runs in context and only for this process and thread. Name changes raised during
    // RefreshStatus are therefore collected before it is removed.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, GetModuleHandleW(nullptr),
                                         NoteRename, GetCurrentProcessId(), GetCurrentThreadId(), WINEVENT_INCONTEXT);
    // The machine is configured meanwhile, as by an Apply.
    prefix.MakeFile(StatePath(classic), BuildStateDocument("sk-announced-0001"));
    RefreshStatus();
    UnhookWinEvent(hook);
    EXPECT_NE(std::find(g_renamed.begin(), g_renamed.end(), g_state.statusLabel), g_renamed.end());
}

}  // namespace
