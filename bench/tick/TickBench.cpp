// Prints what one engine tick costs with a full profile and how late the timer thread wakes.
// Run it under X (tools/with-x.sh) so that the foreground window is followed as in the program.

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "AppInfo.h"
#include "ConfigFile.h"
#include "Engine.h"
#include "Eventimpl.h"
#include "JoystickDI.h"
#include "Timer.h"
#include "platform/desktop/DisplayQuery.h"
#include "platform/input/Input.h"
#include "platform/input/VirtualDevices.h"
#include "platform/output/Output.h"

namespace {

class BenchHost final : public TEngineHost {
public:
    TConfigFile* CurrentProfile() override { return profile; }
    void LoadConfigFile(const QString&) override {}
    void OnTargetWindowChanged(const QString&, const QString&) override {}
    void PostToMainWindow(std::uint32_t) override {}
    void PostToDeviceDialog(std::uint32_t) override {}
    TConfigFile* profile = nullptr;
};

// Every input of every joystick assigned: sticks move the mouse, the rest press keys.
void FillProfile(TConfigFile& profile) {
    profile.NumberOfJoysticks = MaxJoysticks;
    for (TJoystick& joystick : profile.Joysticks) {
        for (int slot = 0; slot < NumButtons; ++slot) {
            TJoyButton& button = joystick.Buttons[slot];
            if (slot < 8) {
                button.Type = ButtonTypeMouse;
                button.MouseX = slot % 2 ? 40 : -40;
                button.Acceleration = 2.0f;
            } else {
                button.Type = ButtonTypeKeyboard;
                button.Keys[0][0] = 0x41 + slot % 26;
            }
            button.Prepare();
        }
    }
}

struct Stats {
    double median, p99, max, mean;
};

Stats Summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    double sum = 0;
    for (double s : samples) sum += s;
    const auto at = [&](double q) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
    };
    return {at(0.5), at(0.99), samples.back(), sum / samples.size()};
}

double ThreadCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

std::vector<double> Lateness;

void RecordLateness(std::int64_t lateNs) {
    if (Lateness.size() < Lateness.capacity()) Lateness.push_back(lateNs / 1000.0);
}

// changing: every axis, button and hat gets a new random value before each tick; otherwise
// they keep the last ones.
void MeasureTickCost(std::vector<std::unique_ptr<platform::input::VirtualJoystick>>& sticks,
                     platform::output::RecordingSynthesizer& recorder, bool changing) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> axis(-32768, 32767);
    std::uniform_int_distribution<int> bit(0, 1);
    std::uniform_int_distribution<int> hat(0, 15);
    constexpr int kTicks = 3000;
    std::vector<double> costs;
    std::vector<double> cpuCosts;
    costs.reserve(kTicks);
    cpuCosts.reserve(kTicks);
    for (int t = 0; t < kTicks; ++t) {
        for (auto& stick : sticks) {
            if (!changing) break;
            for (int a = 0; a < 8; ++a) stick->setAxis(a, static_cast<std::int16_t>(axis(random)));
            for (int b = 0; b < 32; ++b) stick->setButton(b, bit(random));
            for (int h = 0; h < 4; ++h) stick->setHat(h, static_cast<std::uint8_t>(hat(random)));
        }
        recorder.events.clear();
        const double cpuStart = ThreadCpuUs();
        const auto start = std::chrono::steady_clock::now();
        TimerCallback();
        const auto took = std::chrono::steady_clock::now() - start;
        cpuCosts.push_back(ThreadCpuUs() - cpuStart);
        costs.push_back(std::chrono::duration<double, std::micro>(took).count());
    }
    std::printf("(a) one tick, 32 joysticks x 88 assigned inputs, %s\n",
                changing ? "values changing every tick" : "values held steady");
    for (const auto& [what, samples] :
         {std::pair{"wall clock", &costs}, {"thread CPU", &cpuCosts}}) {
        const Stats s = Summarise(*samples);
        std::printf(
            "    %-10s mean %7.1f us, median %7.1f us, p99 %7.1f us, max %8.1f us;"
            " median %.2f %% of the 1 ms period\n",
            what, s.mean, s.median, s.p99, s.max, s.median / 10.0);
    }
}

void MeasureLateness(int turboMode, int seconds) {
    AppInfo->TurboMode = turboMode;
    Lateness.clear();
    Lateness.reserve(static_cast<std::size_t>(seconds) * 1000 + 16);
    SetTimerProbe(RecordLateness);
    TimerInit();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    TimerTerminate();
    SetTimerProbe(nullptr);
    const Stats s = Summarise(Lateness);
    std::printf(
        "(b) timer at %d ms, %zu wake-ups: lateness median %.1f us, p99 %.1f us, max %.1f us\n",
        16 >> turboMode, Lateness.size(), s.median, s.p99, s.max);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TApplicationInfo appInfo(dir.filePath("Marvokin"), {});
    AppInfo = &appInfo;
    if (!InitInputDevices()) {
        std::fprintf(stderr, "no controller subsystem: %s\n", platform::input::lastError().c_str());
        return 1;
    }
    std::vector<std::unique_ptr<platform::input::VirtualJoystick>> sticks;
    for (int i = 0; i < MaxJoysticks; ++i) {
        sticks.push_back(std::make_unique<platform::input::VirtualJoystick>());
    }
    if (DetectJoysticks() != MaxJoysticks) {
        std::fprintf(stderr, "expected %d joysticks\n", MaxJoysticks);
        return 1;
    }
    auto profile = std::make_unique<TConfigFile>();
    FillProfile(*profile);
    BenchHost host;
    host.profile = profile.get();
    SetEngineHost(&host);
    ResetActiveJoysticks();
    platform::output::RecordingSynthesizer recorder;
    for (int mode = 0; mode < 4; ++mode) GetEventImplForMode(mode)->SetSynthesizer(&recorder);
    // Another program's window in front, as on a desktop in use.
    QProcess other;
    other.start("xmessage", {"-timeout", "60", "Marvokin tick benchmark"});
    auto& display = platform::desktop::DisplayQuery::shared();
    for (int i = 0; i < 300 && display.foregroundWindow() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Until the window manager names the active window, queries fall back to a round trip.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("foreground tracking: %s\n", display.foregroundWindow() != 0
                                                 ? "on, another program's window in front"
                                                 : "on, but no window in front");

    TimerEnable();
    {
        constexpr int kQueries = 10000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kQueries; ++i) display.foregroundWindow();
        const double each =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count() /
            kQueries;
        std::printf("foreground query while the window in front stays: %.2f us\n", each);
    }
    MeasureTickCost(sticks, recorder, true);
    MeasureTickCost(sticks, recorder, false);
    // The timer runs with output going nowhere, so that a growing record does not disturb it.
    for (int mode = 0; mode < 4; ++mode) GetEventImplForMode(mode)->SetSynthesizer(nullptr);
    // "tick" alone skips the timer measurement (for profiling).
    if (!(argc > 1 && QByteArray(argv[1]) == "tick")) {
        MeasureLateness(4, 3);
        MeasureLateness(0, 3);
    }

    other.kill();
    other.waitForFinished();
    ReleaseAllOutput();
    SetEngineHost(nullptr);
    for (int mode = 0; mode < 4; ++mode) GetEventImplForMode(mode)->SetSynthesizer(nullptr);
    sticks.clear();
    DeinitInputDevices();
    AppInfo = nullptr;
    return 0;
}
