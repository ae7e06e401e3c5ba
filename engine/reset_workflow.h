#pragma once
// The Reset button: removes what the Apply wrote, once the user agrees.
#include "engine/user_dialog.h"

// Asks first; tells one answer when the user agreed.
void RunReset(UserDialog& dialog);
