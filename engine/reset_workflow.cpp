#include "engine/reset_workflow.h"

#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "engine/status.h"
#include "host/config_roots.h"
#include "ui/text_catalogue.h"
#include "ui/window_state.h"

#include <windows.h>

namespace {

// True when neither the profile nor the state file is left: a file that
// another program holds open can be neither deleted nor read, and still
// holds the key.
bool RemoveRootFiles(const WString& root) {
    const WString profile = ProfilePath(root);
    const WString state = StatePath(root);
    DeleteFileW(profile.c_str());
    DeleteFileW(state.c_str());
    const WString meta = MetaPath(root);
    if (ReadUtf8File(meta).find(GatewayProfileId) != Utf8String::npos) WriteUtf8File(meta, ClearedMetaDocument);
    return !PathExists(profile) && !PathExists(state);
}

void ClearKeyField() {
    SetWindowTextW(g_state.keyEdit, L"");
    g_state.showKey = false;
    SendMessageW(g_state.keyEdit, EM_SETPASSWORDCHAR, KeyMaskCharacter, 0);
    SendMessageW(g_state.showKeyBox, BM_SETCHECK, BST_UNCHECKED, 0);
    InvalidateRect(g_state.keyEdit, nullptr, TRUE);
}

}  // namespace

void ResetWorkflow() {
    if (ShowMessage("rst_a", "rst_t", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES) return;

    RootList roots;
    FindConfigRoots(roots);
    bool rootsClean = true;
    for (const WString& root : roots) rootsClean &= RemoveRootFiles(root);
    RemoveExtensionStorage();
    const bool claudeCodeClean = CleanClaudeCodeSettings();
    ClearKeyField();
    RefreshStatus();
    // A file that could not be deleted or cleaned still holds the key: that
    // is no reset.
    if (g_state.configured || !rootsClean || !claudeCodeClean) {
        ShowMessage("fail_w", "fail", MB_OK | MB_ICONERROR);
        return;
    }
    if (const WString backup = FindSettingsBackupWithGatewayNames(); !backup.empty()) {
        ShowMessageText(UiText("rst_bak") + backup, "fail", MB_OK | MB_ICONERROR);
        return;
    }
    ShowMessage("rst_ok", "rst_d", MB_ICONINFORMATION);
}
