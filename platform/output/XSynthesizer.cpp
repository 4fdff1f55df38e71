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

KeyCode XSynthesizer::keycodeFor(Display* display, std::uint32_t keysym) {
    // Take in keyboard map changes announced since the last key; reading what has arrived
    // costs no round trip.
    while (XEventsQueued(display, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
    }
    return XKeysymToKeycode(display, keysym);
}

void XSynthesizer::key(std::uint8_t vk, std::uint8_t /*scan*/, std::uint32_t flags) {
    const std::uint32_t keysym = keysymForVirtualKey(vk, (flags & KEYEVENTF_EXTENDEDKEY) != 0);
    if (keysym == 0) return;
    Display* d = xtest();
    if (d == nullptr) return;
    const KeyCode keycode = keycodeFor(d, keysym);
    if (keycode == 0) return;
    XTestFakeKeyEvent(d, keycode, (flags & KEYEVENTF_KEYUP) == 0, CurrentTime);
    pending_ = true;
}

void XSynthesizer::keycodeEvent(unsigned keycode, bool press) {
    Display* d = xtest();
    if (d == nullptr) return;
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
    const std::uint32_t keysym = keysymForVirtualKey(static_cast<std::uint8_t>(wParam), false);
    if (keysym == 0) return;
    Display* d = display();
    if (d == nullptr) return;
    const KeyCode keycode = keycodeFor(d, keysym);
    if (keycode == 0) return;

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
    if (!pending_) return;
    pending_ = false;
    if (display_) XFlush(display_.get());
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
