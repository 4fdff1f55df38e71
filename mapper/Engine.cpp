// One tick of the mapping engine, from the polled controllers to the buttons of the mappings in
// use. Everything here runs on the timer thread with csTimer held and allocates nothing.

#include "Engine.h"

TJoystick* ActiveJoystick[MaxJoysticks] = {};
std::atomic<std::uint8_t> ButtonPressed[MaxJoysticks][NumButtons] = {};
std::atomic<std::uint8_t> AnyButtonPressed[MaxJoysticks] = {};
std::int32_t ButtonPressTick[MaxJoysticks][NumButtons] = {};
TConfigFile* LastConfig = nullptr;
TJoyButton* PendingProfileSwitch = nullptr;
bool SpringActive = false;
