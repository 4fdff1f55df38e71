#pragma once
// The mapping of one joystick number: exactly 88 buttons in the fixed input order.

#include <cstdint>

#include "Joybutton.h"

// One bit per button slot.
class TSlotBits {
public:
    constexpr TSlotBits() = default;
    static constexpr TSlotBits All() {
        return TSlotBits{~std::uint64_t{0}, (std::uint64_t{1} << (NumButtons - 64)) - 1};
    }
    bool Test(int slot) const { return (words_[slot >> 6] >> (slot & 63)) & 1; }
    void Set(int slot, bool on) {
        const std::uint64_t bit = std::uint64_t{1} << (slot & 63);
        words_[slot >> 6] = on ? words_[slot >> 6] | bit : words_[slot >> 6] & ~bit;
    }
    bool Any() const { return (words_[0] | words_[1]) != 0; }
    TSlotBits& operator|=(const TSlotBits& other) {
        words_[0] |= other.words_[0];
        words_[1] |= other.words_[1];
        return *this;
    }

private:
    constexpr TSlotBits(std::uint64_t low, std::uint64_t high) : words_{low, high} {}

    std::uint64_t words_[2] = {};
};

class TJoystick {
public:
    TJoyButton Buttons[NumButtons];
    // Run-time, one bit per slot: the button may not be quiet, so a tick visits it even while
    // its input is 0. A stray set bit only costs a visit; the tick clears it after a visit that
    // leaves the button quiet. Whatever else may wake a button sets them all.
    TSlotBits Busy = TSlotBits::All();
    void MarkAllBusy() { Busy = TSlotBits::All(); }

    // Numbers every button and resets its assignment.
    void Init(int joystickNo);
    // Releases everything any button holds, in input order.
    void ForceReleaseAll();
};
