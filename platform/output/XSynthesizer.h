#pragma once
// Synthesised input for the X server: XTest for keys and mouse, XSendEvent for key messages.

#include "platform/output/Mapping.h"
#include "platform/output/Output.h"

#include <X11/Xlib.h>

#include <array>
#include <memory>

namespace platform::output::detail {

class XSynthesizer final : public Synthesizer {
public:
    void key(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override;
    void mouse(std::uint32_t flags, int dx, int dy, int data) override;
    void keyMessage(WindowId window, std::uint32_t message, std::uint32_t wParam,
                    std::uint32_t lParam) override;
    void flush() override;

    // One XTest key event by keycode, for callers that know the keycode already.
    void keycodeEvent(unsigned keycode, bool press);

private:
    struct DisplayCloser {
        void operator()(Display* display) const;
    };

    // The connection, opened on first use; nullptr when there is no display.
    Display* display();
    // The XTest connection; nullptr without a display or without the extension.
    Display* xtest();
    // The keycode of a virtual key, from a cache the keyboard map's changes clear; 0 none.
    KeyCode keycodeFor(Display* display, std::uint8_t vk, bool extended);
    // Takes in what the server announced since the last tick, once per tick.
    void readQueueOnce(Display* display);
    // Sends the relative motion gathered so far, so it keeps its place before other events.
    void sendMotion(Display* display);
    void clickWheel(Display* display, int notches, unsigned positiveButton,
                    unsigned negativeButton);

    // Per virtual key and extended flag: the keycode + 1, 0 not looked up yet.
    std::array<std::uint16_t, 512> keycodes_{};
    bool queueRead_ = false;
    int motionX_ = 0;
    int motionY_ = 0;

    std::unique_ptr<Display, DisplayCloser> display_;
    bool triedOpen_ = false;
    bool hasXTest_ = false;
    bool pending_ = false;
    WheelNotches wheel_;
    WheelNotches hwheel_;
};

}  // namespace platform::output::detail
