// Starts a window program and prints the milliseconds until its window shows
// the background colour RGB(10,12,20) on the screen, then closes it.
//   first_paint PROGRAM.exe WINDOW_CLASS
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

// Takes the program path and its window class: with fewer arguments it returns 2, a failed start
// returns 3, and a window never seen painted returns 1 and prints -1.
int main() {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (count < 3) return 2;
    wchar_t commandLine[MAX_PATH + 2];
    // The path is quoted so that one with spaces stays a single program name, and it sits in a
    // writable array because CreateProcessW may change its command-line buffer.
    wsprintfW(commandLine, L"\"%s\"", args[1]);
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    // The clock starts before CreateProcessW, so the time includes starting the process.
    QueryPerformanceCounter(&start);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return 3;
    HDC screen = GetDC(nullptr);
    double elapsed = -1;
    // Polls about once a millisecond for at most 20000 tries, and stops once elapsed is set.
    for (int i = 0; i < 20000 && elapsed < 0; ++i) {
        HWND window = FindWindowW(args[2], nullptr);
        // A client-area point inside the 440x460 client of minimal_window; it is set afresh on
        // each try because ClientToScreen overwrites it in place.
        POINT point{430, 410};
        if (window && IsWindowVisible(window) && ClientToScreen(window, &point) &&
            GetPixel(screen, point.x, point.y) == RGB(10, 12, 20)) {
            QueryPerformanceCounter(&now);
            elapsed = 1000.0 * (now.QuadPart - start.QuadPart) / frequency.QuadPart;
            PostMessageW(window, WM_CLOSE, 0, 0);
        }
        Sleep(1);
    }
    ReleaseDC(nullptr, screen);
    // Waits up to ten seconds for the closed program to end before the handles are closed.
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    std::printf("%.1f\n", elapsed);
    return elapsed < 0 ? 1 : 0;
}
