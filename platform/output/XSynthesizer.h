#pragma once
// Synthesised input for the X server: XTest for keys and mouse, XSendEvent for key messages.

#include "platform/output/Mapping.h"
#include "platform/output/Output.h"

#include <X11/Xlib.h>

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
    KeyCode keycodeFor(Display* display, std::uint32_t keysym);
    void clickWheel(Display* display, int notches, unsigned positiveButton,
                    unsigned negativeButton);

    std::unique_ptr<Display, DisplayCloser> display_;
    bool triedOpen_ = false;
    bool hasXTest_ = false;
    bool pending_ = false;
    WheelNotches wheel_;
    WheelNotches hwheel_;
};

}  // namespace platform::output::detail
