// What the tick pays to learn the foreground window, and what a change of it costs (title and
// executable path).
// Run under an X display: tools/with-x.sh build/bench/foreground/foreground_bench
#include "Utils/Utils.h"
#include "platform/desktop/DisplayQuery.h"

#include <chrono>
#include <cstdio>

namespace {

template <typename Work>
double microsecondsPerCall(int calls, Work work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) work();
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / calls;
}

}  // namespace

int main() {
    auto& display = platform::desktop::DisplayQuery::shared();
    if (!display.isOpen()) {
        std::puts("no X display");
        return 1;
    }
    const auto window = display.foregroundWindow();
    const double tick = microsecondsPerCall(100000, [&] { display.foregroundWindow(); });
    const double change = microsecondsPerCall(2000, [&] {
        QString path;
        display.windowTitle(window);
        GetWindowFileName(window, path);
    });
    const double keyName = microsecondsPerCall(20000, [] { GetKeyName(0x41); });
    std::printf("foreground window per tick: %.2f us\n", tick);
    std::printf("title and path on a change:  %.2f us\n", change);
    std::printf("key name (A):                %.2f us\n", keyName);
    return 0;
}
