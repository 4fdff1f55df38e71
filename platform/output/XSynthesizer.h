#pragma once
// Synthesised input for the X server through xcb: XTest for keys and mouse, SendEvent for key
// messages.

#include "platform/output/Mapping.h"
#include "platform/output/Output.h"
#include "platform/xcb/EventWatch.h"
#include "platform/xcb/Keymap.h"

#include <xcb/xcb.h>

#include <array>
#include <memory>

namespace platform::output::detail {

class XSynthesizer final : public Synthesizer {
public:
    XSynthesizer();
    ~XSynthesizer() override;
    XSynthesizer(const XSynthesizer&) = delete;
    XSynthesizer& operator=(const XSynthesizer&) = delete;

    void key(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override;
    void mouse(std::uint32_t flags, int dx, int dy, int data) override;
    void keyMessage(WindowId window, std::uint32_t message, std::uint32_t wParam,
                    std::uint32_t lParam) override;
    void flush() override;

    // One XTest key event by keycode, for callers that know the keycode already.
    void keycodeEvent(unsigned keycode, bool press);

private:
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const;
    };

    // The connection, opened on first use; nullptr when there is no display.
    xcb_connection_t* connection();
    // The connection when it has XTest; nullptr otherwise.
    xcb_connection_t* xtest();
    // The keycode of a virtual key, from a cache the keyboard map's changes clear; 0 none.
    xcb_keycode_t keycodeFor(std::uint8_t vk, bool extended);
    // Takes in what the server announced since the last tick, once per tick.
    void takeEventsOnce();
    void takeEvents();
    void fakeInput(std::uint8_t type, std::uint8_t detail, xcb_window_t root = XCB_NONE, int x = 0,
                   int y = 0);
    // Sends the relative motion gathered so far, so it keeps its place before other events.
    void sendMotion();
    void clickWheel(int notches, std::uint8_t positiveButton, std::uint8_t negativeButton);

    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    std::unique_ptr<xcb::EventWatch> events_;
    xcb::Keymap keymap_;
    xcb_window_t root_ = XCB_NONE;
    int width_ = 0;
    int height_ = 0;
    bool triedOpen_ = false;
    bool hasXTest_ = false;
    bool pending_ = false;
    bool eventsTaken_ = false;

    // Per virtual key and extended flag: the keycode + 1, 0 not looked up yet.
    std::array<std::uint16_t, 512> keycodes_{};
    // Per virtual key and extended flag: the keycode it is down on, 0 up. A key goes up where it
    // went down, whatever the keyboard map says by then.
    std::array<xcb_keycode_t, 512> down_{};
    int motionX_ = 0;
    int motionY_ = 0;
    WheelNotches wheel_;
    WheelNotches hwheel_;
};

}  // namespace platform::output::detail
