#include "platform/output/Mapping.h"

#include "platform/keys/Keys.h"
#include "platform/output/Output.h"

#include <X11/keysym.h>
#include <linux/input-event-codes.h>

namespace platform::output::detail {

namespace {

constexpr std::uint8_t kReturn = 0x0D;
constexpr std::uint8_t kReturnScan = 0x1C;

struct ButtonFlag {
    std::uint32_t flag;
    bool press;
    MouseButton button;  // X1 stands for the X buttons chosen by the data word
};

constexpr ButtonFlag kButtonFlags[] = {
    {MOUSEEVENTF_LEFTDOWN, true, MouseButton::Left},
    {MOUSEEVENTF_LEFTUP, false, MouseButton::Left},
    {MOUSEEVENTF_RIGHTDOWN, true, MouseButton::Right},
    {MOUSEEVENTF_RIGHTUP, false, MouseButton::Right},
    {MOUSEEVENTF_MIDDLEDOWN, true, MouseButton::Middle},
    {MOUSEEVENTF_MIDDLEUP, false, MouseButton::Middle},
    {MOUSEEVENTF_XDOWN, true, MouseButton::X1},
    {MOUSEEVENTF_XUP, false, MouseButton::X1},
};

}  // namespace

std::uint32_t keysymForVirtualKey(std::uint8_t vk, bool extended) {
    if (vk == kReturn && extended) return XK_KP_Enter;
    const keys::KeyInfo* key = keys::byVirtualKey(vk);
    return key ? key->keysym : 0;
}

std::uint16_t evdevForScanCode(std::uint8_t scan, bool extended) {
    if (scan == kReturnScan && extended) return KEY_KPENTER;
    const keys::KeyInfo* key = keys::byScanCode(scan, extended);
    return key ? key->evdev : 0;
}

std::uint16_t evdevForVirtualKey(std::uint8_t vk, bool extended) {
    if (vk == kReturn && extended) return KEY_KPENTER;
    const keys::KeyInfo* key = keys::byVirtualKey(vk);
    return key ? key->evdev : 0;
}

void forEachButton(std::uint32_t flags, int data,
                   const std::function<void(MouseButton, bool press)>& apply) {
    for (const ButtonFlag& b : kButtonFlags) {
        if ((flags & b.flag) == 0) continue;
        if (b.button != MouseButton::X1) {
            apply(b.button, b.press);
            continue;
        }
        if (data & XBUTTON1) apply(MouseButton::X1, b.press);
        if (data & XBUTTON2) apply(MouseButton::X2, b.press);
    }
}

int WheelNotches::add(int delta) {
    constexpr int kNotch = 120;
    rest_ += delta;
    const int notches = rest_ / kNotch;
    rest_ -= notches * kNotch;
    return notches;
}

}  // namespace platform::output::detail
