// Prints the mean time of one status refresh, with no package folder and
// with ten, each holding no key (the search then reads every root).
#include "engine/status.h"
#include "ui/window_dialog.h"
#include "support/test_support.h"
#include "support/ui_fixture.h"

#include <cstdio>

namespace {

double MeanRefreshMicroseconds(int rounds) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int i = 0; i < rounds; ++i) RefreshStatus();
    QueryPerformanceCounter(&end);
    return 1e6 * (end.QuadPart - start.QuadPart) / frequency.QuadPart / rounds;
}

}  // namespace

int main() {
    PrefixFixture prefix;
    prefix.Track(prefix.local + L"\\Claude-3p");
    MainWindowFixture window;
    std::printf("status refresh, 0 package folders: %.1f us (target: under 1000 us)\n", MeanRefreshMicroseconds(500));
    for (int i = 0; i < 10; ++i) prefix.MakePackage(L"Claude_bench" + std::to_wstring(i));
    std::printf("status refresh, 10 package folders: %.1f us (target: under 1000 us)\n", MeanRefreshMicroseconds(500));
    return 0;
}
