/*
 * Plays the engine's dialog for a test: keeps every question, subject and busy step, answers by
 * position in the table, and sets the stop event when the chosen step begins.
 */
#include "support/scripted_dialog.h"

ScriptedDialog::ScriptedDialog(std::vector<bool> answers, BusyStep stopAt)
    : answers_(std::move(answers)), stopAt_(stopAt), stopEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

bool ScriptedDialog::Ask(Question question, const WString& subject) {
    asked.push_back(question);
    subjects.push_back(subject);
    // With two answers, the third question makes size 3 exceed 2, so the answer is No and
    // answers_[2] is never read.
    return asked.size() <= answers_.size() && answers_[asked.size() - 1];
}

void ScriptedDialog::Busy(BusyStep step) {
    steps.push_back(step);
    if (step == stopAt_) SetEvent(stopEvent_.Get());
}
