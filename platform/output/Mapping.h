#pragma once
// What the synthesizers share: the Windows key and mouse arguments turned into platform codes.

#include <cstdint>
#include <functional>

namespace platform::output::detail {

// Keysym of a virtual key; the extended Enter is the numeric-pad Enter. 0 when unknown.
std::uint32_t keysymForVirtualKey(std::uint8_t vk, bool extended);
// evdev code of a set-1 scan code; the extended Enter is the numeric-pad Enter. 0 when unknown.
std::uint16_t evdevForScanCode(std::uint8_t scan, bool extended);
std::uint16_t evdevForVirtualKey(std::uint8_t vk, bool extended);

enum class MouseButton { Left, Middle, Right, X1, X2 };

// The button presses and releases of one mouse_event, in the order the system applies them.
void forEachButton(std::uint32_t flags, int data,
                   const std::function<void(MouseButton, bool press)>& apply);

// Whole notches of 120 from wheel deltas; the remainder waits for the next delta.
class WheelNotches {
public:
    int add(int delta);

private:
    int rest_ = 0;
};

}  // namespace platform::output::detail
