#include "engine/apply_workflow.h"

#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "engine/key_verification.h"
#include "engine/status.h"
#include "host/claude_desktop.h"
#include "host/desktop_launcher.h"
#include "host/script_runner.h"

#include <windows.h>

namespace {

AnswerKind RefusalAnswer(KeyCheckOutcome outcome) {
    switch (outcome) {
        case KeyCheckOutcome::Empty: return AnswerKind::KeyEmpty;
        case KeyCheckOutcome::Malformed: return AnswerKind::KeyMalformed;
        case KeyCheckOutcome::NotDeepSeek: return AnswerKind::KeyNotDeepSeek;
        case KeyCheckOutcome::Denied: return AnswerKind::KeyDenied;
        case KeyCheckOutcome::Stopped:
        case KeyCheckOutcome::Accepted: break;
    }
    return AnswerKind::Stopped;
}

// Screens and checks the key; tells why and returns false when the Apply
// must stop.
bool VerifyKey(UserDialog& dialog, const WString& key) {
    KeyCheckOutcome outcome = ScreenKey(key);
    if (outcome == KeyCheckOutcome::Accepted) {
        dialog.Busy(BusyStep::CheckingKey);
        outcome = CheckKeyWithGateway(key, dialog.StopControl());
    }
    if (outcome == KeyCheckOutcome::Accepted) return true;
    dialog.Tell(Answer(RefusalAnswer(outcome)));
    return false;
}

void TellFailure(UserDialog& dialog, AnswerKind kind) { dialog.Tell(Answer(kind)); }

bool WriteAllRoots(const WString& key, std::vector<WString>& backups) {
    RootList roots;
    FindConfigRoots(roots);
    const Utf8String escapedKey = JsonEscape(WideToUtf8(key));
    const Utf8String profile = BuildGatewayProfileDocument(escapedKey);
    bool anyConfigured = false;
    for (const WString& root : roots) anyConfigured |= WriteRootFiles(root, profile, escapedKey, backups);
    return anyConfigured;
}

}  // namespace

bool AnyRootHasGatewayProfile(const RootList& roots) {
    for (const WString& root : roots) {
        if (HasGatewayProvider(ReadUtf8File(ProfilePath(root)))) return true;
    }
    return false;
}

int StopClaudeDesktop() {
    std::vector<KernelHandle> ended;
    for (KernelHandle& process : FindClaudeDesktopProcesses()) {
        // Only the process itself: what Desktop started, such as an editor or
        // a browser, is the user's and may hold unsaved work.
        if (TerminateProcess(process.Get(), 1)) ended.push_back(std::move(process));
    }
    // Its files are free once it has gone; no clock to wait for otherwise.
    const ULONGLONG deadline = GetTickCount64() + ProcessExitWaitMs;
    for (const KernelHandle& process : ended) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) break;
        WaitResponsively(process.Get(), static_cast<unsigned long>(deadline - now));
    }
    return static_cast<int>(ended.size());
}

DeveloperSettingsPaths CollectDeveloperSettingsPaths() {
    const WString roaming = RoamingAppDataFolder();
    const WString local = LocalAppDataFolder();
    DeveloperSettingsPaths list;
    if (roaming.empty() || local.empty()) return list;
    AddDeveloperSettingsPath(list, roaming + ClaudeFolderPiece + DeveloperSettingsFilePiece);
    AddDeveloperSettingsPath(list, local + ClassicRootPiece + DeveloperSettingsFilePiece);
    AddDeveloperSettingsPath(list, roaming + ClassicRootPiece + DeveloperSettingsFilePiece);
    AddDeveloperSettingsPath(list, local + ClaudeFolderPiece + DeveloperSettingsFilePiece);
    for (const wchar_t* pattern : ClaudePackagePatterns) AddPackageDeveloperSettingsPaths(list, local, pattern);
    return list;
}

void WriteDeveloperSettings(const DeveloperSettingsPaths& list, std::vector<WString>& backups) {
    for (int i = 0; i < list.count; ++i) {
        const WString& path = list.paths[i];
        if (path.find(L'\\') != WString::npos) CreateDirectoryChain(ParentFolder(path));
        PutDesktopDocument(path, EnableDevTools(ReadFileIfReadable(path)), backups);
    }
}

bool WriteRootFiles(const WString& root, std::string_view profile, std::string_view escapedKey,
                    std::vector<WString>& backups) {
    CreateDirectoryChain(root);
    CreateDirectoryChain(root + ConfigLibraryPiece);
    if (!WriteUtf8File(ProfilePath(root), profile)) return false;
    const DocumentEdit meta = ApplyToMeta(ReadFileIfReadable(MetaPath(root)));
    if (!PutDesktopDocument(MetaPath(root), meta, backups)) return false;
    // While ours is applied, the state file keeps what was applied before it.
    Utf8String previous = JsonEscape(meta.previousAppliedId);
    if (meta.previousAppliedId.empty()) {
        previous = JsonEscape(WideToUtf8(FindJsonStringValue(ReadUtf8File(StatePath(root)), PreviousAppliedIdName)));
    }
    WriteUtf8File(StatePath(root), BuildStateDocument(escapedKey, previous));
    return true;
}

void RunApply(UserDialog& dialog, const WString& typed) {
    const WString key = TrimKeyText(typed);
    if (!VerifyKey(dialog, key)) return;
    dialog.Busy(BusyStep::Writing);
    // Without them every path would start at the drive's root.
    if (LocalAppDataFolder().empty() || RoamingAppDataFolder().empty()) return TellFailure(dialog, AnswerKind::WriteFailed);

    RootList roots;
    FindConfigRoots(roots);
    const bool isUpdate = AnyRootHasGatewayProfile(roots);

    StopClaudeDesktop();
    Answer answer(isUpdate ? AnswerKind::KeyUpdated : AnswerKind::Applied);
    WriteDeveloperSettings(CollectDeveloperSettingsPaths(), answer.desktopBackups);
    if (!WriteAllRoots(key, answer.desktopBackups)) return TellFailure(dialog, AnswerKind::WriteFailed);
    const ClaudeCodeWriteResult claudeCode = ApplyClaudeCodeSettings(key, !isUpdate);
    if (claudeCode.outcome != ClaudeCodeWrite::Written) {
        return TellFailure(dialog, claudeCode.outcome == ClaudeCodeWrite::Refused ? AnswerKind::ClaudeCodeRefused
                                                                                  : AnswerKind::WriteFailed);
    }
    answer.settingsBackup = claudeCode.settingsBackup;
    answer.recordBackup = claudeCode.recordBackup;
    answer.storedKeyLeft = claudeCode.storedKeyLeft;
    const MachineStatus status = ReadMachineStatus();
    dialog.StatusChanged(status);
    answer.deciding = status.deciding;
    dialog.Tell(answer);
    LaunchDesktop();
}
