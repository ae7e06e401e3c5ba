#include "engine/reset_workflow.h"

#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "engine/status.h"
#include "host/claude_desktop.h"
#include "host/config_roots.h"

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

// The one answer of a Reset that went through: what is left and why, or
// done, with any file that was kept as a backup.
Answer ResetAnswer(bool rootsClean, bool keyLeft, ClaudeCodeClean claudeCode, const std::vector<Utf8String>& tokens,
                   std::vector<WString> backups) {
    if (claudeCode == ClaudeCodeClean::Refused) return Answer(AnswerKind::ResetRefused);
    if (claudeCode == ClaudeCodeClean::SettingsUnreadable) return Answer(AnswerKind::ResetSettingsUnreadable, ClaudeCodeSettingsPath());
    if (claudeCode == ClaudeCodeClean::RecordUnreadable) return Answer(AnswerKind::ResetRecordUnreadable, ClaudeCodeRecordPath());
    // A file that could not be deleted or cleaned still holds the key: that
    // is no reset.
    if (keyLeft || !rootsClean || claudeCode != ClaudeCodeClean::Clean) return Answer(AnswerKind::ResetValuesLeft);
    if (WString backup = FindSettingsBackupHoldingOurValues(tokens); !backup.empty()) {
        return Answer(AnswerKind::ResetBackupHolds, std::move(backup));
    }
    Answer done(AnswerKind::ResetDone);
    done.desktopBackups = std::move(backups);
    return done;
}

}  // namespace

void RunReset(UserDialog& dialog) {
    if (!dialog.Ask(Question::RemoveConfiguration)) return;

    dialog.Busy(BusyStep::Removing);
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
    const MachineStatus status = ReadMachineStatus();
    dialog.StatusChanged(status);
    dialog.Tell(ResetAnswer(rootsClean, !status.savedKey.empty(), claudeCode, tokens, std::move(backups)));
}
