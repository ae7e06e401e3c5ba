// Prints how long Apply takes, beside its targets.
//   apply_bench --instant   powershell.exe is a stand-in that ends at once:
//                           Apply from the click to its answer, against the
//                           two script starts it makes
//   apply_bench --real      PowerShell 7 through the bridge and the fake
//                           gateway: Apply's phases, and the write script on
//                           large Claude Code state files
//   apply_bench --proof     the same, with a gateway that answers messages
//                           after a fixed wait: Apply with its test messages
//                           against the scripts' path and the proof's
#include "engine/apply_workflow.h"
#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "engine/key_verification.h"
#include "engine/message_proof.h"
#include "engine/status.h"
#include "ui/window_dialog.h"
#include "host/script_runner.h"
#include "support/fake_gateway.h"
#include "support/test_support.h"
#include "support/ui_fixture.h"
#include "ui/window_proc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

double Milliseconds(const std::function<void()>& work) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    return 1000.0 * (end.QuadPart - start.QuadPart) / frequency.QuadPart;
}

// The prefix's folders that an Apply writes, taken down again at the end.
struct ApplyFolders {
    PrefixFixture prefix;
    ApplyFolders() {
        for (const WString& folder : {prefix.local + L"\\Claude-3p", prefix.local + L"\\Claude",
                                      prefix.roaming + L"\\Claude", prefix.roaming + L"\\Claude-3p",
                                      prefix.profile + L"\\.claude", prefix.profile + L"\\.claude.json"}) {
            prefix.Track(folder);
        }
    }
};

// When this thread last created a message box, and when that box became
// active on the screen. A box is answered as soon as it is active, from this
// thread: a watcher polling from another would slow every process start.
ULONGLONG boxCreatedAt = 0;
ULONGLONG boxShownAt = 0;

bool IsMessageBox(HWND window) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    return lstrcmpW(className, L"#32770") == 0;
}

LRESULT CALLBACK AnswerBoxes(int code, WPARAM wParam, LPARAM lParam) {
    const auto window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_CREATEWND && IsMessageBox(window)) boxCreatedAt = GetTickCount64();
    if (code == HCBT_ACTIVATE && IsMessageBox(window)) {
        boxShownAt = GetTickCount64();
        PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Apply's steps other than its two scripts, one after another.
double OwnWorkMilliseconds() {
    return Milliseconds([] {
        RootList roots;
        FindConfigRoots(roots);
        AnyRootCompleted(roots);
        StopClaudeDesktop();
        std::vector<WString> backups;
        std::vector<WString> held;
        WriteDeveloperSettings(CollectDeveloperSettingsPaths(), backups);
        const Utf8String escaped = JsonEscape("sk-benchmark-instant");
        for (const WString& root : roots) {
            if (WriteRootFiles(root, BuildGatewayProfileDocument(escaped), backups, held)) {
                WriteUtf8File(StatePath(root), BuildStateDocument(escaped));
            }
        }
        RefreshStatus();
        FindDecidingSources();
    });
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void MeasureInstantApply() {
    ApplyFolders folders;
    MainWindowFixture window;
    // Alternated, so that a slow spell of the machine weighs on both alike.
    constexpr int Rounds = 15;
    std::vector<double> scripts, applied, shown;
    HHOOK hook = SetWindowsHookExW(WH_CBT, AnswerBoxes, nullptr, GetCurrentThreadId());
    for (int round = 0; round < Rounds; ++round) {
        // The two scripts Apply starts, with their texts and variables.
        scripts.push_back(Milliseconds([] {
            CheckKeyWithGateway(L"sk-benchmark-instant");
            ApplyClaudeCodeSettings(L"sk-benchmark-instant", false);
        }));
        window.TypeKey(L"sk-benchmark-instant");
        boxCreatedAt = 0;
        const ULONGLONG start = GetTickCount64();
        RunAction(HitId::Apply);
        if (boxCreatedAt == 0) {
            std::printf("Apply showed no answer\n");
            break;
        }
        applied.push_back(static_cast<double>(boxCreatedAt - start));
        shown.push_back(static_cast<double>(boxShownAt - start));
    }
    UnhookWindowsHookEx(hook);
    if (applied.size() != Rounds) return;
    std::printf("Apply with instant scripts, nothing to end (median of %d): %.0f ms from the click to the answer; "
                "its two script starts %.0f ms; ratio %.2f (target: 1.20 or less)\n",
                Rounds, Median(applied), Median(scripts), Median(applied) / Median(scripts));
    std::printf("  the answer box active on the screen after %.0f ms\n", Median(shown));
    std::printf("  its own work besides the scripts (files, status, what decides): %.1f ms\n", OwnWorkMilliseconds());
}

// A Claude Code state file of about megabytes MB that holds primaryApiKey.
std::string LargeStateFile(size_t megabytes) {
    std::string projects;
    for (int i = 0; projects.size() < megabytes * 1024 * 1024; ++i) {
        if (i > 0) projects += ",\n";
        projects += "    \"C:\\\\work\\\\project-" + std::to_string(i) +
                    "\": {\"history\": [{\"display\": \"fix the build {[\\\"\", \"pastedContents\": {}}], "
                    "\"lastCost\": 0.25, \"trusted\": true}";
    }
    return "{\n  \"numStartups\": 3,\n  \"primaryApiKey\": \"sk-old\",\n  \"projects\": {\n" + projects +
           "\n  },\n  \"userID\": \"u1\"\n}\n";
}

// The Claude Desktop files an Apply writes, as it writes them.
void WriteDesktopFiles(const WString& key) {
    StopClaudeDesktop();
    std::vector<WString> backups;
    WriteDeveloperSettings(CollectDeveloperSettingsPaths(), backups);
    RootList roots;
    FindConfigRoots(roots);
    const Utf8String escaped = JsonEscape(WideToUtf8(key));
    std::vector<WString> held;
    for (const WString& root : roots) {
        if (WriteRootFiles(root, BuildGatewayProfileDocument(escaped), backups, held)) {
            WriteUtf8File(StatePath(root), BuildStateDocument(escaped));
        }
    }
}

void MeasureRealApply() {
    ApplyFolders folders;
    MainWindowFixture window;
    FakeGateway gateway(200, ModelList({"velm/deepseek-v4.1-flash"}));
    const WString key = L"sk-benchmark-real";
    const double check = Milliseconds([&] { CheckKeyWithGateway(key); });
    const double desktop = Milliseconds([&] { WriteDesktopFiles(key); });
    const double claudeCode = Milliseconds([&] { ApplyClaudeCodeSettings(key, false); });
    std::printf("Apply with PowerShell 7 and the fake gateway: key check %.0f ms, Claude Desktop files %.0f ms, "
                "Claude Code script %.0f ms\n", check, desktop, claudeCode);

    const WString state = folders.prefix.profile + L"\\.claude.json";
    for (size_t megabytes : {1, 10, 36}) {
        WriteTestFile(state, LargeStateFile(megabytes));
        int exitCode = 0;
        const double written = Milliseconds([&] {
            exitCode = ApplyClaudeCodeSettings(key, false).outcome == ClaudeCodeWrite::Written ? 0 : 1;
        });
        const bool removed = ReadRawFile(state).find("\"primaryApiKey\"") == Utf8String::npos;
        std::printf("write script, .claude.json of %zu MB holding primaryApiKey: %.0f ms, %s%s\n", megabytes, written,
                    exitCode == 0 && removed ? "key removed" : "FAILED",
                    megabytes == 36 ? " (target: within 10000 ms)" : "");
    }
}

void MeasureApplyWithProof() {
    constexpr int AnswerWaitMs = 2500;
    ApplyFolders folders;
    MainWindowFixture window;
    GatewayReply slow = StreamedReply("OK");
    slow.delayMs = AnswerWaitMs;
    FakeGateway gateway({{"/v1/models", Reply(200, ModelList({"velm/deepseek-v4.1-flash"}))}, {"/v1/messages", slow}},
                        Reply(404, "{}"));
    const WString key = L"sk-benchmark-proof";
    const double check = Milliseconds([&] { CheckKeyWithGateway(key); });
    const double writes = Milliseconds([&] {
        WriteDesktopFiles(key);
        ApplyClaudeCodeSettings(key, false);
    });
    const double proof = Milliseconds([&] { MessageProof(key, {}).Results(); });
    HHOOK hook = SetWindowsHookExW(WH_CBT, AnswerBoxes, nullptr, GetCurrentThreadId());
    window.TypeKey(key);
    boxCreatedAt = 0;
    const ULONGLONG start = GetTickCount64();
    RunAction(HitId::Apply);
    UnhookWindowsHookEx(hook);
    const double applied = static_cast<double>(boxCreatedAt - start);
    const double longer = check + std::max(writes, proof);
    std::printf("Apply with its test messages (gateway answers after %d ms): key check %.0f ms, writes %.0f ms, "
                "test messages %.0f ms\n", AnswerWaitMs, check, writes, proof);
    std::printf("  Apply from the click to the answer %.0f ms; the longer path (key check, then the writes or the "
                "messages) %.0f ms; one after the other %.0f ms; ratio %.2f (target: 1.10 or less)\n",
                applied, longer, check + writes + proof, applied / longer);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--instant") == 0) {
        MeasureInstantApply();
    } else if (argc > 1 && std::strcmp(argv[1], "--proof") == 0) {
        MeasureApplyWithProof();
    } else {
        MeasureRealApply();
    }
    return 0;
}
