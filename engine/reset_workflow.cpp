#include "engine/reset_workflow.h"

#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "engine/status.h"
#include "host/config_roots.h"
#include "ui/text_catalogue.h"
#include "ui/window_state.h"

#include <windows.h>

namespace {

void RemoveRootFiles(const WString& root) {
    DeleteFileW(ProfilePath(root).c_str());
    DeleteFileW(StatePath(root).c_str());
    const WString meta = MetaPath(root);
    if (ReadUtf8File(meta).find(GatewayProfileId) != Utf8String::npos) WriteUtf8File(meta, ClearedMetaDocument);
}

void ClearKeyField() {
    SetWindowTextW(g_state.keyEdit, L"");
    g_state.showKey = false;
    SendMessageW(g_state.keyEdit, EM_SETPASSWORDCHAR, KeyMaskCharacter, 0);
    InvalidateRect(g_state.keyEdit, nullptr, TRUE);
}

}  // namespace

void ResetWorkflow() {
    if (ShowMessage("rst_a", "rst_t", MB_ICONQUESTION | MB_YESNO) != IDYES) return;

    RootList roots;
    FindConfigRoots(roots);
    for (const WString& root : roots) RemoveRootFiles(root);
    RemoveExtensionStorage();
    const bool claudeCodeClean = CleanClaudeCodeSettings();
    ClearKeyField();
    RefreshStatus();
    // A file that could not be deleted or cleaned still holds the key: that
    // is no reset.
    if (g_state.configured || !claudeCodeClean) {
        ShowMessage("fail_w", "fail", MB_OK | MB_ICONERROR);
        return;
    }
    ShowMessage("rst_ok", "rst_d", MB_ICONINFORMATION);
}
