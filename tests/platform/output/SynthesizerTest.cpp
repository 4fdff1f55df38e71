#include "platform/output/Output.h"
#include "tests/support/WaitUntil.h"

// GoogleTest first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <linux/input-event-codes.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace platform::output;
using namespace std::chrono_literals;

using Events = std::vector<std::pair<int, unsigned long>>;  // (event type, keysym or button)

// True when the thread sleeps in poll(), where a connection waits for the server's answer.
bool waitsForInput(pid_t thread) {
    std::ifstream syscall("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return (syscall >> number) && (number == SYS_poll || number == SYS_ppoll);
}

// Polled often, as events come within moments.
template <typename Condition>
bool waitUntil(Condition condition) {
    return WaitUntil(condition, EventLimit, 5ms);
}

struct KeyCase {
    const char* name;
    std::uint8_t vk;
    std::uint8_t scan;
    std::uint32_t flags;  // without KEYEVENTF_KEYUP
    KeySym expected;
};

const KeyCase kLetter{"letter", 0x41, 0x1E, 0, XK_a};
const KeyCase kExecute{"execute", 0x2B, 0, 0, XK_Execute};
const KeyCase kSelect{"select", 0x29, 0, 0, XK_Select};

void pressAndRelease(Synthesizer& synthesizer, const KeyCase& c) {
    synthesizer.key(c.vk, c.scan, c.flags);
    synthesizer.key(c.vk, c.scan, c.flags | KEYEVENTF_KEYUP);
    synthesizer.flush();
}

Events pressed(KeySym keysym) {
    return {{KeyPress, keysym}, {KeyRelease, keysym}};
}

// A focused top-level window with the pointer inside, seen through the test's own connection.
class XWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "tests need DISPLAY";
        window_ = createWindow();
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        ASSERT_TRUE(waitUntil([&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display_, &focus, &revert);
            return focus == window_;
        }));
        XWarpPointer(display_, None, window_, 0, 0, 0, 0, 50, 50);
        XSync(display_, False);
    }

    void TearDown() override {
        if (display_ != nullptr) XCloseDisplay(display_);
    }

    Window createWindow() {
        const Window window =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 100, 100, 400, 300, 0, 0, 0);
        XSelectInput(display_, window,
                     KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask);
        XMapRaised(display_, window);
        EXPECT_TRUE(waitUntil([&] {
            XWindowAttributes attributes;
            XGetWindowAttributes(display_, window, &attributes);
            return attributes.map_state == IsViewable;
        }));
        return window;
    }

    // Events of the types on the window, as (type, keysym) for keys and (type, button) for
    // buttons, until count have arrived or none comes any more.
    Events receive(std::size_t count, std::initializer_list<int> types, Window window = 0) {
        if (window == 0) window = window_;
        Events received;
        XEvent event;
        while (received.size() < count && waitUntil([&] { return take(window, types, event); })) {
            const bool key = event.type == KeyPress || event.type == KeyRelease;
            received.emplace_back(event.type,
                                  key ? XLookupKeysym(&event.xkey, 0) : event.xbutton.button);
            lastSendEvent_ = event.xany.send_event;
        }
        return received;
    }

    Events keys(std::size_t count, Window window = 0) {
        return receive(count, {KeyPress, KeyRelease}, window);
    }
    Events buttons(std::size_t count) { return receive(count, {ButtonPress, ButtonRelease}); }

    // True when the first key or button event on the window is a marker that the test's own
    // connection sends now: whatever was sent before it has had its turn.
    bool nothingBeforeMarker() {
        XEvent marker{};
        marker.xkey.type = KeyPress;
        marker.xkey.display = display_;
        marker.xkey.window = window_;
        marker.xkey.root = DefaultRootWindow(display_);
        marker.xkey.same_screen = True;
        marker.xkey.keycode = XKeysymToKeycode(display_, XK_F12);
        XSendEvent(display_, window_, False, KeyPressMask, &marker);
        return receive(1, {KeyPress, KeyRelease, ButtonPress, ButtonRelease}) ==
               (Events{{KeyPress, XK_F12}});
    }

    bool nothingArrived(Window window = 0) {
        XEvent event;
        return !take(window == 0 ? window_ : window,
                     {KeyPress, KeyRelease, ButtonPress, ButtonRelease}, event);
    }

    std::pair<int, int> pointer() {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &x, &y,
                      &mask);
        return {rootX, rootY};
    }

    std::pair<int, int> pointerOnceAt(std::pair<int, int> expected) {
        waitUntil([&] { return pointer() == expected; });
        return pointer();
    }

    // Keycodes that carry no keysym in the current keyboard map, highest first.
    std::vector<KeyCode> freeKeycodes(std::size_t count) {
        int minKeycode = 0, maxKeycode = 0;
        XDisplayKeycodes(display_, &minKeycode, &maxKeycode);
        int perKeycode = 0;
        KeySym* map =
            XGetKeyboardMapping(display_, minKeycode, maxKeycode - minKeycode + 1, &perKeycode);
        std::vector<KeyCode> found;
        for (int code = maxKeycode; code >= minKeycode && found.size() < count; --code) {
            const KeySym* syms = map + (code - minKeycode) * perKeycode;
            if (std::all_of(syms, syms + perKeycode, [](KeySym s) { return s == NoSymbol; })) {
                found.push_back(static_cast<KeyCode>(code));
            }
        }
        XFree(map);
        return found;
    }

    // Puts the keysym on the keycode (NoSymbol takes it off) and waits until this connection
    // has the server's notice of the change.
    bool remap(KeyCode keycode, KeySym keysym) {
        XChangeKeyboardMapping(display_, keycode, 1, &keysym, 1);
        XEvent notify;
        return waitUntil([&] {
            XSync(display_, False);
            return XCheckTypedEvent(display_, MappingNotify, &notify);
        });
    }

    bool isDown(KeyCode keycode) {
        char keys[32];
        XQueryKeymap(display_, keys);
        return (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
    }

    // The synthesizer takes the server's notice of a new keyboard map from its own connection, a
    // moment after the test's connection had it: tries until the key gets through, each followed by
    // the letter, so that it shows what the try sent.
    bool sendsOnceMapped(Synthesizer& synthesizer, const KeyCase& c, Events& sent) {
        return waitUntil([&] {
            pressAndRelease(synthesizer, c);
            pressAndRelease(synthesizer, kLetter);
            sent = keys(2);
            if (sent == pressed(XK_a)) return false;
            const Events rest = keys(2);
            sent.insert(sent.end(), rest.begin(), rest.end());
            return true;
        });
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    bool lastSendEvent_ = false;

private:
    struct Wanted {
        Window window;
        std::initializer_list<int> types;
    };

    // The earliest queued event of any of the types, so presses and releases keep their order.
    bool take(Window window, std::initializer_list<int> types, XEvent& event) {
        XSync(display_, False);
        Wanted wanted{window, types};
        return XCheckIfEvent(display_, &event, matches, reinterpret_cast<XPointer>(&wanted));
    }

    static Bool matches(Display*, XEvent* event, XPointer arg) {
        const auto& wanted = *reinterpret_cast<const Wanted*>(arg);
        return event->xany.window == wanted.window &&
               std::find(wanted.types.begin(), wanted.types.end(), event->type) !=
                   wanted.types.end();
    }
};

TEST_F(XWindowTest, XTestKeysReachTheFocusedWindowByVirtualKey) {
    const auto synthesizer = createXTestSynthesizer();
    const KeyCase cases[] = {
        {"letter", 0x41, 0x1E, 0, XK_a},
        {"arrow", 0x25, 0x4B, KEYEVENTF_EXTENDEDKEY, XK_Left},
        {"enter", 0x0D, 0x1C, 0, XK_Return},
        {"numeric-pad enter", 0x0D, 0x1C, KEYEVENTF_EXTENDEDKEY, XK_KP_Enter},
        {"numeric-pad 4", 0x64, 0x4B, 0, XK_KP_Left},
        {"right control", 0xA3, 0x1D, KEYEVENTF_EXTENDEDKEY, XK_Control_R},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        pressAndRelease(*synthesizer, c);
        EXPECT_EQ(keys(2), pressed(c.expected));
        EXPECT_FALSE(lastSendEvent_);
    }
}

TEST_F(XWindowTest, XTestSendsNothingBeforeFlush) {
    const auto synthesizer = createXTestSynthesizer();
    synthesizer->key(0x41, 0x1E, 0);
    synthesizer->key(0x41, 0x1E, KEYEVENTF_KEYUP);
    synthesizer->mouse(MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP, 0, 0, 0);
    EXPECT_TRUE(nothingBeforeMarker());

    synthesizer->flush();
    EXPECT_EQ(keys(2), pressed(XK_a));
    EXPECT_EQ(buttons(2), (Events{{ButtonPress, 3}, {ButtonRelease, 3}}));
}

TEST_F(XWindowTest, KeysymMissingFromTheKeyboardMapSendsNothingUntilMapped) {
    const auto synthesizer = createXTestSynthesizer();
    ASSERT_EQ(XKeysymToKeycode(display_, XK_Execute), 0) << "the test needs Execute unmapped";

    // Unmapped: nothing goes out, so the letter behind it is the first key to arrive.
    pressAndRelease(*synthesizer, kExecute);
    pressAndRelease(*synthesizer, kLetter);
    EXPECT_EQ(keys(2), pressed(XK_a));

    // Put Execute on a free keycode; the synthesizer must take in the new map.
    const std::vector<KeyCode> free = freeKeycodes(1);
    ASSERT_EQ(free.size(), 1u);
    ASSERT_TRUE(remap(free[0], XK_Execute));
    Events sent;
    ASSERT_TRUE(sendsOnceMapped(*synthesizer, kExecute, sent));
    EXPECT_EQ(sent, (Events{{KeyPress, XK_Execute},
                            {KeyRelease, XK_Execute},
                            {KeyPress, XK_a},
                            {KeyRelease, XK_a}}));
    remap(free[0], NoSymbol);
}

// A key released after the keyboard map moved its keysym elsewhere: the release goes to the key
// that went down, so none stays down.
TEST_F(XWindowTest, AKeyGoesUpWhereItWentDownWhenTheMapChangesMeanwhile) {
    const auto synthesizer = createXTestSynthesizer();
    ASSERT_EQ(XKeysymToKeycode(display_, XK_Execute), 0) << "the test needs Execute unmapped";
    ASSERT_EQ(XKeysymToKeycode(display_, XK_Select), 0) << "the test needs Select unmapped";
    const std::vector<KeyCode> free = freeKeycodes(3);
    ASSERT_EQ(free.size(), 3u);
    const KeyCode before = free[0], after = free[1];

    ASSERT_TRUE(remap(before, XK_Execute));
    Events sent;
    ASSERT_TRUE(sendsOnceMapped(*synthesizer, kExecute, sent));
    synthesizer->key(kExecute.vk, kExecute.scan, 0);
    synthesizer->flush();
    ASSERT_EQ(keys(1), (Events{{KeyPress, XK_Execute}}));
    ASSERT_TRUE(isDown(before));

    // Execute moves to another key; Select on a third one shows when the synthesizer has the
    // new map.
    ASSERT_TRUE(remap(after, XK_Execute));
    ASSERT_TRUE(remap(before, NoSymbol));
    ASSERT_TRUE(remap(free[2], XK_Select));
    ASSERT_TRUE(sendsOnceMapped(*synthesizer, kSelect, sent));

    synthesizer->key(kExecute.vk, kExecute.scan, KEYEVENTF_KEYUP);
    synthesizer->flush();
    XEvent release;
    ASSERT_TRUE(waitUntil([&] {
        XSync(display_, False);
        return XCheckTypedWindowEvent(display_, window_, KeyRelease, &release);
    }));
    EXPECT_EQ(release.xkey.keycode, before);
    EXPECT_FALSE(isDown(before));
    EXPECT_FALSE(isDown(after));

    for (const KeyCode keycode : free) remap(keycode, NoSymbol);
}

// The server drops what a client that has hung up left unread: the keys a synthesizer released
// last must have been taken in before it goes, or they stay down after the program has ended.
TEST_F(XWindowTest, KeysReleasedAsTheSynthesizerGoesAreUpOnceItHasGone) {
    auto synthesizer = createXTestSynthesizer();
    const KeyCode a = XKeysymToKeycode(display_, XK_a);
    synthesizer->key(kLetter.vk, kLetter.scan, 0);
    synthesizer->flush();
    ASSERT_TRUE(waitUntil([&] { return isDown(a); }));

    // While the test holds the server, it reads nothing from the synthesizer's connection.
    XGrabServer(display_);
    XSync(display_, False);
    synthesizer->key(kLetter.vk, kLetter.scan, KEYEVENTF_KEYUP);
    synthesizer->flush();
    std::atomic<pid_t> closer{0};
    std::atomic<bool> gone{false};
    std::thread closing([&] {
        closer = gettid();
        synthesizer.reset();
        gone = true;
    });
    // Gone already, or waiting for the server to answer.
    EXPECT_TRUE(waitUntil([&] { return gone || waitsForInput(closer); }));
    XUngrabServer(display_);
    XSync(display_, False);
    closing.join();
    EXPECT_FALSE(isDown(a));

    if (isDown(a)) pressAndRelease(*createXTestSynthesizer(), kLetter);
}

TEST_F(XWindowTest, XTestMovesThePointer) {
    const auto synthesizer = createXTestSynthesizer();
    const int width = DisplayWidth(display_, DefaultScreen(display_));
    const int height = DisplayHeight(display_, DefaultScreen(display_));
    struct MoveCase {
        const char* name;
        std::uint32_t flags;
        int dx, dy;
        std::pair<int, int> from, expected;
    };
    const MoveCase cases[] = {
        {"relative", MOUSEEVENTF_MOVE, 40, -30, {200, 200}, {240, 170}},
        {"relative back", MOUSEEVENTF_MOVE, -7, 12, {200, 200}, {193, 212}},
        {"relative beyond what one request carries",
         MOUSEEVENTF_MOVE,
         40000,
         -40000,
         {200, 200},
         {width - 1, 0}},
        {"absolute origin", MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 0, 0, {200, 200}, {0, 0}},
        {"absolute far corner",
         MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE,
         65535,
         65535,
         {200, 200},
         {width - 1, height - 1}},
        {"absolute centre and quarter",
         MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE,
         32768,
         16384,
         {200, 200},
         {width / 2, height / 4}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, c.from.first,
                     c.from.second);
        XSync(display_, False);
        synthesizer->mouse(c.flags, c.dx, c.dy, 0);
        synthesizer->flush();
        EXPECT_EQ(pointerOnceAt(c.expected), c.expected);
    }
}

// Relative motions of a tick go out summed, yet every other event still comes where the
// motions before it had taken the pointer (key events carry the pointer's place).
TEST_F(XWindowTest, RelativeMotionsMergeButKeepTheirPlaceAroundOtherEvents) {
    const auto synthesizer = createXTestSynthesizer();
    const int width = DisplayWidth(display_, DefaultScreen(display_));
    const int height = DisplayHeight(display_, DefaultScreen(display_));
    XWarpPointer(display_, None, window_, 0, 0, 0, 0, 100, 100);
    XSync(display_, False);
    const auto [x, y] = pointer();
    synthesizer->mouse(MOUSEEVENTF_MOVE, 10, 0, 0);
    synthesizer->mouse(MOUSEEVENTF_MOVE, 5, 5, 0);
    synthesizer->key(0x41, 0x1E, 0);
    synthesizer->mouse(MOUSEEVENTF_MOVE, -3, 2, 0);
    synthesizer->mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 32768, 32768, 0);
    synthesizer->mouse(MOUSEEVENTF_MOVE, 4, 4, 0);
    synthesizer->mouse(MOUSEEVENTF_MOVE, 1, -2, 0);
    synthesizer->key(0x41, 0x1E, KEYEVENTF_KEYUP);
    synthesizer->mouse(MOUSEEVENTF_MOVE, 20, -20, 0);
    synthesizer->flush();

    std::vector<std::pair<int, int>> at;
    XEvent event;
    waitUntil([&] {
        XSync(display_, False);
        while (XCheckWindowEvent(display_, window_, KeyPressMask | KeyReleaseMask, &event)) {
            at.emplace_back(event.xkey.x_root, event.xkey.y_root);
        }
        return at.size() >= 2;
    });
    const std::pair centre{width / 2, height / 2};
    EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{x + 15, y + 5},
                                                    {centre.first + 5, centre.second + 2}}));
    const std::pair end{centre.first + 25, centre.second - 18};
    EXPECT_EQ(pointerOnceAt(end), end);
}

TEST_F(XWindowTest, XTestButtonsAndWheelArriveAsXButtons) {
    const auto synthesizer = createXTestSynthesizer();
    struct ButtonCase {
        const char* name;
        std::vector<std::pair<std::uint32_t, int>> calls;  // (flags, data)
        Events expected;
    };
    const ButtonCase cases[] = {
        {"left",
         {{MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP, 0}},
         {{ButtonPress, 1}, {ButtonRelease, 1}}},
        {"middle",
         {{MOUSEEVENTF_MIDDLEDOWN, 0}, {MOUSEEVENTF_MIDDLEUP, 0}},
         {{ButtonPress, 2}, {ButtonRelease, 2}}},
        {"right",
         {{MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP, 0}},
         {{ButtonPress, 3}, {ButtonRelease, 3}}},
        {"x1",
         {{MOUSEEVENTF_XDOWN | MOUSEEVENTF_XUP, XBUTTON1}},
         {{ButtonPress, 8}, {ButtonRelease, 8}}},
        {"x2",
         {{MOUSEEVENTF_XDOWN | MOUSEEVENTF_XUP, XBUTTON2}},
         {{ButtonPress, 9}, {ButtonRelease, 9}}},
        {"both x buttons",
         {{MOUSEEVENTF_XDOWN, XBUTTON1 | XBUTTON2}, {MOUSEEVENTF_XUP, XBUTTON1 | XBUTTON2}},
         {{ButtonPress, 8}, {ButtonPress, 9}, {ButtonRelease, 8}, {ButtonRelease, 9}}},
        {"wheel forward", {{MOUSEEVENTF_WHEEL, 120}}, {{ButtonPress, 4}, {ButtonRelease, 4}}},
        {"wheel back two notches",
         {{MOUSEEVENTF_WHEEL, -240}},
         {{ButtonPress, 5}, {ButtonRelease, 5}, {ButtonPress, 5}, {ButtonRelease, 5}}},
        {"half notches add up",
         {{MOUSEEVENTF_WHEEL, 60}, {MOUSEEVENTF_WHEEL, 60}},
         {{ButtonPress, 4}, {ButtonRelease, 4}}},
        {"wheel right", {{MOUSEEVENTF_HWHEEL, 120}}, {{ButtonPress, 7}, {ButtonRelease, 7}}},
        {"wheel left", {{MOUSEEVENTF_HWHEEL, -120}}, {{ButtonPress, 6}, {ButtonRelease, 6}}},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [flags, data] : c.calls) synthesizer->mouse(flags, 0, 0, data);
        synthesizer->flush();
        EXPECT_EQ(buttons(c.expected.size()), c.expected);
    }
    // A key after the cases on the same connection: any stray click would come before it.
    synthesizer->key(0x5A, 0x2C, 0);
    synthesizer->key(0x5A, 0x2C, KEYEVENTF_KEYUP);
    synthesizer->flush();
    EXPECT_EQ(keys(2), pressed(XK_z));
    EXPECT_TRUE(nothingArrived());
}

TEST_F(XWindowTest, KeyMessageReachesTheGivenWindowAsSyntheticEvent) {
    const auto synthesizer = createSendEventSynthesizer();
    const Window target = createWindow();
    struct MessageCase {
        const char* name;
        std::uint32_t wParam;
        std::uint32_t lParamDown;  // the key up carries 0xC0000000 more
        KeySym expected;
    };
    const MessageCase cases[] = {
        {"letter", 0x41, 0x001E0001, XK_a},
        {"arrow", 0x25, 0x004B0001, XK_Left},
        {"enter, the extended flag never passed on", 0x0D, 0x011C0001, XK_Return},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        synthesizer->keyMessage(target, WM_KEYDOWN, c.wParam, c.lParamDown);
        synthesizer->keyMessage(target, WM_KEYUP, c.wParam, c.lParamDown | 0xC0000000);
        synthesizer->flush();
        EXPECT_EQ(keys(2, target), pressed(c.expected));
        EXPECT_TRUE(lastSendEvent_);
    }
    EXPECT_TRUE(nothingArrived(window_));
}

TEST_F(XWindowTest, KeyMessageWithoutWindowOrToAGoneWindowGoesNowhere) {
    const auto synthesizer = createSendEventSynthesizer();
    const Window gone = createWindow();
    XDestroyWindow(display_, gone);
    XSync(display_, False);

    // Window 0 would otherwise mean the window under the pointer.
    synthesizer->keyMessage(0, WM_KEYDOWN, 0x42, 0x00300001);
    synthesizer->keyMessage(gone, WM_KEYDOWN, 0x42, 0x00300001);
    synthesizer->flush();
    // The error about the gone window comes back while the program goes on sending.
    synthesizer->keyMessage(window_, WM_KEYDOWN, 0x41, 0x001E0001);
    synthesizer->flush();
    // Once this key is in, the server has answered the gone window with its error.
    ASSERT_EQ(keys(1), (Events{{KeyPress, XK_a}}));
    synthesizer->keyMessage(window_, WM_KEYUP, 0x41, 0xC01E0001);
    synthesizer->flush();
    EXPECT_EQ(keys(1), (Events{{KeyRelease, XK_a}}));
    XEvent stray;
    EXPECT_FALSE(XCheckTypedEvent(display_, KeyPress, &stray)) << "to window " << stray.xany.window;
}

TEST_F(XWindowTest, WithoutDisplayEverythingIsDropped) {
    const std::string display = std::getenv("DISPLAY");
    setenv("DISPLAY", "", 1);
    const auto xtest = createXTestSynthesizer();
    const auto uinput = createUinputSynthesizer("/nonexistent/uinput");
    for (Synthesizer* synthesizer : {xtest.get(), static_cast<Synthesizer*>(uinput.get())}) {
        synthesizer->key(0x41, 0x1E, 0);
        synthesizer->key(0x41, 0x1E, KEYEVENTF_SCANCODE);
        synthesizer->mouse(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_WHEEL, 0, 0, 120);
        synthesizer->keyMessage(window_, WM_KEYDOWN, 0x41, 0x001E0001);
        synthesizer->flush();
    }
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_TRUE(nothingBeforeMarker());
}

TEST_F(XWindowTest, UinputFallsBackToXTestByEvdevCode) {
    const auto synthesizer = createUinputSynthesizer("/nonexistent/uinput");
    ASSERT_TRUE(synthesizer->fellBack());
    constexpr std::uint32_t kScan = KEYEVENTF_SCANCODE;
    constexpr std::uint32_t kExtended = KEYEVENTF_EXTENDEDKEY;
    const KeyCase cases[] = {
        {"letter", 0x41, 0x1E, kScan, XK_a},
        {"scan code wins over the virtual key", 0x42, 0x1E, kScan, XK_a},
        {"arrow", 0x25, 0x4B, kScan | kExtended, XK_Left},
        {"numeric-pad 4", 0x25, 0x4B, kScan, XK_KP_Left},
        {"numeric-pad enter", 0x0D, 0x1C, kScan | kExtended, XK_KP_Enter},
        {"by virtual key without the scan-code flag", 0x42, 0x1E, 0, XK_b},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        pressAndRelease(*synthesizer, c);
        EXPECT_EQ(keys(2), pressed(c.expected));
    }

    synthesizer->mouse(MOUSEEVENTF_WHEEL, 0, 0, -120);
    synthesizer->flush();
    EXPECT_EQ(buttons(2), (Events{{ButtonPress, 5}, {ButtonRelease, 5}}));
}

// The uinput devices themselves, read back through the kernel's event nodes.
class UinputTest : public ::testing::Test {
protected:
    void SetUp() override {
        const int probe = open("/dev/uinput", O_RDWR | O_CLOEXEC);
        if (probe < 0) GTEST_SKIP() << "/dev/uinput cannot be opened here";
        close(probe);
        synthesizer_ = createUinputSynthesizer();
        ASSERT_FALSE(synthesizer_->fellBack());
    }

    void TearDown() override {
        for (auto& [device, fd] : opened_) {
            libevdev_free(device);
            close(fd);
        }
    }

    libevdev* device(const std::string& name) {
        libevdev* found = nullptr;
        waitUntil([&] {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator("/dev/input", error)) {
                if (entry.path().filename().string().rfind("event", 0) != 0) continue;
                const int fd = open(entry.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) continue;
                libevdev* candidate = nullptr;
                if (libevdev_new_from_fd(fd, &candidate) == 0 &&
                    name == libevdev_get_name(candidate)) {
                    // Grabbed, so a desktop running beside the tests never sees these keys.
                    libevdev_grab(candidate, LIBEVDEV_GRAB);
                    opened_.emplace_back(candidate, fd);
                    found = candidate;
                    return true;
                }
                libevdev_free(candidate);
                close(fd);
            }
            return false;
        });
        return found;
    }

    // (type, code, value) of the events up to count, without the reports between them.
    static std::vector<std::tuple<int, int, int>> read(libevdev* device, std::size_t count) {
        std::vector<std::tuple<int, int, int>> events;
        waitUntil([&] {
            input_event event;
            while (libevdev_next_event(device, LIBEVDEV_READ_FLAG_NORMAL, &event) == 0) {
                if (event.type != EV_SYN) events.emplace_back(event.type, event.code, event.value);
            }
            return events.size() >= count;
        });
        return events;
    }

    std::unique_ptr<UinputSynthesizer> synthesizer_;
    std::vector<std::pair<libevdev*, int>> opened_;
};

TEST_F(UinputTest, KeysGoOutByScanCode) {
    libevdev* keyboard = device("Marvokin virtual keyboard");
    ASSERT_NE(keyboard, nullptr);
    const std::tuple<const char*, std::uint8_t, std::uint8_t, std::uint32_t, int> cases[] = {
        {"letter", 0x41, 0x1E, KEYEVENTF_SCANCODE, KEY_A},
        {"arrow", 0x25, 0x4B, KEYEVENTF_SCANCODE | KEYEVENTF_EXTENDEDKEY, KEY_LEFT},
        {"numeric-pad 4", 0x25, 0x4B, KEYEVENTF_SCANCODE, KEY_KP4},
        {"numeric-pad enter", 0x0D, 0x1C, KEYEVENTF_SCANCODE | KEYEVENTF_EXTENDEDKEY, KEY_KPENTER},
        {"by virtual key", 0x42, 0x1E, 0, KEY_B},
    };
    for (const auto& [name, vk, scan, flags, code] : cases) {
        SCOPED_TRACE(name);
        synthesizer_->key(vk, scan, flags);
        synthesizer_->key(vk, scan, flags | KEYEVENTF_KEYUP);
        EXPECT_EQ(read(keyboard, 2),
                  (std::vector<std::tuple<int, int, int>>{{EV_KEY, code, 1}, {EV_KEY, code, 0}}));
    }
}

TEST_F(UinputTest, MouseMovesButtonsAndWheels) {
    libevdev* mouse = device("Marvokin virtual mouse");
    libevdev* pointer = device("Marvokin virtual pointer");
    ASSERT_NE(mouse, nullptr);
    ASSERT_NE(pointer, nullptr);
    using Read = std::vector<std::tuple<int, int, int>>;

    synthesizer_->mouse(MOUSEEVENTF_MOVE, 5, -3, 0);
    EXPECT_EQ(read(mouse, 2), (Read{{EV_REL, REL_X, 5}, {EV_REL, REL_Y, -3}}));
    synthesizer_->mouse(MOUSEEVENTF_XDOWN | MOUSEEVENTF_XUP, 0, 0, XBUTTON2);
    EXPECT_EQ(read(mouse, 2), (Read{{EV_KEY, BTN_EXTRA, 1}, {EV_KEY, BTN_EXTRA, 0}}));
    synthesizer_->mouse(MOUSEEVENTF_WHEEL, 0, 0, -120);
    EXPECT_EQ(read(mouse, 2), (Read{{EV_REL, REL_WHEEL, -1}, {EV_REL, REL_WHEEL_HI_RES, -120}}));
    synthesizer_->mouse(MOUSEEVENTF_HWHEEL, 0, 0, 120);
    EXPECT_EQ(read(mouse, 2), (Read{{EV_REL, REL_HWHEEL, 1}, {EV_REL, REL_HWHEEL_HI_RES, 120}}));

    synthesizer_->mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 65535, 32768, 0);
    EXPECT_EQ(read(pointer, 2), (Read{{EV_ABS, ABS_X, 65535}, {EV_ABS, ABS_Y, 32768}}));
}

}  // namespace
