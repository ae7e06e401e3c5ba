#pragma once
// The window's side of the engine's dialog: answers in words and boxes, the
// busy step on the status card and the controls, the machine's status on
// the card.
#include "engine/user_dialog.h"

#include <windows.h>

// The main window as the dialog of its actions.
UserDialog& WindowDialog();
// The user asked to stop the wait that may be stopped.
void RequestStopWaiting();

// A message box owned by the main window. Input queued before it cannot
// answer it, and once it is read the focus goes back where it was. Returns
// the button pressed.
int ShowBox(const WString& text, const WString& caption, UINT style);

// Reads the status from disk and shows it; the found key goes into an
// empty key field.
void RefreshStatus();
// The status card's words for the state's machine status, in the current
// language; the key field stays as it is.
void WordStatus();
