#pragma once
// The Reset button: removes what the Apply wrote, after a confirmation.

void ResetWorkflow();
