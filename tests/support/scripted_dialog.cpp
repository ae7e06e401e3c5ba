#include "support/scripted_dialog.h"

ScriptedDialog::ScriptedDialog(std::vector<bool> answers, BusyStep stopAt)
    : answers_(std::move(answers)), stopAt_(stopAt), stopEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

bool ScriptedDialog::Ask(Question question) {
    asked.push_back(question);
    return asked.size() <= answers_.size() && answers_[asked.size() - 1];
}

void ScriptedDialog::Busy(BusyStep step) {
    steps.push_back(step);
    if (step == stopAt_) SetEvent(stopEvent_.Get());
}
