#include "host/responsive_wait.h"

#include <algorithm>

namespace {

// Handles what may be handled while waiting: paint and, with a stop, the
// window's input. False when the quit message came: it goes back for the
// message loop, and nothing more is waited for.
bool HandleWaitingMessages(const WaitStop& stop) {
    // Peeking also delivers what other threads send; without a stop, input
    // stays queued.
    const UINT first = stop.deliver ? 0 : WM_PAINT;
    const UINT last = stop.deliver ? 0 : WM_PAINT;
    MSG message;
    for (int i = 0; i < 32 && PeekMessageW(&message, nullptr, first, last, PM_REMOVE); ++i) {
        // The quit message comes whatever the range.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (stop.deliver) {
            stop.deliver(message);
        } else {
            DispatchMessageW(&message);
        }
    }
    return true;
}

}  // namespace

bool WaitResponsively(HANDLE handle, unsigned long waitMs, const WaitStop& stop) {
    HANDLE handles[2] = {};
    DWORD count = 0;
    if (handle) handles[count++] = handle;
    if (stop.stopEvent) handles[count++] = stop.stopEvent;
    const DWORD wakeFor = QS_PAINT | QS_SENDMESSAGE | (stop.deliver ? QS_ALLINPUT : 0);
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
        // Short slices: a thread that looks at its queue at least this often
        // is not taken for hung.
        const DWORD slice = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 200));
        const DWORD woke = MsgWaitForMultipleObjects(count, count ? handles : nullptr, FALSE, slice, wakeFor);
        if (woke < WAIT_OBJECT_0 + count) return handles[woke - WAIT_OBJECT_0] != stop.stopEvent;
        if (!HandleWaitingMessages(stop)) return true;
    }
    return true;
}
