#include "platform/output/XSynthesizer.h"

#include "platform/xcb/Reply.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace platform::output::detail {

namespace {

// X buttons of left, middle, right, X1 and X2.
constexpr std::uint8_t kXButtons[] = {1, 2, 3, 8, 9};
constexpr std::uint8_t kWheelUp = 4;
constexpr std::uint8_t kWheelDown = 5;
constexpr std::uint8_t kWheelLeft = 6;
constexpr std::uint8_t kWheelRight = 7;
// XTest motion: detail 1 moves by the offsets, 0 to the place.
constexpr std::uint8_t kRelative = 1;
constexpr std::uint8_t kAbsolute = 0;

int scaleAbsolute(int value, int extent) {
    const auto scaled = static_cast<std::int64_t>(value) * extent / 65536;
    return static_cast<int>(std::clamp<std::int64_t>(scaled, 0, extent - 1));
}

// Coordinates travel as 16-bit numbers; a larger offset goes as far as they reach.
std::int16_t coordinate(int value) {
    return static_cast<std::int16_t>(std::clamp<int>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

std::size_t keyIndex(std::uint8_t vk, bool extended) {
    return vk * 2u + (extended ? 1u : 0u);
}

}  // namespace

void XSynthesizer::Disconnect::operator()(xcb_connection_t* connection) const {
    xcb_disconnect(connection);
}

XSynthesizer::XSynthesizer() = default;

// The server drops what a client that has hung up left unread, so the keys released last would
// stay down: one answer first shows that it has taken in everything sent. The watcher goes before
// the connection it watches.
XSynthesizer::~XSynthesizer() {
    if (connection_ != nullptr) {
        xcb_connection_t* c = connection_.get();
        const xcb::Reply<xcb_get_input_focus_reply_t> taken(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    events_.reset();
}

xcb_connection_t* XSynthesizer::connection() {
    if (!triedOpen_) {
        triedOpen_ = true;
        int screenNumber = 0;
        std::unique_ptr<xcb_connection_t, Disconnect> opened(xcb_connect(nullptr, &screenNumber));
        if (xcb_connection_has_error(opened.get())) return nullptr;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(opened.get()));
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem) return nullptr;
        root_ = it.data->root;
        width_ = it.data->width_in_pixels;
        height_ = it.data->height_in_pixels;
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(opened.get(), &xcb_test_id);
        hasXTest_ = extension != nullptr && extension->present;
        connection_ = std::move(opened);
        events_ = std::make_unique<xcb::EventWatch>(connection_.get());
    }
    return connection_.get();
}

xcb_connection_t* XSynthesizer::xtest() {
    xcb_connection_t* c = connection();
    return hasXTest_ ? c : nullptr;
}

void XSynthesizer::takeEvents() {
    // Errors (a key message to a window that has gone meanwhile) are dropped, as the system
    // ignores a failed send; a changed keyboard map voids every cached keycode.
    events_->takeArrived([this](const xcb_generic_event_t& event) {
        if (keymap_.take(event)) keycodes_.fill(0);
    });
}

void XSynthesizer::takeEventsOnce() {
    if (eventsTaken_) return;
    eventsTaken_ = true;
    takeEvents();
}

xcb_keycode_t XSynthesizer::keycodeFor(std::uint8_t vk, bool extended) {
    takeEventsOnce();
    std::uint16_t& cached = keycodes_[keyIndex(vk, extended)];
    if (cached == 0) {
        const std::uint32_t keysym = keysymForVirtualKey(vk, extended);
        cached = static_cast<std::uint16_t>(
            (keysym == 0 ? 0 : keymap_.keycodeOf(connection_.get(), keysym)) + 1);
    }
    return static_cast<xcb_keycode_t>(cached - 1);
}

void XSynthesizer::fakeInput(std::uint8_t type, std::uint8_t detail, xcb_window_t root, int x,
                             int y) {
    xcb_test_fake_input(connection_.get(), type, detail, XCB_CURRENT_TIME, root, coordinate(x),
                        coordinate(y), 0);
    pending_ = true;
}

void XSynthesizer::sendMotion() {
    if (motionX_ == 0 && motionY_ == 0) return;
    fakeInput(XCB_MOTION_NOTIFY, kRelative, XCB_NONE, motionX_, motionY_);
    motionX_ = 0;
    motionY_ = 0;
}

void XSynthesizer::key(std::uint8_t vk, std::uint8_t /*scan*/, std::uint32_t flags) {
    if (xtest() == nullptr) return;
    const bool extended = (flags & KEYEVENTF_EXTENDEDKEY) != 0;
    const bool press = (flags & KEYEVENTF_KEYUP) == 0;
    xcb_keycode_t& down = down_[keyIndex(vk, extended)];
    const xcb_keycode_t keycode = press || down == 0 ? keycodeFor(vk, extended) : down;
    if (keycode == 0) return;
    sendMotion();
    // The key moved to another keycode while it was down: the old one goes up first.
    if (press && down != 0 && down != keycode) fakeInput(XCB_KEY_RELEASE, down);
    fakeInput(press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode);
    down = press ? keycode : 0;
}

void XSynthesizer::keycodeEvent(unsigned keycode, bool press) {
    if (xtest() == nullptr || keycode > std::numeric_limits<xcb_keycode_t>::max()) return;
    sendMotion();
    fakeInput(press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, static_cast<xcb_keycode_t>(keycode));
}

void XSynthesizer::clickWheel(int notches, std::uint8_t positiveButton,
                              std::uint8_t negativeButton) {
    const std::uint8_t button = notches > 0 ? positiveButton : negativeButton;
    for (int i = 0; i < std::abs(notches); ++i) {
        fakeInput(XCB_BUTTON_PRESS, button);
        fakeInput(XCB_BUTTON_RELEASE, button);
    }
}

void XSynthesizer::mouse(std::uint32_t flags, int dx, int dy, int data) {
    if (xtest() == nullptr) return;
    if (flags == MOUSEEVENTF_MOVE) {
        // Relative motions of one tick go out as one, where the next other event or the flush
        // needs them.
        motionX_ += dx;
        motionY_ += dy;
        return;
    }
    sendMotion();
    if (flags & MOUSEEVENTF_MOVE) {
        if (flags & MOUSEEVENTF_ABSOLUTE) {
            fakeInput(XCB_MOTION_NOTIFY, kAbsolute, root_, scaleAbsolute(dx, width_),
                      scaleAbsolute(dy, height_));
        } else {
            fakeInput(XCB_MOTION_NOTIFY, kRelative, XCB_NONE, dx, dy);
        }
    }
    forEachButton(flags, data, [this](MouseButton button, bool press) {
        fakeInput(press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE,
                  kXButtons[static_cast<int>(button)]);
    });
    if (flags & MOUSEEVENTF_WHEEL) clickWheel(wheel_.add(data), kWheelUp, kWheelDown);
    if (flags & MOUSEEVENTF_HWHEEL) clickWheel(hwheel_.add(data), kWheelRight, kWheelLeft);
}

void XSynthesizer::keyMessage(WindowId window, std::uint32_t message, std::uint32_t wParam,
                              std::uint32_t /*lParam*/) {
    if (window == 0 || (message != WM_KEYDOWN && message != WM_KEYUP) || wParam > 0xFF) return;
    xcb_connection_t* c = connection();
    if (c == nullptr) return;
    const xcb_keycode_t keycode = keycodeFor(static_cast<std::uint8_t>(wParam), false);
    if (keycode == 0) return;
    if (hasXTest_) sendMotion();

    const bool press = message == WM_KEYDOWN;
    xcb_key_press_event_t event{};
    event.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    event.detail = keycode;
    event.time = XCB_CURRENT_TIME;
    event.root = root_;
    event.event = static_cast<xcb_window_t>(window);
    event.child = XCB_NONE;
    event.same_screen = 1;
    xcb_send_event(c, 0, static_cast<xcb_window_t>(window),
                   press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                   reinterpret_cast<const char*>(&event));
    pending_ = true;
}

void XSynthesizer::flush() {
    if (connection_ == nullptr) return;
    eventsTaken_ = false;
    if (hasXTest_) sendMotion();
    if (!pending_) return;
    pending_ = false;
    xcb_flush(connection_.get());
    // What the flush read in waits in xcb's queue: taken now, so it never piles up.
    takeEvents();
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
