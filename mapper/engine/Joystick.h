#pragma once
// The mapping of one joystick number: exactly 88 buttons in the fixed input order.

#include <cstdint>

#include "Joybutton.h"

class TJoystick {
public:
    TJoyButton Buttons[NumButtons];
    // Run-time, one bit per slot: the button may not be quiet, so a tick visits it even while
    // its input is 0. A stray set bit only costs a visit; the tick clears it after a visit that
    // leaves the button quiet. Whatever else may wake a button sets them all.
    static constexpr std::uint64_t AllBusyHigh = (std::uint64_t{1} << (NumButtons - 64)) - 1;
    std::uint64_t Busy[2] = {~std::uint64_t{0}, AllBusyHigh};

    bool IsBusy(int slot) const { return (Busy[slot >> 6] >> (slot & 63)) & 1; }
    void SetBusy(int slot, bool busy) {
        const std::uint64_t bit = std::uint64_t{1} << (slot & 63);
        Busy[slot >> 6] = busy ? Busy[slot >> 6] | bit : Busy[slot >> 6] & ~bit;
    }
    void MarkAllBusy() {
        Busy[0] = ~std::uint64_t{0};
        Busy[1] = AllBusyHigh;
    }
    bool AnyBusy() const { return (Busy[0] | Busy[1]) != 0; }

    // Numbers every button and resets its assignment.
    void Init(int joystickNo);
    // Releases everything any button holds, in input order.
    void ForceReleaseAll();
};
