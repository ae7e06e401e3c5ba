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

WString KeyFieldText() {
    const int length = GetWindowTextLengthW(g_state.keyEdit);
    WString text(length + 1, L'\0');
    text.resize(GetWindowTextW(g_state.keyEdit, text.data(), length + 1));
    return text;
}

// Screens and checks the key; shows the error and returns false when the
// Apply must stop.
bool VerifyKey(const WString& key) {
    KeyCheckOutcome outcome = ScreenKey(key);
    if (outcome == KeyCheckOutcome::Accepted) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        outcome = CheckKeyWithGateway(key);
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }
    if (outcome == KeyCheckOutcome::Accepted) return true;
    ShowError(OutcomeMessageKey(outcome));
    return false;
}

// Success; or, when a managed setting decides instead, a warning that says
// what was written, who will not use it and why.
void ShowAppliedAnswer(bool isUpdate) {
    const char* written = isUpdate ? "ok_update" : "ok";
    const std::vector<ManagedSource> deciding = FindDecidingSources();
    if (deciding.empty()) {
        ShowMessage(written, "ok_t", MB_OK | MB_ICONINFORMATION);
        return;
    }
    ShowMessageText(WString(UiText(written)) + L"\n\n" + ManagedSourcesText(deciding), "warn_t", MB_OK | MB_ICONWARNING);
}

bool WriteAllRoots(const WString& key) {
    RootList roots;
    FindConfigRoots(roots);
    const Utf8String escapedKey = JsonEscape(WideToUtf8(key));
    const Utf8String profile = BuildGatewayProfileDocument(escapedKey);
    const Utf8String meta = BuildMetaDocument();
    const Utf8String state = BuildStateDocument(escapedKey);
    bool anyConfigured = false;
    for (const WString& root : roots) anyConfigured |= WriteRootFiles(root, profile, meta, state);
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

void WriteDeveloperSettings(const DeveloperSettingsPaths& list) {
    for (int i = 0; i < list.count; ++i) {
        const WString& path = list.paths[i];
        if (path.find(L'\\') != WString::npos) CreateDirectoryChain(ParentFolder(path));
        WriteUtf8File(path, DeveloperSettingsDocument);
    }
}

bool WriteRootFiles(const WString& root, std::string_view profile, std::string_view meta, std::string_view state) {
    CreateDirectoryChain(root);
    CreateDirectoryChain(root + ConfigLibraryPiece);
    if (!WriteUtf8File(ProfilePath(root), profile)) return false;
    if (!WriteUtf8File(MetaPath(root), meta)) return false;
    WriteUtf8File(StatePath(root), state);
    return true;
}

void RunApply() {
    const WString key = TrimKeyText(KeyFieldText());
    if (!VerifyKey(key)) return;
    // Without them every path would start at the drive's root.
    if (LocalAppDataFolder().empty() || RoamingAppDataFolder().empty()) {
        ShowError("fail_w");
        return;
    }

    RootList roots;
    FindConfigRoots(roots);
    const bool isUpdate = AnyRootHasGatewayProfile(roots);

    StopClaudeDesktop();
    WriteDeveloperSettings(CollectDeveloperSettingsPaths());
    if (!WriteAllRoots(key)) {
        ShowError("fail_w");
        return;
    }
    const ClaudeCodeWrite written = ApplyClaudeCodeSettings(key, !isUpdate);
    if (written != ClaudeCodeWrite::Written) {
        ShowError(written == ClaudeCodeWrite::Refused ? "fail_cc" : "fail_w");
        return;
    }
    RefreshStatus();
    ShowAppliedAnswer(isUpdate);
    LaunchDesktop();
}
