#include "engine/reset_workflow.h"

#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "engine/status.h"
#include "host/claude_desktop.h"
#include "host/config_roots.h"
#include "ui/text_catalogue.h"
#include "ui/window_state.h"

#include <windows.h>

namespace {

// The profile to apply again once ours is gone: the one applied before
// ours, while its file is still in the library; empty otherwise.
Utf8String ProfileToRestore(const WString& root) {
    const WString previous = FindJsonStringValue(ReadUtf8File(StatePath(root)), PreviousAppliedIdName);
    if (!IsProfileFileStem(previous) || !PathExists(root + ConfigLibraryPiece + L"\\" + previous + L".json")) return {};
    return WideToUtf8(previous);
}

// True when neither the profile nor the state file is left: a file that
// another program holds open can be neither deleted nor read, and still
// holds the key.
bool RemoveRootFiles(const WString& root, std::vector<WString>& backups) {
    const WString profile = ProfilePath(root);
    const WString state = StatePath(root);
    const Utf8String restored = ProfileToRestore(root);
    PutDesktopDocument(MetaPath(root), RemoveFromMeta(ReadFileIfReadable(MetaPath(root)), restored), backups);
    DeleteFileW(profile.c_str());
    DeleteFileW(state.c_str());
    return !PathExists(profile) && !PathExists(state);
}

void ShowFailure(const WString& text) { ShowMessageText(text, "fail", MB_OK | MB_ICONERROR); }

// The one answer of a Reset that went through: what is left and why, or
// done, with any file that was kept as a backup.
void ShowResetAnswer(bool rootsClean, ClaudeCodeClean claudeCode, const std::vector<Utf8String>& tokens,
                     const std::vector<WString>& backups) {
    if (claudeCode == ClaudeCodeClean::Refused) return ShowFailure(UiText("rst_cc"));
    if (claudeCode == ClaudeCodeClean::SettingsUnreadable) return ShowFailure(UiTextWith("rst_unread", ClaudeCodeSettingsPath()));
    if (claudeCode == ClaudeCodeClean::RecordUnreadable) return ShowFailure(UiTextWith("rst_rec", ClaudeCodeRecordPath()));
    // A file that could not be deleted or cleaned still holds the key: that
    // is no reset.
    if (g_state.configured || !rootsClean || claudeCode != ClaudeCodeClean::Clean) return ShowFailure(UiText("fail_w"));
    if (const WString backup = FindSettingsBackupHoldingOurValues(tokens); !backup.empty()) {
        return ShowFailure(UiText("rst_bak") + backup);
    }
    WString done = UiText("rst_ok");
    for (const WString& backup : backups) done += L"\n\n" + UiTextWith("n_desk_bak", backup);
    ShowMessageText(done, "rst_d", MB_ICONINFORMATION);
}

}  // namespace

void ResetWorkflow() {
    if (ShowMessage("rst_a", "rst_t", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES) return;

    SetBusyStep(BusyStep::Removing);
    RootList roots;
    FindConfigRoots(roots);
    std::vector<WString> backups;
    bool rootsClean = true;
    for (const WString& root : roots) rootsClean &= RemoveRootFiles(root, backups);
    RemoveExtensionStorage();
    // The record goes with the clean-up; what it knows of our tokens is
    // needed after it, to look at the backups.
    const std::vector<Utf8String> tokens = RecordedTokenFingerprints();
    const ClaudeCodeClean claudeCode = CleanClaudeCodeSettings();
    g_state.showKey = false;
    ShowStateChange(KeyFieldCleared);
    RefreshStatus();
    ShowResetAnswer(rootsClean, claudeCode, tokens, backups);
}
