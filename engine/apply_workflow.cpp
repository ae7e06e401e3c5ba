#include "engine/apply_workflow.h"

#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "engine/key_verification.h"
#include "engine/message_proof.h"
#include "engine/status.h"
#include "host/claude_desktop.h"
#include "host/desktop_launcher.h"
#include "host/responsive_wait.h"

#include <windows.h>

namespace {

AnswerKind RefusalAnswer(KeyCheckOutcome outcome) {
    switch (outcome) {
        case KeyCheckOutcome::Empty: return AnswerKind::KeyEmpty;
        case KeyCheckOutcome::Malformed: return AnswerKind::KeyMalformed;
        case KeyCheckOutcome::NotDeepSeek: return AnswerKind::KeyNotDeepSeek;
        case KeyCheckOutcome::Denied: return AnswerKind::KeyDenied;
        case KeyCheckOutcome::Stopped:
        case KeyCheckOutcome::Unanswered:
        case KeyCheckOutcome::Accepted: break;
    }
    return AnswerKind::Stopped;
}

// Screens and checks the key; tells why and returns nothing when the
// Apply must stop.
std::optional<KeyCheckOutcome> VerifyKey(UserDialog& dialog, const WString& key,
                                         std::optional<RouteLookup>& windowsRoute, unsigned long long& contextWindow) {
    KeyCheckOutcome outcome = ScreenKey(key);
    if (outcome == KeyCheckOutcome::Accepted) {
        dialog.Busy(BusyStep::CheckingKey);
        // Claude Desktop's test messages take the same route: it is looked
        // up once, while the key check waits for it anyway.
        windowsRoute = LookUpGatewayRoute();
        outcome = CheckKeyWithGateway(key, *windowsRoute, dialog.StopControl(), &contextWindow);
    }
    if (outcome == KeyCheckOutcome::Accepted || outcome == KeyCheckOutcome::Unanswered) return outcome;
    dialog.Tell(Answer(RefusalAnswer(outcome)));
    return std::nullopt;
}

// What the test messages met, into answer, once they have their answers.
void AwaitProof(UserDialog& dialog, Answer& answer, MessageProof& proof) {
    if (!proof.Done()) dialog.Busy(BusyStep::Proving);
    answer.proof = proof.Results();
}

void TellWithProof(UserDialog& dialog, Answer& answer, MessageProof& proof) {
    AwaitProof(dialog, answer, proof);
    dialog.Tell(answer);
}

ProofResult* ClaudeCodeResult(std::vector<ProofResult>& results) {
    for (ProofResult& result : results) {
        if (result.client == ProofClient::ClaudeCode) return &result;
    }
    return nullptr;
}

// Claude Code found no way to the gateway: where the Windows proxy leads
// there, the user may have Claude Code take it, and its message is sent
// again.
void OfferWindowsProxy(UserDialog& dialog, const WString& key, const RouteLookup& windowsRoute,
                       unsigned long long contextWindow, Answer& answer) {
    ProofResult* claudeCode = ClaudeCodeResult(answer.proof);
    if (!claudeCode || !PathFailed(claudeCode->cause)) return;
    MessageProof throughWindows(key, {}, windowsRoute, ProofScope::ClaudeCodeThroughWindowsProxy);
    const std::vector<ProofResult> retried = throughWindows.Results();
    if (retried.empty() || retried.front().proxy.empty()) return;
    if (retried.front().cause == ProofCause::ProxyNeedsSignIn) {
        answer.offeredProxy = retried.front().proxy;
        answer.proxyOffer = ProxyOffer::SignInNeeded;
    }
    if (retried.front().cause != ProofCause::Answered) return;
    answer.offeredProxy = HttpsProxyValue(retried.front().proxy);
    if (!dialog.Ask(Question::SetClaudeCodeProxy, answer.offeredProxy)) {
        answer.proxyOffer = ProxyOffer::Declined;
        return;
    }
    dialog.Busy(BusyStep::Writing);
    if (ApplyClaudeCodeSettings(key, false, answer.offeredProxy, contextWindow).outcome != ClaudeCodeWrite::Written) {
        answer.proxyOffer = ProxyOffer::NotWritten;
        return;
    }
    answer.proxyOffer = ProxyOffer::Written;
    dialog.Busy(BusyStep::Proving);
    MessageProof again(key, ClaudeCodeProxyVariables(), windowsRoute, ProofScope::ClaudeCode);
    *claudeCode = again.Results().front();
}

// Closing Claude Desktop may lose work in it, and moving the editors' data
// takes what the user may want back: neither without a Yes.
bool AgreedBeforeWriting(UserDialog& dialog, const std::vector<WString>& editors) {
    const bool running = !FindClaudeDesktopProcesses().empty();
    if (!running && editors.empty()) return true;
    WString named;
    for (const WString& editor : editors) named += (named.empty() ? L"" : L", ") + editor;
    const Question question = !running ? Question::MoveEditorData
                              : editors.empty() ? Question::CloseClaudeDesktop
                                                : Question::CloseAndMove;
    return dialog.Ask(question, named);
}

AnswerKind ClaudeCodeFailure(ClaudeCodeWrite outcome) {
    switch (outcome) {
        case ClaudeCodeWrite::Refused: return AnswerKind::ClaudeCodeRefused;
        case ClaudeCodeWrite::ChangedMeanwhile: return AnswerKind::ClaudeCodeBusy;
        default: return AnswerKind::WriteFailed;
    }
}

std::vector<WrittenRoot> WriteAllRoots(const RootList& roots, std::string_view escapedKey, Answer& answer) {
    const Utf8String profile = BuildGatewayProfileDocument(escapedKey);
    std::vector<WrittenRoot> written;
    for (const WString& root : roots) {
        if (auto done = WriteRootFiles(root, profile, answer.desktopBackups, answer.heldFiles)) written.push_back(*done);
    }
    return written;
}

// The state files go last: each marks a root whose whole configuration,
// Claude Code's included, was written. False when none could be.
bool WriteStateFiles(const std::vector<WrittenRoot>& written, std::string_view escapedKey) {
    bool any = false;
    for (const WrittenRoot& done : written) {
        any |= WriteUtf8File(StatePath(done.root), BuildStateDocument(escapedKey, done.previousAppliedId));
    }
    return any;
}

// A failed step after Claude Desktop's files were written: the answer and
// the status card say what was changed and what was not.
void TellHalfDone(UserDialog& dialog, Answer answer, AnswerKind kind, MessageProof& proof) {
    answer.kind = kind;
    answer.desktopWritten = true;
    dialog.StatusChanged(ReadMachineStatus());
    TellWithProof(dialog, answer, proof);
}

}  // namespace

std::vector<WString> RemoveStaleSwapFilesOfApply(const RootList& roots) {
    std::vector<WString> paths;
    for (const WString& root : roots) {
        for (const WString& path : {ProfilePath(root), MetaPath(root), StatePath(root), SelectionRecordPath(root)}) {
            paths.push_back(path);
        }
    }
    const DeveloperSettingsPaths list = CollectDeveloperSettingsPaths();
    for (int i = 0; i < list.count; ++i) {
        paths.push_back(list.paths[i]);
        paths.push_back(DevToolsRecordPath(list.paths[i]));
    }
    std::vector<WString> left = RemoveStaleClaudeCodeSwapFiles();
    for (const WString& path : paths) {
        for (WString& file : RemoveStaleSwapFiles(path)) left.push_back(std::move(file));
    }
    return left;
}

bool AnyRootCompleted(const RootList& roots) {
    for (const WString& root : roots) {
        if (!StateFileKey(root).empty()) return true;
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
        const DocumentRead before = ReadDocument(path);
        const DocumentEdit edit = EnableDevTools(before);
        // A file replaced whole is the backup's to give back.
        if (!edit.changed || !PutDesktopDocument(path, edit, backups) || !edit.readable) continue;
        const WString record = DevToolsRecordPath(path);
        WriteUtf8File(record, BuildDevToolsRecord(before, edit.text, ReadDocument(record)));
    }
}

void RestoreDeveloperSettings(const DeveloperSettingsPaths& list, std::vector<WString>& backups) {
    for (int i = 0; i < list.count; ++i) {
        const WString& path = list.paths[i];
        const WString record = DevToolsRecordPath(path);
        const DocumentRead known = ReadDocument(record);
        if (known.outcome != ReadOutcome::Read) continue;
        const DevToolsRestore restore = RestoreDevTools(ReadDocument(path), known);
        const bool done = restore.deleteFile ? DeleteFileW(path.c_str()) != 0 : PutDesktopDocument(path, restore.edit, backups);
        if (done) DeleteFileW(record.c_str());
    }
}

std::optional<WrittenRoot> WriteRootFiles(const WString& root, std::string_view profile, std::vector<WString>& backups,
                                          std::vector<WString>& held) {
    CreateDirectoryChain(root);
    CreateDirectoryChain(root + ConfigLibraryPiece);
    // An index that cannot be read now could not select ours: the root is
    // left alone, rather than hold a profile that nothing applies.
    const DocumentRead index = ReadLibraryIndex(MetaPath(root));
    if (index.outcome == ReadOutcome::Held) {
        held.push_back(MetaPath(root));
        return std::nullopt;
    }
    const DocumentEdit meta = ApplyToMeta(index);
    if (!WriteUtf8File(ProfilePath(root), profile)) return std::nullopt;
    // The user's choice is kept before the index stops naming it, where a
    // half-done Apply, which writes no state file, leaves it too.
    const Utf8String chosen = JsonEscape(meta.previousAppliedId);
    if (!chosen.empty() && !WriteUtf8File(SelectionRecordPath(root), SelectionRecordDocument(chosen))) return std::nullopt;
    if (!PutDesktopDocument(MetaPath(root), meta, backups)) return std::nullopt;
    // While ours is applied, the state file keeps what was applied before it.
    if (!chosen.empty()) return WrittenRoot{root, chosen};
    WString previous = FindJsonStringValue(ReadUtf8File(StatePath(root)), PreviousAppliedIdName);
    if (previous.empty()) previous = RecordedSelection(root);
    return WrittenRoot{root, JsonEscape(WideToUtf8(previous))};
}

void RunApply(UserDialog& dialog, const WString& typed) {
    const WString key = TrimKeyText(typed);
    std::optional<RouteLookup> windowsRoute;
    unsigned long long contextWindow = 0;
    const std::optional<KeyCheckOutcome> checked = VerifyKey(dialog, key, windowsRoute, contextWindow);
    if (!checked) return;
    dialog.Busy(BusyStep::Writing);
    // Without them every path would start at the drive's root.
    if (LocalAppDataFolder().empty() || RoamingAppDataFolder().empty()) return dialog.Tell(Answer(AnswerKind::WriteFailed));
    RootList roots;
    FindConfigRoots(roots);
    RemoveStaleSwapFilesOfApply(roots);
    // An update only where an earlier Apply got to its end.
    const bool isUpdate = AnyRootCompleted(roots);
    const std::vector<WString> editors = isUpdate ? std::vector<WString>{} : EditorsWithExtensionStorage();
    if (!AgreedBeforeWriting(dialog, editors)) return dialog.Tell(Answer(AnswerKind::NotWritten));
    // The test messages go out now, by the way each client will take, and
    // travel while the files are written.
    MessageProof proof(key, ClaudeCodeProxyVariables(), *windowsRoute);

    Answer answer(isUpdate ? AnswerKind::KeyUpdated : AnswerKind::Applied);
    answer.keyUnchecked = *checked == KeyCheckOutcome::Unanswered;
    answer.desktopClosed = StopClaudeDesktop() > 0;
    WriteDeveloperSettings(CollectDeveloperSettingsPaths(), answer.desktopBackups);
    const Utf8String escapedKey = JsonEscape(WideToUtf8(key));
    const std::vector<WrittenRoot> written = WriteAllRoots(roots, escapedKey, answer);
    if (written.empty()) {
        answer.kind = AnswerKind::WriteFailed;
        return TellWithProof(dialog, answer, proof);
    }
    const ClaudeCodeWriteResult claudeCode = ApplyClaudeCodeSettings(key, !isUpdate, {}, contextWindow);
    answer.settingsBackup = claudeCode.settingsBackup;
    answer.recordBackup = claudeCode.recordBackup;
    answer.storedKeyLeft = claudeCode.storedKeyLeft;
    answer.storageLeft = claudeCode.storageLeft;
    answer.editorsMoved = claudeCode.editorsMoved;
    if (claudeCode.outcome != ClaudeCodeWrite::Written) {
        answer.file = ClaudeCodeSettingsPath();
        return TellHalfDone(dialog, answer, ClaudeCodeFailure(claudeCode.outcome), proof);
    }
    if (!WriteStateFiles(written, escapedKey)) return TellHalfDone(dialog, answer, AnswerKind::WriteFailed, proof);
    const MachineStatus status = ReadMachineStatus();
    dialog.StatusChanged(status);
    answer.deciding = status.deciding;
    AwaitProof(dialog, answer, proof);
    OfferWindowsProxy(dialog, key, *windowsRoute, contextWindow, answer);
    dialog.Tell(answer);
    LaunchDesktop();
}
