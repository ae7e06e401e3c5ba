#include "engine/apply_workflow.h"

#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "engine/key_verification.h"
#include "engine/status.h"
#include "host/claude_desktop.h"
#include "host/desktop_launcher.h"
#include "host/script_runner.h"
#include "ui/text_catalogue.h"
#include "ui/window_state.h"

#include <windows.h>

namespace {

void ShowError(const char* messageKey) {
    ShowMessage(messageKey, "fail", MB_OK | MB_ICONERROR);
}

// Screens and checks the key; shows the error and returns false when the
// Apply must stop.
bool VerifyKey(const WString& key) {
    KeyCheckOutcome outcome = ScreenKey(key);
    if (outcome == KeyCheckOutcome::Accepted) {
        SetBusyStep(BusyStep::CheckingKey);
        outcome = CheckKeyWithGateway(key);
    }
    if (outcome == KeyCheckOutcome::Accepted) return true;
    ShowError(OutcomeMessageKey(outcome));
    return false;
}

// What the answer adds beyond the plain success: files that were set aside,
// a stored key that stays, and settings of higher rank that decide.
struct ApplyNotes {
    std::vector<WString> desktopBackups;
    ClaudeCodeWriteResult claudeCode;
};

WString NotesText(const ApplyNotes& notes) {
    WString text;
    for (const WString& backup : notes.desktopBackups) text += L"\n\n" + UiTextWith("n_desk_bak", backup);
    if (!notes.claudeCode.settingsBackup.empty()) text += L"\n\n" + UiTextWith("n_cc_bak", notes.claudeCode.settingsBackup);
    if (!notes.claudeCode.recordBackup.empty()) text += L"\n\n" + UiTextWith("n_rec_bak", notes.claudeCode.recordBackup);
    if (notes.claudeCode.storedKeyLeft) text += L"\n\n" + WString(UiText("n_cc_key"));
    return text;
}

// Success; or, when something must be read, the success with a warning that
// says what: a managed setting that decides instead names who will not use
// what was written and why.
void ShowAppliedAnswer(bool isUpdate, const ApplyNotes& notes) {
    const char* written = isUpdate ? "ok_update" : "ok";
    const std::vector<ManagedSource> deciding = FindDecidingSources();
    const WString noted = NotesText(notes);
    if (deciding.empty() && noted.empty()) {
        ShowMessage(written, "ok_t", MB_OK | MB_ICONINFORMATION);
        return;
    }
    WString text = WString(UiText(written)) + noted;
    if (!deciding.empty()) text += L"\n\n" + ManagedSourcesText(deciding);
    ShowMessageText(text, deciding.empty() ? "note_t" : "warn_t", MB_OK | MB_ICONWARNING);
}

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

void RunApply(const WString& typed) {
    const WString key = TrimKeyText(typed);
    if (!VerifyKey(key)) return;
    SetBusyStep(BusyStep::Writing);
    // Without them every path would start at the drive's root.
    if (LocalAppDataFolder().empty() || RoamingAppDataFolder().empty()) {
        ShowError("fail_w");
        return;
    }

    RootList roots;
    FindConfigRoots(roots);
    const bool isUpdate = AnyRootHasGatewayProfile(roots);

    StopClaudeDesktop();
    ApplyNotes notes;
    WriteDeveloperSettings(CollectDeveloperSettingsPaths(), notes.desktopBackups);
    if (!WriteAllRoots(key, notes.desktopBackups)) {
        ShowError("fail_w");
        return;
    }
    notes.claudeCode = ApplyClaudeCodeSettings(key, !isUpdate);
    if (notes.claudeCode.outcome != ClaudeCodeWrite::Written) {
        ShowError(notes.claudeCode.outcome == ClaudeCodeWrite::Refused ? "fail_cc" : "fail_w");
        return;
    }
    RefreshStatus();
    ShowAppliedAnswer(isUpdate, notes);
    LaunchDesktop();
}
