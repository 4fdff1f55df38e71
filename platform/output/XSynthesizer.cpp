#include "platform/output/XSynthesizer.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>

namespace platform::output::detail {

namespace {

// X buttons of left, middle, right, X1 and X2.
constexpr unsigned kXButtons[] = {1, 2, 3, 8, 9};
constexpr unsigned kWheelUp = 4;
constexpr unsigned kWheelDown = 5;
constexpr unsigned kWheelLeft = 6;
constexpr unsigned kWheelRight = 7;

// Errors on our own connections (a key message to a window that has gone meanwhile) are
// ignored as the system ignores a failed send; Xlib's default handler would end the program.
// Errors on other connections go to whatever handler was there before.
struct OwnedDisplays {
    std::mutex mutex;
    std::set<Display*> displays;
    XErrorHandler previous = nullptr;
    bool handlerInstalled = false;
};

// Never destroyed: synthesizers held in statics close their displays during exit.
OwnedDisplays& owned() {
    static auto& instance = *new OwnedDisplays;
    return instance;
}

int ignoreOwnErrors(Display* display, XErrorEvent* error) {
    XErrorHandler previous = nullptr;
    {
        const std::lock_guard lock(owned().mutex);
        if (owned().displays.contains(display)) return 0;
        previous = owned().previous;
    }
    return previous ? previous(display, error) : 0;
}

void adopt(Display* display) {
    const std::lock_guard lock(owned().mutex);
    if (!owned().handlerInstalled) {
        owned().previous = XSetErrorHandler(ignoreOwnErrors);
        owned().handlerInstalled = true;
    }
    owned().displays.insert(display);
}

void release(Display* display) {
    const std::lock_guard lock(owned().mutex);
    owned().displays.erase(display);
}

int scaleAbsolute(int value, int extent) {
    const auto scaled = static_cast<std::int64_t>(value) * extent / 65536;
    return static_cast<int>(std::clamp<std::int64_t>(scaled, 0, extent - 1));
}

}  // namespace

void XSynthesizer::DisplayCloser::operator()(Display* display) const {
    release(display);
    XCloseDisplay(display);
}

Display* XSynthesizer::display() {
    if (!triedOpen_) {
        triedOpen_ = true;
        if (Display* opened = XOpenDisplay(nullptr)) {
            adopt(opened);
            display_.reset(opened);
            int eventBase = 0, errorBase = 0, major = 0, minor = 0;
            hasXTest_ = XTestQueryExtension(opened, &eventBase, &errorBase, &major, &minor);
        }
    }
    return display_.get();
}

Display* XSynthesizer::xtest() {
    Display* d = display();
    return hasXTest_ ? d : nullptr;
}

void XSynthesizer::readQueueOnce(Display* display) {
    if (queueRead_) return;
    queueRead_ = true;
    // Reading what has arrived costs no round trip; a changed keyboard map voids every cached
    // keycode.
    while (XEventsQueued(display, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            if (event.xmapping.request != MappingPointer) keycodes_.fill(0);
        }
    }
}

KeyCode XSynthesizer::keycodeFor(Display* display, std::uint8_t vk, bool extended) {
    readQueueOnce(display);
    std::uint16_t& cached = keycodes_[vk * 2 + (extended ? 1 : 0)];
    if (cached == 0) {
        const std::uint32_t keysym = keysymForVirtualKey(vk, extended);
        cached =
            static_cast<std::uint16_t>((keysym == 0 ? 0 : XKeysymToKeycode(display, keysym)) + 1);
    }
    return static_cast<KeyCode>(cached - 1);
}

void XSynthesizer::sendMotion(Display* display) {
    if (motionX_ == 0 && motionY_ == 0) return;
    XTestFakeRelativeMotionEvent(display, motionX_, motionY_, CurrentTime);
    motionX_ = 0;
    motionY_ = 0;
    pending_ = true;
}

void XSynthesizer::key(std::uint8_t vk, std::uint8_t /*scan*/, std::uint32_t flags) {
    Display* d = xtest();
    if (d == nullptr) return;
    const KeyCode keycode = keycodeFor(d, vk, (flags & KEYEVENTF_EXTENDEDKEY) != 0);
    if (keycode == 0) return;
    sendMotion(d);
    XTestFakeKeyEvent(d, keycode, (flags & KEYEVENTF_KEYUP) == 0, CurrentTime);
    pending_ = true;
}

void XSynthesizer::keycodeEvent(unsigned keycode, bool press) {
    Display* d = xtest();
    if (d == nullptr) return;
    sendMotion(d);
    XTestFakeKeyEvent(d, keycode, press, CurrentTime);
    pending_ = true;
}

void XSynthesizer::clickWheel(Display* display, int notches, unsigned positiveButton,
                              unsigned negativeButton) {
    const unsigned button = notches > 0 ? positiveButton : negativeButton;
    for (int i = 0; i < std::abs(notches); ++i) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
}

void XSynthesizer::mouse(std::uint32_t flags, int dx, int dy, int data) {
    Display* d = xtest();
    if (d == nullptr) return;
    if (flags == MOUSEEVENTF_MOVE) {
        // Relative motions of one tick go out as one, where the next other event or the flush
        // needs them.
        motionX_ += dx;
        motionY_ += dy;
        return;
    }
    sendMotion(d);
    if (flags & MOUSEEVENTF_MOVE) {
        if (flags & MOUSEEVENTF_ABSOLUTE) {
            const int screen = DefaultScreen(d);
            XTestFakeMotionEvent(d, screen, scaleAbsolute(dx, DisplayWidth(d, screen)),
                                 scaleAbsolute(dy, DisplayHeight(d, screen)), CurrentTime);
        } else {
            XTestFakeRelativeMotionEvent(d, dx, dy, CurrentTime);
        }
    }
    forEachButton(flags, data, [d](MouseButton button, bool press) {
        XTestFakeButtonEvent(d, kXButtons[static_cast<int>(button)], press, CurrentTime);
    });
    if (flags & MOUSEEVENTF_WHEEL) clickWheel(d, wheel_.add(data), kWheelUp, kWheelDown);
    if (flags & MOUSEEVENTF_HWHEEL) clickWheel(d, hwheel_.add(data), kWheelRight, kWheelLeft);
    pending_ = true;
}

void XSynthesizer::keyMessage(WindowId window, std::uint32_t message, std::uint32_t wParam,
                              std::uint32_t /*lParam*/) {
    if (window == 0 || (message != WM_KEYDOWN && message != WM_KEYUP) || wParam > 0xFF) return;
    Display* d = display();
    if (d == nullptr) return;
    const KeyCode keycode = keycodeFor(d, static_cast<std::uint8_t>(wParam), false);
    if (keycode == 0) return;
    if (hasXTest_) sendMotion(d);

    const bool press = message == WM_KEYDOWN;
    XEvent event{};
    XKeyEvent& key = event.xkey;
    key.type = press ? KeyPress : KeyRelease;
    key.display = d;
    key.window = window;
    key.root = DefaultRootWindow(d);
    key.subwindow = None;
    key.time = CurrentTime;
    key.keycode = keycode;
    key.same_screen = True;
    XSendEvent(d, window, False, press ? KeyPressMask : KeyReleaseMask, &event);
    pending_ = true;
}

void XSynthesizer::flush() {
    queueRead_ = false;
    if (hasXTest_) sendMotion(display_.get());
    if (!pending_) return;
    pending_ = false;
    XFlush(display_.get());
}

}  // namespace platform::output::detail

namespace platform::output {

std::unique_ptr<Synthesizer> createXTestSynthesizer() {
    return std::make_unique<detail::XSynthesizer>();
}

std::unique_ptr<Synthesizer> createSendEventSynthesizer() {
    return std::make_unique<detail::XSynthesizer>();
}

}  // namespace platform::output
