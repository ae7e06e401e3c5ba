#pragma once
// The real main window shown on the virtual display, driven by real input
// and read back from the screen.
#include "support/test_support.h"
#include "support/ui_fixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

class ShownWindowTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    HelperLog log{prefix};
    WString classic = prefix.Track(prefix.local + L"\\Claude-3p");
    MainWindowFixture window;

    void SetUp() override {
        // The pointer may still rest where an earlier test left it.
        SetCursorPos(0, 0);
        ShowWindow(g_state.mainHwnd, SW_SHOWNORMAL);
        SetForegroundWindow(g_state.mainHwnd);
        SetFocus(g_state.keyEdit);
        Settle();
    }

    static void Settle() {
        for (int i = 0; i < 5; ++i) {
            MainWindowFixture::Pump();
            Sleep(30);
        }
        UpdateWindow(g_state.mainHwnd);
    }

    // Real mouse input at a client point; safe from any thread.
    static void InjectMouse(DWORD flags, int x, int y) {
        POINT point{x, y};
        ClientToScreen(g_state.mainHwnd, &point);
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(point.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
        input.mi.dy = MulDiv(point.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
        input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
        SendInput(1, &input, sizeof input);
    }
    static void SendMouse(DWORD flags, int x = 0, int y = 0) {
        InjectMouse(flags, x, y);
        Settle();
    }
    static void MoveTo(int x, int y) { SendMouse(0, x, y); }
    static void Press(int x, int y) { SendMouse(MOUSEEVENTF_LEFTDOWN, x, y); }
    static void Release(int x, int y) { SendMouse(MOUSEEVENTF_LEFTUP, x, y); }
    static void Click(int x, int y) {
        Press(x, y);
        Release(x, y);
    }

    // A real key press, with a modifier held (VK_MENU for Alt, VK_SHIFT) if given.
    static void Key(WORD key, WORD modifier = 0) {
        std::vector<INPUT> inputs;
        const auto add = [&inputs](WORD vk, DWORD flags) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = vk;
            input.ki.dwFlags = flags;
            inputs.push_back(input);
        };
        if (modifier) add(modifier, 0);
        add(key, 0);
        add(key, KEYEVENTF_KEYUP);
        if (modifier) add(modifier, KEYEVENTF_KEYUP);
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        Settle();
    }

    // What the screen shows in a client rectangle, as 32-bit pixels.
    static std::vector<DWORD> Region(const RECT& r) {
        Settle();
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        POINT origin{r.left, r.top};
        ClientToScreen(g_state.mainHwnd, &origin);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
        SelectObject(memory, previous);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
        GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return pixels;
    }

    // The colour on the screen at a client point of the window.
    static COLORREF Pixel(int x, int y) {
        Settle();
        return ScreenPixel(g_state.mainHwnd, x, y);
    }
};
