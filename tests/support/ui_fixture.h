#pragma once
// The real main window for workflow tests, and a watcher that finds the
// message boxes the workflows show, records them and answers them.
#include "host/text_files.h"
#include "ui/window_state.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

struct SeenBox {
    WString text;
    WString caption;
    UINT icon = 0;       // MB_ICONERROR, MB_ICONWARNING, MB_ICONINFORMATION, MB_ICONQUESTION or 0
    UINT buttons = 0;    // MB_OK or MB_YESNO
    int defaultButton = 0;  // IDOK, IDYES, IDNO: what Enter answers
    bool ownedByMainWindow = false;
    // Still there when the watcher answered it, however long it waited.
    bool stayedOpen = false;
};

// An answer that presses the Enter key, as a user would, instead of naming a button.
inline constexpr int PressEnter = 0;

// Watches the calling thread's message boxes from a second thread. Each box
// is answered with the next of answers (IDOK once they run out), once it
// has been up for answerAfterMs.
class MessageBoxWatcher {
public:
    explicit MessageBoxWatcher(std::vector<int> answers = {}, DWORD answerAfterMs = 0);
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;
    std::vector<SeenBox> Boxes();

private:
    void Watch();
    void Answer(HWND box);

    DWORD uiThread_;
    std::vector<int> answers_;
    DWORD answerAfterMs_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<SeenBox> boxes_;
    std::thread thread_;
};

// Creates the fonts and the real main window (not shown), as start-up does,
// and takes them down again. The window state starts fresh.
class MainWindowFixture {
public:
    MainWindowFixture();
    ~MainWindowFixture();
    MainWindowFixture(const MainWindowFixture&) = delete;
    MainWindowFixture& operator=(const MainWindowFixture&) = delete;

    void TypeKey(const WString& text);
    WString KeyFieldText() const;
    wchar_t PasswordCharacter() const;
    // Handles the window's pending messages (paint and the like).
    static void Pump();
};

// A real key press and release of vk; safe from any thread.
void PressKey(WORD vk);

// The colour on the screen at a client point of a window.
COLORREF ScreenPixel(HWND window, int x, int y);

// An Apply's answer without the lines of its test messages, which come
// last when every message got through.
WString WithoutProofLines(const WString& text);

// Expects exactly one box with these texts and style; an Apply's answer
// whose test messages all got through, whatever their lines say.
void ExpectOneBox(const std::vector<SeenBox>& boxes, const wchar_t* text, const wchar_t* caption, UINT icon);
