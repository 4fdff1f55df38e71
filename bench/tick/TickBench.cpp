// What one engine tick costs, as the timer thread runs it: at rest, with values held and with
// every input changing; 1, 4 and 32 controllers attached, each with every input assigned; output
// into a recorder and through the real XTest back-end. Then what one flush to the X server costs
// by itself, what the platform alone costs of a changing tick (the same calls into the platform
// that the engine made in its changing ticks, without the engine between them), and how late the
// timer thread wakes.
//
// Without a display it starts itself again under its own Xvfb (tools/with-x.sh).
// Arguments: "tick" skips the timer measurement; "recorder" or "xtest" runs only that output;
// 1, 4 or 32 only that many controllers; "rest", "held" or "changing" only that case.

#include <QProcess>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AppInfo.h"
#include "BenchSupport.h"
#include "ConfigFile.h"
#include "Engine.h"
#include "Eventimpl.h"
#include "JoystickDI.h"
#include "Timer.h"
#include "Utils/Utils.h"
#include "platform/desktop/DisplayQuery.h"
#include "platform/input/Input.h"
#include "platform/input/VirtualDevices.h"
#include "platform/output/Output.h"
#include "platform/output/RecordingSynthesizer.h"
#include "platform/output/XSynthesizer.h"

namespace {

namespace out = platform::output;
using Sticks = std::vector<std::unique_ptr<platform::input::VirtualJoystick>>;

double ThreadCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

using Events = std::vector<out::RecordedEvent>;

// Hands one recorded call to the output, as the engine made it.
void Replay(const out::RecordedEvent& e, out::Synthesizer& synthesizer) {
    switch (e.kind) {
        case out::RecordedEvent::Kind::Key:
            synthesizer.key(e.vk, e.scan, e.flags);
            break;
        case out::RecordedEvent::Kind::Mouse:
            synthesizer.mouse(e.flags, e.dx, e.dy, e.data);
            break;
        case out::RecordedEvent::Kind::KeyMessage:
            synthesizer.keyMessage(e.window, e.message, e.wParam, e.lParam);
            break;
    }
}

// Counts what the engine hands to the output, keeps it tick by tick while asked to, and passes
// it on. A tick's calls go to a buffer that keeps its room, and are moved out between ticks, so
// that keeping them costs the measured tick no allocation.
class CountingSynthesizer final : public bench::ForwardingSynthesizer {
public:
    explicit CountingSynthesizer(out::Synthesizer& next) : ForwardingSynthesizer(next) {
        recorder_.events.reserve(16384);
    }
    void key(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override {
        if (keep) recorder_.key(vk, scan, flags);
        ++events;
        ForwardingSynthesizer::key(vk, scan, flags);
    }
    void mouse(std::uint32_t flags, int dx, int dy, int data) override {
        if (keep) recorder_.mouse(flags, dx, dy, data);
        ++events;
        ForwardingSynthesizer::mouse(flags, dx, dy, data);
    }
    void keyMessage(out::WindowId window, std::uint32_t message, std::uint32_t wParam,
                    std::uint32_t lParam) override {
        if (keep) recorder_.keyMessage(window, message, wParam, lParam);
        ++events;
        ForwardingSynthesizer::keyMessage(window, message, wParam, lParam);
    }

    // Calls from here on belong to the next tick.
    void nextTick() {
        ticks_.emplace_back(recorder_.events.begin(), recorder_.events.end());
        recorder_.events.clear();
    }
    // The calls kept of every tick since the last take, the current one last.
    std::vector<Events> take() {
        nextTick();
        std::vector<Events> all = std::move(ticks_);
        ticks_.clear();
        return all;
    }

    long events = 0;
    bool keep = false;

private:
    std::vector<Events> ticks_;
    out::RecordingSynthesizer recorder_;
};

// Every input of every joystick assigned: sticks move the mouse, the rest press keys.
void FillProfile(TConfigFile& profile) {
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

using bench::Stats;
using bench::Summarise;

enum class Case { Rest, Held, Changing };
constexpr const char* kCaseNames[] = {"rest", "held", "changing"};
constexpr int kTicks = 2000;
// The changing inputs follow this seed, so a second run sees the same values.
constexpr unsigned kChangeSeed = 7;

void SetAll(Sticks& sticks, std::int16_t axis, bool button, std::uint8_t hat) {
    for (auto& stick : sticks) {
        for (int a = 0; a < 8; ++a) stick->setAxis(a, axis);
        for (int b = 0; b < 32; ++b) stick->setButton(b, button);
        for (int h = 0; h < 4; ++h) stick->setHat(h, hat);
    }
}

// Every input of every stick to a new random value, as in the changing case.
void ChangeAll(Sticks& sticks, std::mt19937& random) {
    for (auto& stick : sticks) {
        for (int a = 0; a < 8; ++a)
            stick->setAxis(a, static_cast<std::int16_t>(random() % 65536 - 32768));
        for (int b = 0; b < 32; ++b) stick->setButton(b, random() % 2);
        for (int h = 0; h < 4; ++h) stick->setHat(h, static_cast<std::uint8_t>(random() % 16));
    }
}

// Ticks paced at the 1 ms period, as the timer runs them, so the X server keeps up as it would.
void PacedTicks(int ticks, const std::function<void(int)>& before,
                const std::function<void()>& tick) {
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (int t = 0; t < ticks; ++t) {
        next.tv_nsec += 1'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {
        }
        before(t);
        tick();
    }
}

struct Row {
    const char* output;
    int controllers;
    Case kind;
    double eventsPerTick;
    Stats cpu;
    Stats wall;
    // The output calls of each measured tick, then of what released everything afterwards.
    std::vector<Events> calls;
    Events release;
};

// As many controllers attached as the row drives, as a user with that many has: the input
// layer reads every attached controller on every tick.
bool Attach(int controllers, Sticks& sticks) {
    if (static_cast<int>(sticks.size()) == controllers) return true;
    sticks.clear();
    for (int i = 0; i < controllers; ++i) {
        sticks.push_back(std::make_unique<platform::input::VirtualJoystick>());
    }
    const bool found = DetectJoysticks() == controllers;
    ResetActiveJoysticks();
    return found;
}

// With keep, the row holds the output calls of each tick and of the release after them.
Row Measure(const char* output, int controllers, Case kind, TConfigFile& profile, Sticks& sticks,
            CountingSynthesizer& counter, bool keep) {
    profile.NumberOfJoysticks = controllers;
    // Start from nothing held, then settle into the case's values.
    SetAll(sticks, 0, false, 0);
    PacedTicks(
        20, [](int) {}, TimerCallback);
    ReleaseAllOutput();
    if (kind == Case::Held) SetAll(sticks, 20000, true, 1 | 2);
    PacedTicks(
        20, [](int) {}, TimerCallback);

    std::mt19937 random(kChangeSeed);
    std::vector<double> cpu;
    std::vector<double> wall;
    cpu.reserve(kTicks);
    wall.reserve(kTicks);
    counter.events = 0;
    counter.take();
    counter.keep = keep;
    PacedTicks(
        kTicks,
        [&](int t) {
            if (t > 0 && keep) counter.nextTick();
            if (kind == Case::Changing) ChangeAll(sticks, random);
        },
        [&] {
            const double cpuStart = ThreadCpuUs();
            const auto start = std::chrono::steady_clock::now();
            TimerCallback();
            const auto took = std::chrono::steady_clock::now() - start;
            cpu.push_back(ThreadCpuUs() - cpuStart);
            wall.push_back(std::chrono::duration<double, std::micro>(took).count());
        });
    Row row{output,         controllers,     kind, static_cast<double>(counter.events) / kTicks,
            Summarise(cpu), Summarise(wall), {},   {}};
    if (keep) row.calls = counter.take();
    SetAll(sticks, 0, false, 0);
    PacedTicks(
        5, [](int) {}, TimerCallback);
    ReleaseAllOutput();
    for (Events& tick : counter.take()) {
        row.release.insert(row.release.end(), tick.begin(), tick.end());
    }
    counter.keep = false;
    return row;
}

void PrintRow(const Row& r) {
    std::printf("%-8s %3d  %-8s %9.1f  %8.1f %8.1f  %8.1f %8.1f\n", r.output, r.controllers,
                kCaseNames[static_cast<int>(r.kind)], r.eventsPerTick, r.cpu.median, r.cpu.p99,
                r.wall.median, r.wall.p99);
    std::fflush(stdout);
}

std::vector<double> Lateness;

void RecordLateness(std::int64_t lateNs) {
    if (Lateness.size() < Lateness.capacity()) Lateness.push_back(lateNs / 1000.0);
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
        "timer at %2d ms, %5zu wake-ups: lateness median %.1f us, p99 %.1f us, max %.1f us\n",
        16 >> turboMode, Lateness.size(), s.median, s.p99, s.max);
}

// The least a tick with output costs: one pointer step sent to the X server and flushed,
// paced at 1 ms. No tick that sends anything costs less.
std::string MeasureFlush() {
    platform::output::detail::XSynthesizer synthesizer;
    std::vector<double> cpu;
    cpu.reserve(2000);
    int step = 1;
    PacedTicks(
        2000, [](int) {},
        [&] {
            const double start = ThreadCpuUs();
            step = -step;
            synthesizer.mouse(out::MOUSEEVENTF_MOVE, step, 0, 0);
            synthesizer.flush();
            cpu.push_back(ThreadCpuUs() - start);
        });
    const Stats s = Summarise(cpu);
    char line[128];
    std::snprintf(line, sizeof line,
                  "one XTest pointer step and its flush per tick: cpu median %.1f us, p99 %.1f us",
                  s.median, s.p99);
    return line;
}

// What the platform by itself costs of a tick with every input changing, without the engine:
// the calls the engine's tick makes into it, in its order: the window in front, the input
// layer's update and a read of every attached controller, then the very output calls the
// engine made in each tick of its changing row and their flush. No engine can make such a tick
// cheaper. It runs right after that row, with the X server in the state the row left, and the
// engine's own figure of the row stands beside it.
std::string MeasurePlatformShare(const Row& engine, Sticks& sticks, out::Synthesizer& synthesizer) {
    std::vector<std::unique_ptr<platform::input::Device>> devices;
    for (const auto& instance : platform::input::enumDevices(false)) {
        if (auto device = platform::input::Device::create(instance)) {
            devices.push_back(std::move(device));
        }
    }
    auto& foreground = GetForegroundQuery();
    std::mt19937 random(kChangeSeed);
    std::vector<double> input;
    std::vector<double> output;
    std::vector<double> total;
    platform::input::DIJoyState state;
    PacedTicks(
        kTicks, [&](int) { ChangeAll(sticks, random); },
        [&, t = std::size_t{0}]() mutable {
            const double start = ThreadCpuUs();
            foreground.foregroundWindow();
            platform::input::update();
            for (const auto& device : devices) device->getState(state);
            const double read = ThreadCpuUs();
            for (const out::RecordedEvent& e : engine.calls[t++]) Replay(e, synthesizer);
            synthesizer.flush();
            const double end = ThreadCpuUs();
            input.push_back(read - start);
            output.push_back(end - read);
            total.push_back(end - start);
        });
    // What released everything after the engine's row, so that nothing stays down here either.
    for (const out::RecordedEvent& e : engine.release) Replay(e, synthesizer);
    synthesizer.flush();
    const double alone = Summarise(total).median;
    char line[256];
    std::snprintf(
        line, sizeof line,
        "platform alone, %2d changing: reading %4.1f us, %5.1f output calls and flush %5.1f us, "
        "together %5.1f us; the engine's tick %5.1f us, %.2fx (cpu median)",
        engine.controllers, Summarise(input).median, engine.eventsPerTick, Summarise(output).median,
        alone, engine.cpu.median, engine.cpu.median / alone);
    return line;
}

// Arguments of one group select among its members; a group not named runs whole.
bool Wants(int argc, char** argv, std::initializer_list<const char*> group,
           const std::string& what) {
    bool any = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (std::find(group.begin(), group.end(), arg) != group.end()) any = true;
        if (arg == what) return true;
    }
    return !any;
}

}  // namespace

int main(int argc, char** argv) {
    // A private display, so that real XTest output has somewhere to go.
    bench::EngineBench engine(argc, argv);
    if (!engine.ok()) return 1;
    Sticks sticks;
    TConfigFile& profile = engine.profile();
    FillProfile(profile);
    ResetActiveJoysticks();
    // Another program's window in front, as on a desktop in use.
    QProcess other;
    other.start("xmessage", {"-timeout", "120", "Marvokin tick benchmark"});
    auto& display = platform::desktop::DisplayQuery::shared();
    for (int i = 0; i < 300 && display.foregroundWindow() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Until the window manager names the active window, queries fall back to a round trip.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // The measuring thread runs at the timer thread's priority, so that its figures are those of
    // the timer thread.
    const bool raised = RaiseToTimerPriority();
    std::printf("display %s, %s; timer priority %s; load average %s; %u cores\n",
                std::getenv("DISPLAY"),
                display.foregroundWindow() != 0 ? "another program's window in front"
                                                : "no window in front",
                raised ? "granted" : "NOT granted", bench::LoadAverage().c_str(),
                std::thread::hardware_concurrency());
    std::printf(
        "ticks paced at 1 ms, 2000 per row; as many controllers attached as the row drives; every\n"
        "input assigned (sticks move the mouse, the rest press keys); events = calls into the\n"
        "output per tick\n\n");
    std::printf("%-8s %3s  %-8s %9s  %8s %8s  %8s %8s\n", "output", "joy", "case", "events",
                "cpu med", "cpu p99", "wall med", "wall p99");
    std::printf("%-8s %3s  %-8s %9s  %8s %8s  %8s %8s\n", "", "", "", "/tick", "us", "us", "us",
                "us");

    TimerEnable();
    out::RecordingSynthesizer recorder;
    const auto xtest = out::createXTestSynthesizer();
    struct Output {
        const char* name;
        out::Synthesizer* synthesizer;
    };
    // Printed below the table: measured where they compare best.
    std::vector<std::string> lines;
    const bool xtestWanted = Wants(argc, argv, {"recorder", "xtest"}, "xtest");
    if (xtestWanted) lines.push_back(MeasureFlush());
    for (const Output output : {Output{"recorder", &recorder}, Output{"xtest", xtest.get()}}) {
        if (!Wants(argc, argv, {"recorder", "xtest"}, output.name)) continue;
        CountingSynthesizer counter(*output.synthesizer);
        for (int mode = 0; mode < 4; ++mode) GetEventImplForMode(mode)->SetSynthesizer(&counter);
        for (const int controllers : {1, 4, 32}) {
            if (!Wants(argc, argv, {"1", "4", "32"}, std::to_string(controllers))) continue;
            for (const Case kind : {Case::Rest, Case::Held, Case::Changing}) {
                if (!Wants(argc, argv, {"rest", "held", "changing"},
                           kCaseNames[static_cast<int>(kind)]))
                    continue;
                if (!Attach(controllers, sticks)) {
                    std::fprintf(stderr, "expected %d joysticks\n", controllers);
                    return 1;
                }
                const bool replayed = output.synthesizer == xtest.get() && kind == Case::Changing;
                const Row row =
                    Measure(output.name, controllers, kind, profile, sticks, counter, replayed);
                PrintRow(row);
                if (replayed) lines.push_back(MeasurePlatformShare(row, sticks, *xtest));
                recorder.events.clear();
            }
        }
        for (int mode = 0; mode < 4; ++mode) GetEventImplForMode(mode)->SetSynthesizer(nullptr);
    }
    if (xtestWanted) {
        std::printf("\n");
        for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    }
    // The timer runs with output going nowhere, so that a growing record does not disturb it.
    if (std::find_if(argv + 1, argv + argc,
                     [](const char* a) { return std::string(a) == "tick"; }) == argv + argc) {
        std::printf("\n");
        MeasureLateness(4, 3);
        MeasureLateness(0, 3);
    }

    other.kill();
    other.waitForFinished();
    ReleaseAllOutput();
    return 0;
}
