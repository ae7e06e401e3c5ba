#pragma once
// Waiting on the window's thread while the window stays alive.
#include <windows.h>

// A wait that the user may end. While it lasts, the window's input is
// handed to deliver, so that the one control that stops it can be used;
// the window sets stopEvent. Both empty: the wait cannot be stopped.
struct WaitStop {
    HANDLE stopEvent = nullptr;
    void (*deliver)(const MSG& message) = nullptr;
};

// Waits up to waitMs for handle to be signalled (with no handle, the whole
// time) while the window stays alive: paint messages and messages that
// other threads send are handled, input stays queued and no action runs.
// A quit message ends the wait, and is put back. With a stop, the window's
// input is delivered too, and the stop event ends the wait: then false.
bool WaitResponsively(HANDLE handle, unsigned long waitMs, const WaitStop& stop = {});
