#pragma once
// The engine's dialog as a test plays it: questions answered from a table,
// and everything the engine said kept to be checked. No window, no display.
#include "engine/user_dialog.h"
#include "host/handles.h"

#include <vector>

class ScriptedDialog final : public UserDialog {
public:
    // answers: Yes or No to each question in turn; No once they run out.
    // stopAt: the user stops the wait as soon as this step begins.
    explicit ScriptedDialog(std::vector<bool> answers = {}, BusyStep stopAt = BusyStep::None);

    void Tell(const Answer& answer) override { told.push_back(answer); }
    bool Ask(Question question, const WString& subject) override;
    void Busy(BusyStep step) override;
    void StatusChanged(const MachineStatus& status) override { statuses.push_back(status); }
    WaitStop StopControl() override { return {stopEvent_.Get(), nullptr}; }

    std::vector<Answer> told;
    std::vector<Question> asked;
    std::vector<WString> subjects;
    std::vector<BusyStep> steps;
    std::vector<MachineStatus> statuses;

private:
    std::vector<bool> answers_;
    BusyStep stopAt_;
    KernelHandle stopEvent_;
};
