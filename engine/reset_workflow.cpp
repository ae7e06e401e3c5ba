#include "engine/reset_workflow.h"

#include "engine/apply_workflow.h"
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
    WString previous = FindJsonStringValue(ReadUtf8File(StatePath(root)), PreviousAppliedIdName);
    if (previous.empty()) previous = RecordedSelection(root);
    if (!IsProfileFileStem(previous) || !PathExists(root + ConfigLibraryPiece + L"\\" + previous + L".json")) return {};
    return WideToUtf8(previous);
}

// True when neither the profile nor the state file is left: a file that
// another program holds open can be neither deleted nor read, and still
// holds the key; left names it. With the library index held, nothing is touched: it would
// go on selecting a deleted profile, and the state file knows what it
// selected before.
bool RemoveRootFiles(const WString& root, Answer& left) {
    const WString profile = ProfilePath(root);
    const WString state = StatePath(root);
    const DocumentRead index = ReadLibraryIndex(MetaPath(root));
    if (index.outcome == ReadOutcome::Held) {
        left.heldFiles.push_back(MetaPath(root));
        return false;
    }
    if (PutDesktopDocument(MetaPath(root), RemoveFromMeta(index, ProfileToRestore(root)), left.desktopBackups)) {
        DeleteFileW(SelectionRecordPath(root).c_str());
    }
    bool clean = true;
    for (const WString& file : {profile, state}) {
        DeleteFileW(file.c_str());
        if (PathExists(file)) left.leftBehind.push_back({file, {}});
        clean &= !PathExists(file);
    }
    return clean;
}

// Fingerprints of the keys that Claude Desktop's files hold: where no record
// says which token is ours, one with such a key is.
std::vector<Utf8String> DesktopKeyFingerprints(const RootList& roots) {
    std::vector<Utf8String> fingerprints;
    for (const WString& root : roots) {
        for (const WString& key : {StateFileKey(root), ProfileKey(root)}) {
            if (!key.empty()) fingerprints.push_back(Sha256Hex(WideToUtf8(key)));
        }
    }
    return fingerprints;
}

// Whether this tool configured the machine: the editors' extension storage
// is then its to take.
bool AppliedHere(const RootList& roots) {
    for (const WString& root : roots) {
        if (PathExists(ProfilePath(root)) || PathExists(StatePath(root))) return true;
    }
    return PathExists(ClaudeCodeRecordPath());
}

// The one answer of a Reset that went through: what is left and why, or
// done, with any file that was kept as a backup.
Answer ResetAnswer(bool keyLeft, ClaudeCodeClean claudeCode, const std::vector<Utf8String>& tokens,
                   Answer left, std::vector<WString> storageLeft) {
    if (claudeCode == ClaudeCodeClean::Refused) return Answer(AnswerKind::ResetRefused);
    if (claudeCode == ClaudeCodeClean::SettingsUnreadable) return Answer(AnswerKind::ResetSettingsUnreadable, ClaudeCodeSettingsPath());
    if (claudeCode == ClaudeCodeClean::RecordUnreadable) return Answer(AnswerKind::ResetRecordUnreadable, ClaudeCodeRecordPath());
    // A file that could not be deleted or cleaned still holds the key: that
    // is no reset.
    if (keyLeft || claudeCode != ClaudeCodeClean::Clean) return left;
    if (WString backup = FindSettingsBackupHoldingOurValues(tokens); !backup.empty()) {
        return Answer(AnswerKind::ResetBackupHolds, std::move(backup));
    }
    Answer done(AnswerKind::ResetDone);
    done.desktopBackups = std::move(left.desktopBackups);
    done.storageLeft = std::move(storageLeft);
    return done;
}

}  // namespace

void RunReset(UserDialog& dialog) {
    if (!dialog.Ask(Question::RemoveConfiguration, {})) return;

    dialog.Busy(BusyStep::Removing);
    RootList roots;
    FindConfigRoots(roots);
    const bool applied = AppliedHere(roots);
    const std::vector<Utf8String> desktopTokens = DesktopKeyFingerprints(roots);
    Answer left(AnswerKind::ResetValuesLeft);
    // A stopped write may have left the key beside a file of ours.
    for (const WString& stale : RemoveStaleSwapFilesOfApply(roots)) left.leftBehind.push_back({stale, {}});
    bool rootsClean = left.leftBehind.empty();
    for (const WString& root : roots) rootsClean &= RemoveRootFiles(root, left);
    if (!rootsClean) {
        // Claude Code keeps ours, and the record the user's own values, for
        // the next Reset to give back whole.
        dialog.StatusChanged(ReadMachineStatus());
        return dialog.Tell(left);
    }
    RestoreDeveloperSettings(CollectDeveloperSettingsPaths(), left.desktopBackups);
    // The record goes with the clean-up; what it knows of our tokens is
    // needed after it, to look at the backups.
    const std::vector<Utf8String> tokens = RecordedTokenFingerprints();
    const ClaudeCodeClean claudeCode = CleanClaudeCodeSettings(desktopTokens, &left.leftBehind);
    std::vector<WString> storageLeft;
    if (applied && claudeCode == ClaudeCodeClean::Clean) storageLeft = RemoveExtensionStorage().left;
    const MachineStatus status = ReadMachineStatus();
    dialog.StatusChanged(status);
    dialog.Tell(ResetAnswer(!status.savedKey.empty(), claudeCode, tokens, std::move(left), std::move(storageLeft)));
}
