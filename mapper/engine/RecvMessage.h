#pragma once
// Remote input: other programs press and release buttons 1 to 32 of one joystick mapping by
// message, optionally setting aside one physical joystick meanwhile.

#include <atomic>
#include <cstdint>

#include "Joybutton.h"

class TRecvMessage {
public:
    TRecvMessage();

    // 0-based joystick mapping the remote buttons drive; -1 none.
    std::atomic<std::int32_t> TargetConfig{-1};
    // 0-based joystick whose physical input is ignored while remote input is active; -1 none.
    std::atomic<std::int32_t> ReservedJoystick{-1};
    // Only buttons 1 to 32 (slots 56 to 87) are used.
    std::atomic<std::uint8_t> ButtonStates[NumButtons];

    // Runs with ticks stopped; whatever the old target held is released.
    void SetTarget(int joystick);
    void SetReservedJoystick(int joystick);
    void PressButton(int n);
    void ReleaseButton(int n);
    void ClearButtons();
    bool IsButtonPressed(int n) const;
};

extern TRecvMessage* RecvMessage;
