/*
 * Numbers each button slot of a joystick mapping, and force-releases every button in slot order.
 */
#include "Joystick.h"

void TJoystick::Init(int joystickNo) {
    for (int slot = 0; slot < NumButtons; ++slot) Buttons[slot].Init(joystickNo, slot);
}

void TJoystick::ForceReleaseAll() {
    for (auto& button : Buttons) button.ForceRelease();
}
