// From a virtual controller through the real timer thread and XTest to an X window.

#include <QTemporaryDir>

#include "AppInfo.h"
#include "ConfigFile.h"
#include "Engine.h"
#include "Eventimpl.h"
#include "JoystickDI.h"
#include "Timer.h"
#include "platform/desktop/DisplayQuery.h"
#include "platform/input/VirtualDevices.h"
#include "platform/output/Output.h"
#include "tests/support/WaitUntil.h"

// GoogleTest before Xlib, which defines None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using platform::input::VirtualGamepad;
using platform::input::VirtualJoystick;
using KeyEvents = std::vector<std::pair<int, KeySym>>;

// Wake-ups of the timer thread, counted by its probe.
std::atomic<int> TicksRun{0};

constexpr int VkA = 0x41;
constexpr int VkB = 0x42;

class Host final : public TEngineHost {
public:
    TConfigFile* CurrentProfile() override { return profile; }
    void LoadConfigFile(const QString&) override {}
    void OnTargetWindowChanged(const QString&, const QString& title) override {
        titles.push_back(title);
    }
    void PostToMainWindow(std::uint32_t) override {}
    void PostToDeviceDialog(std::uint32_t) override {}
    TConfigFile* profile = nullptr;
    std::vector<QString> titles;
};

// A focused X window; joystick 1 a game pad, joystick 2 a generic joystick; the timer running.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "needs DISPLAY";
        window =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, 400, 300, 0, 0, 0);
        XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
        // A key held past the server's repeat delay then repeats as presses alone: a release
        // the test sees is one the program sent, never one of the server's repeats.
        Bool detectable = False;
        XkbSetDetectableAutoRepeat(display, True, &detectable);
        ASSERT_TRUE(detectable) << "the X server cannot leave out the releases of repeats";
        ASSERT_TRUE(ShowAndFocus(window));
        XWarpPointer(display, 0, window, 0, 0, 0, 0, 200, 150);
        XSync(display, False);

        ASSERT_TRUE(dir.isValid());
        appInfo = std::make_unique<TApplicationInfo>(dir.filePath("Marvokin"), QStringList{});
        AppInfo = appInfo.get();
        AppInfo->SkipForegroundProcessing = false;
        ASSERT_TRUE(InitInputDevices());
        pad = std::make_unique<VirtualGamepad>();
        stick = std::make_unique<VirtualJoystick>();
        ASSERT_EQ(DetectJoysticks(), 2);

        BuildProfile();
        host.profile = &profile;
        SetEngineHost(&host);
        ResetActiveJoysticks();
        synthesizer = platform::output::createXTestSynthesizer();
        for (int mode = 0; mode < 4; ++mode) {
            GetEventImplForMode(mode)->SetSynthesizer(synthesizer.get());
        }
    }

    void TearDown() override {
        TimerTerminate();
        SetEngineHost(nullptr);
        for (int mode = 0; mode < 4; ++mode) GetEventImplForMode(mode)->SetSynthesizer(nullptr);
        stick.reset();
        pad.reset();
        DeinitInputDevices();
        AppInfo = nullptr;
        if (display) XCloseDisplay(display);
    }

    // Maps the window and gives it the focus. A window manager that is still starting may
    // miss the first requests: they are repeated.
    bool ShowAndFocus(Window target) {
        int waits = 0;
        const bool shown = WaitUntil(
            [&] {
                if (waits++ % 100 == 0) XMapRaised(display, target);
                XWindowAttributes attributes;
                XGetWindowAttributes(display, target, &attributes);
                return attributes.map_state == IsViewable;
            },
            EventLimit);
        if (!shown) return false;
        const bool focused = WaitUntil([&] {
            XSetInputFocus(display, target, RevertToParent, CurrentTime);
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            return focus == target;
        });
        // The window manager takes its time to manage a new window and may move the focus
        // meanwhile; once it names the window active, the focus stays.
        platform::desktop::DisplayQuery query;
        const bool active = WaitUntil([&] { return query.foregroundWindow() == target; });
        XSetInputFocus(display, target, RevertToParent, CurrentTime);
        XSync(display, False);
        return focused && active;
    }

    void Assign(int joystick, int slot, int type, std::int32_t key = 0) {
        TJoyButton& button = profile.Joysticks[joystick].Buttons[slot];
        button.Type = type;
        button.Keys[0][0] = key;
        button.Prepare();
    }

    void BuildProfile() {
        Assign(0, 56, ButtonTypeKeyboard, VkA);
        Assign(0, 0, ButtonTypeKeyboard, 0x25);
        Assign(0, 1, ButtonTypeKeyboard, 0x27);
        Assign(0, 2, ButtonTypeKeyboard, 0x26);
        Assign(0, 3, ButtonTypeKeyboard, 0x28);
        TJoyButton& right = profile.Joysticks[1].Buttons[1];
        right.Type = ButtonTypeMouse;
        right.MouseX = 60;
        TJoyButton& repeat = profile.Joysticks[1].Buttons[56];
        repeat.Type = ButtonTypeKeyboard;
        repeat.Keys[0][0] = VkB;
        repeat.AutoRepeat = 10.0f;  // ten repeats per second at the normal speed
        repeat.Prepare();
    }

    void Start(int turboMode) {
        AppInfo->TurboMode = turboMode;
        TimerInit();
    }

    // Key events on the window until count arrived, at most the event limit; the server's
    // repeats of a key held down are left out.
    KeyEvents Keys(std::size_t count, Window from = 0) {
        KeyEvents received;
        XEvent event;
        const auto deadline = std::chrono::steady_clock::now() + EventLimit;
        const auto left = [&] {
            return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline - std::chrono::steady_clock::now()),
                            std::chrono::milliseconds(0));
        };
        while (received.size() < count && WaitUntil([&] { return Take(event, from); }, left())) {
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            const bool repeat = event.type == KeyPress && held.contains(key);
            if (event.type == KeyPress) held.insert(key);
            if (event.type == KeyRelease) held.erase(key);
            if (!repeat) received.emplace_back(event.type, key);
        }
        return received;
    }

    // Drains the window's key events; the presses of keysym among them.
    int CountPresses(KeySym keysym) {
        int presses = 0;
        XEvent event;
        while (Take(event)) {
            if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == keysym) ++presses;
        }
        return presses;
    }

    int PointerX() {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                      &mask);
        return rootX;
    }

    bool Take(XEvent& event, Window from = 0) {
        XSync(display, False);
        return XCheckWindowEvent(display, from != 0 ? from : window, KeyPressMask | KeyReleaseMask,
                                 &event);
    }

    Display* display = nullptr;
    Window window = 0;
    QTemporaryDir dir;
    std::unique_ptr<TApplicationInfo> appInfo;
    TConfigFile profile;
    Host host;
    std::unique_ptr<platform::output::Synthesizer> synthesizer;
    std::unique_ptr<VirtualGamepad> pad;
    std::unique_ptr<VirtualJoystick> stick;
    std::set<KeySym> held;  // keys pressed and not yet released, as Keys has seen them
};

TEST_F(EndToEnd, PadButtonTypesA) {
    Start(0);
    pad->setButton(VirtualGamepad::A, true);
    EXPECT_EQ(Keys(1), (KeyEvents{{KeyPress, XK_a}}));
    pad->setButton(VirtualGamepad::A, false);
    EXPECT_EQ(Keys(1), (KeyEvents{{KeyRelease, XK_a}}));
}

TEST_F(EndToEnd, PadStickGivesArrows) {
    Start(0);
    pad->setStick(0, 32767, 0);
    EXPECT_EQ(Keys(1), (KeyEvents{{KeyPress, XK_Right}}));
    pad->setStick(0, 0, -32768);
    EXPECT_EQ(Keys(2), (KeyEvents{{KeyRelease, XK_Right}, {KeyPress, XK_Up}}));
    pad->setStick(0, 0, 0);
    EXPECT_EQ(Keys(1), (KeyEvents{{KeyRelease, XK_Up}}));
}

TEST_F(EndToEnd, JoystickMovesThePointer) {
    Start(0);
    const int before = PointerX();
    stick->setAxis(0, 32767);
    EXPECT_TRUE(WaitUntil([&] { return PointerX() > before + 20; })) << before << " " << PointerX();
    stick->setAxis(0, 0);
}

TEST_F(EndToEnd, AutoRepeatFollowsTheSpeedMode) {
    struct Case {
        int turboMode;
        double repeatsPerSecond;
    } cases[] = {{0, 10.0}, {4, 160.0}};
    for (const Case& c : cases) {
        const int intervalMs = 16 >> c.turboMode;
        Start(c.turboMode);
        CountPresses(XK_b);
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t startTick = TickCount.load();
        TicksRun = 0;
        SetTimerProbe([](std::int64_t) { ++TicksRun; });
        stick->setButton(0, true);
        // Held for 600 ms of the timer's clock.
        ASSERT_TRUE(WaitUntil([&] { return TickCount.load() - startTick >= 600 / intervalMs; }));
        stick->setButton(0, false);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int ticksRun = TicksRun.load();
        // Every press is followed by its release; the last release ends the count.
        int presses = 0;
        int releases = 0;
        XEvent event;
        ASSERT_TRUE(WaitUntil(
            [&] {
                while (Take(event)) {
                    if (XLookupKeysym(&event.xkey, 0) != XK_b) continue;
                    ++(event.type == KeyPress ? presses : releases);
                }
                return presses > 0 && releases == presses;
            },
            EventLimit))
            << presses << " presses, " << releases << " releases";
        SetTimerProbe(nullptr);
        TimerTerminate();
        // Ticks lost to a busy machine make fewer repeats, never more: at most as many as the
        // wall clock allows, at least a share of what the ticks that ran allow.
        EXPECT_LE(presses, seconds * c.repeatsPerSecond * 1.15 + 2) << "speed mode " << c.turboMode;
        const double ranSeconds = ticksRun * intervalMs / 1000.0;
        EXPECT_GE(presses, ranSeconds * c.repeatsPerSecond * 0.4) << "speed mode " << c.turboMode;
    }
}

TEST_F(EndToEnd, ForegroundChangeIsSeenByOneTick) {
    // Another window of this process comes to the front.
    const Window other =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 150, 150, 200, 100, 0, 0, 0);
    XStoreName(display, other, "Other window");
    XSelectInput(display, other, KeyPressMask | KeyReleaseMask);
    const unsigned long pid = getpid();
    XChangeProperty(display, other, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    TimerEnable();
    TimerCallback();
    host.titles.clear();
    ASSERT_TRUE(ShowAndFocus(other));
    ASSERT_TRUE(WaitUntil([&] {
        TimerCallback();
        return !host.titles.empty() && host.titles.back() == "Other window";
    }));
    EXPECT_TRUE(TargetWindowChanged);
    EXPECT_TRUE(OwnWindowActive);
    TimerCallback();
    EXPECT_FALSE(TargetWindowChanged);

    AppInfo->SkipForegroundProcessing = true;
    pad->setButton(VirtualGamepad::A, true);
    TimerCallback();
    pad->setButton(VirtualGamepad::A, false);
    TimerCallback();
    // A marker key on the same connection after those ticks: a key they sent would come first.
    synthesizer->key(VkB, 0x30, 0);
    synthesizer->key(VkB, 0x30, platform::output::KEYEVENTF_KEYUP);
    synthesizer->flush();
    EXPECT_EQ(Keys(2, other), (KeyEvents{{KeyPress, XK_b}, {KeyRelease, XK_b}}))
        << "no output while the program's own window is in front";
    XDestroyWindow(display, other);
}

TEST_F(EndToEnd, UnpluggingThePadReleasesItsKey) {
    Start(0);
    pad->setButton(VirtualGamepad::A, true);
    ASSERT_EQ(Keys(1), (KeyEvents{{KeyPress, XK_a}}));
    pad->detach();
    EXPECT_EQ(Keys(1), (KeyEvents{{KeyRelease, XK_a}}));
}

}  // namespace
