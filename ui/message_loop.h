#pragma once
// The message loop and what it does with input: the dialog keys for the
// window's controls, Enter for the focused button, the keyboard cues.
#include <windows.h>

// One message of the loop: the dialog keys go to the window's controls;
// everything else is translated and dispatched.
void ProcessMessage(const MSG& message);
// Runs until the quit message.
int RunMessageLoop();
// Drops the keys and clicks queued for this thread, so that none made while
// an action waited runs after it.
void DropQueuedInput();
// The keyboard is in use: underlines show, and with focusToo the focus ring.
void ShowKeyboardCues(bool focusToo);
