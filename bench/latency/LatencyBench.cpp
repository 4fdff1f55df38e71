// From a button press on a controller to the key event at an X window: a virtual controller's
// button goes down, the running timer maps it to a key through the real XTest output, and a
// focused window of this program waits for the KeyPress. At the 1 ms and the 16 ms period. The
// time is split where the engine hands the key to the output: the wait for the tick and the
// tick's own work before it, the flush and the X server's delivery after it.
//
// Without a display it starts itself again under its own Xvfb (tools/with-x.sh).

#include "AppInfo.h"
#include "BenchSupport.h"
#include "ConfigFile.h"
#include "Engine.h"
#include "Eventimpl.h"
#include "JoystickDI.h"
#include "Timer.h"
#include "platform/input/Input.h"
#include "platform/input/VirtualDevices.h"
#include "platform/output/Output.h"

// After every Qt header: Xlib's macros take names that Qt uses.
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace out = platform::output;

// Notes when the engine hands a key press to the output, then passes everything on.
class StampingSynthesizer final : public bench::ForwardingSynthesizer {
public:
    using ForwardingSynthesizer::ForwardingSynthesizer;
    void key(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override {
        if (!(flags & out::KEYEVENTF_KEYUP)) pressOut.store(Clock::now());
        ForwardingSynthesizer::key(vk, scan, flags);
    }

    std::atomic<Clock::time_point> pressOut{};
};

// A focused window that takes key events.
class KeyWindow {
public:
    KeyWindow() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        window_ =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        // A window manager that is still starting can lose the request; it is asked again.
        bool mapped = false;
        for (int attempt = 0; attempt < 30 && !mapped; ++attempt) {
            XMapRaised(display_, window_);
            XFlush(display_);
            mapped = waitFor(MapNotify);
        }
        if (!mapped) {
            std::fprintf(stderr, "the window was never mapped\n");
            XCloseDisplay(display_);
            display_ = nullptr;
            return;
        }
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    ~KeyWindow() {
        if (display_) XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }

    // Waits for the next event of the type; false after a second without it.
    bool waitFor(int type) {
        const auto deadline = Clock::now() + std::chrono::seconds(1);
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == type) return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

void Measure(int turboMode, int presses, platform::input::VirtualJoystick& stick, KeyWindow& window,
             const StampingSynthesizer& stamps) {
    AppInfo->TurboMode = turboMode;
    const int periodMs = 16 >> turboMode;
    TimerInit();
    std::mt19937 random(11);
    std::vector<double> latency;
    std::vector<double> toOutput;
    std::vector<double> toWindow;
    int lost = 0;
    for (int i = 0; i < presses; ++i) {
        // A random phase against the timer, as a player's press has.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (periodMs * 1000)));
        const auto pressed = Clock::now();
        stick.setButton(0, true);
        if (window.waitFor(KeyPress)) {
            const auto arrived = Clock::now();
            const auto handed = stamps.pressOut.load();
            const auto ms = [](Clock::duration d) {
                return std::chrono::duration<double, std::milli>(d).count();
            };
            latency.push_back(ms(arrived - pressed));
            toOutput.push_back(ms(handed - pressed));
            toWindow.push_back(ms(arrived - handed));
        } else {
            ++lost;
        }
        stick.setButton(0, false);
        window.waitFor(KeyRelease);
    }
    TimerTerminate();
    const bench::Stats s = bench::Summarise(latency);
    std::printf(
        "period %2d ms: %zu presses, median %.3f ms (goal under %.1f), p99 %.3f ms (goal under "
        "%.1f), max %.3f ms, lost %d\n",
        periodMs, latency.size(), s.median, periodMs / 2.0 + 0.1, s.p99, periodMs + 0.2, s.max,
        lost);
    const bench::Stats engine = bench::Summarise(toOutput);
    const bench::Stats server = bench::Summarise(toWindow);
    std::printf(
        "              press to the key handed to the output: median %.3f ms, p99 %.3f ms; from "
        "there to the window: median %.3f ms, p99 %.3f ms\n",
        engine.median, engine.p99, server.median, server.p99);
}

}  // namespace

int main(int argc, char** argv) {
    bench::EngineBench engine(argc, argv);
    if (!engine.ok()) return 1;
    // The window in front is this program's own; input must still be mapped while it is.
    engine.settings().SkipForegroundProcessing = false;
    KeyWindow window;
    if (!window.ok()) {
        std::fprintf(stderr, "no window to send the keys to\n");
        return 1;
    }
    auto stick = std::make_unique<platform::input::VirtualJoystick>();
    if (DetectJoysticks() != 1) {
        std::fprintf(stderr, "expected one joystick\n");
        return 1;
    }
    TConfigFile& profile = engine.profile();
    profile.NumberOfJoysticks = 1;
    TJoyButton& button = profile.Joysticks[0].Buttons[SlotButton1];
    button.Type = ButtonTypeKeyboard;
    button.Keys[0][0] = 0x41;
    button.Prepare();
    ResetActiveJoysticks();
    const auto xtest = platform::output::createXTestSynthesizer();
    StampingSynthesizer stamps(*xtest);
    for (int mode = 0; mode < 4; ++mode) GetEventImplForMode(mode)->SetSynthesizer(&stamps);
    TimerEnable();

    std::printf(
        "press of a virtual controller button to KeyPress at a focused X window, display "
        "%s, load average %s\n",
        std::getenv("DISPLAY"), bench::LoadAverage().c_str());
    const int presses = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    Measure(4, presses, *stick, window, stamps);
    Measure(0, presses / 4, *stick, window, stamps);

    ReleaseAllOutput();
    for (int mode = 0; mode < 4; ++mode) GetEventImplForMode(mode)->SetSynthesizer(nullptr);
    return 0;
}
