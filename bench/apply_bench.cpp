// Prints how long Apply takes, beside its targets.
//   apply_bench --apply WAIT_MS  Apply from the click to its answer, against
//                                a gateway that answers messages after
//                                WAIT_MS, beside the key check and the test
//                                messages alone
//   apply_bench --state-file MB  Claude Code's settings written with a state
//                                file of MB megabytes that holds a stored key:
//                                time and peak working set
#include "engine/apply_workflow.h"
#include "engine/claude_code_settings.h"
#include "engine/key_verification.h"
#include "engine/message_proof.h"
#include "support/fake_gateway.h"
#include "support/test_support.h"
#include "support/ui_fixture.h"
#include "ui/window_proc.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of rounds of work, alternated with the other measures so that
// a slow spell of the machine weighs on all alike.
constexpr int Rounds = 7;

void MeasureApply(int answerWaitMs) {
    ApplyFolders folders;
    MainWindowFixture window;
    GatewayReply answer = StreamedReply("OK");
    answer.delayMs = answerWaitMs;
    FakeGateway gateway({{"/v1/models", Reply(200, ModelList({"velm/deepseek-v4.1-flash"}))}, {"/v1/messages", answer}},
                        Reply(404, "{}"));
    const WString key = L"sk-benchmark-apply";
    std::vector<double> checks, proofs, applies;
    HHOOK hook = SetWindowsHookExW(WH_CBT, AnswerBoxes, nullptr, GetCurrentThreadId());
    for (int round = 0; round < Rounds; ++round) {
        checks.push_back(Milliseconds([&] { CheckKeyWithGateway(key, LookUpGatewayRoute()); }));
        proofs.push_back(Milliseconds([&] { MessageProof(key, {}, LookUpGatewayRoute()).Results(); }));
        window.TypeKey(key);
        boxCreatedAt = 0;
        const ULONGLONG start = GetTickCount64();
        RunAction(HitId::Apply);
        if (boxCreatedAt == 0) {
            std::printf("Apply showed no answer\n");
            break;
        }
        applies.push_back(static_cast<double>(boxCreatedAt - start));
    }
    UnhookWindowsHookEx(hook);
    if (applies.size() != Rounds) return;
    const double network = Median(checks) + Median(proofs);
    std::printf("Apply, the gateway answering messages after %d ms (median of %d): %.0f ms from the click to the "
                "answer; key check alone %.0f ms, test messages alone %.0f ms; ratio to both %.2f (target: %s)\n",
                answerWaitMs, Rounds, Median(applies), Median(checks), Median(proofs), Median(applies) / network,
                answerWaitMs == 0 ? "1.20 or less" : "1.10 or less");
}

// Written in pieces, so that making it costs this process no memory.
void WriteLargeStateFile(const WString& path, size_t megabytes) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    auto put = [&file](const std::string& text) {
        DWORD written = 0;
        WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    };
    put("{\n  \"numStartups\": 3,\n  \"primaryApiKey\": \"sk-old\",\n  \"projects\": {\n");
    std::string piece;
    size_t total = 0;
    for (int i = 0; total < megabytes * 1024 * 1024; ++i) {
        piece += (i > 0 ? ",\n" : "") + std::string("    \"C:\\\\work\\\\project-") + std::to_string(i) +
                 "\": {\"history\": [{\"display\": \"fix the build {[\\\"\", \"pastedContents\": {}}], "
                 "\"lastCost\": 0.25, \"trusted\": true}";
        if (piece.size() > 65536) {
            total += piece.size();
            put(piece);
            piece.clear();
        }
    }
    put(piece + "\n  },\n  \"userID\": \"u1\"\n}\n");
}

void MeasureStateFile(size_t megabytes) {
    ApplyFolders folders;
    const WString state = folders.prefix.profile + L"\\.claude.json";
    WriteLargeStateFile(state, megabytes);
    PROCESS_MEMORY_COUNTERS before{};
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
    ClaudeCodeWriteResult result;
    const double written = Milliseconds([&] { result = ApplyClaudeCodeSettings(L"sk-benchmark-state", false); });
    PROCESS_MEMORY_COUNTERS after{};
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(state.c_str(), GetFileExInfoStandard, &data);
    const double size = static_cast<double>(data.nFileSizeLow) + 4294967296.0 * data.nFileSizeHigh;
    const double peak = static_cast<double>(after.PeakWorkingSetSize - before.WorkingSetSize);
    const bool removed = result.outcome == ClaudeCodeWrite::Written && !result.storedKeyLeft;
    std::printf(".claude.json of %zu MB holding primaryApiKey: %.0f ms (target: at most 1500 ms), peak working set "
                "%.0f MB above the start, %.2f times the file (target: at most 3), %s\n",
                megabytes, written, peak / 1048576.0, peak / size, removed ? "key removed" : "FAILED");
}

}  // namespace

int main(int argc, char** argv) {
    const int number = argc > 2 ? std::atoi(argv[2]) : 0;
    if (argc > 1 && std::strcmp(argv[1], "--state-file") == 0) {
        MeasureStateFile(static_cast<size_t>(number));
    } else {
        MeasureApply(number);
    }
    return 0;
}
