#pragma once
// The mapping of one joystick number: exactly 88 buttons in the fixed input order.

#include "Joybutton.h"

class TJoystick {
public:
    TJoyButton Buttons[NumButtons];

    // Numbers every button and resets its assignment.
    void Init(int joystickNo);
    // Releases everything any button holds, in input order.
    void ForceReleaseAll();
};
