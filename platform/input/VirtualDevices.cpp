#include "platform/input/VirtualDevices.h"

#include <SDL.h>

#include "platform/input/Input.h"

namespace platform::input {

namespace {

SDL_Joystick* handle(void* joystick) {
    return static_cast<SDL_Joystick*>(joystick);
}

int deviceIndexOf(SDL_JoystickID id) {
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    }
    return -1;
}

}  // namespace

VirtualController::VirtualController(const Layout& layout) : name_(layout.name) {
    initialize();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = layout.gamepad ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = static_cast<Uint16>(layout.axes);
    desc.nbuttons = static_cast<Uint16>(layout.buttons);
    desc.nhats = static_cast<Uint16>(layout.hats);
    desc.vendor_id = layout.vendorId;
    desc.product_id = layout.productId;
    if (layout.gamepad) {
        desc.button_mask = (1u << (SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1)) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    }
    desc.name = name_.c_str();
    SDL_LockJoysticks();
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0) joystick_ = SDL_JoystickOpen(index);
    SDL_UnlockJoysticks();
}

VirtualController::~VirtualController() {
    detach();
}

void VirtualController::detach() {
    if (!joystick_) return;
    SDL_LockJoysticks();
    const int index = deviceIndexOf(SDL_JoystickInstanceID(handle(joystick_)));
    SDL_JoystickClose(handle(joystick_));
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    SDL_UnlockJoysticks();
    joystick_ = nullptr;
}

void VirtualController::setRawAxis(int axis, std::int16_t value) {
    if (joystick_) SDL_JoystickSetVirtualAxis(handle(joystick_), axis, value);
}

void VirtualController::setRawButton(int button, bool down) {
    if (joystick_) SDL_JoystickSetVirtualButton(handle(joystick_), button, down ? 1 : 0);
}

void VirtualController::setRawHat(int hat, std::uint8_t bits) {
    if (joystick_) SDL_JoystickSetVirtualHat(handle(joystick_), hat, bits);
}

VirtualGamepad::VirtualGamepad(std::uint16_t vendorId, std::uint16_t productId,
                               const std::string& name)
    : VirtualController({true, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1, 0,
                         vendorId, productId, name}) {
    setTrigger(0, 0);
    setTrigger(1, 0);
    // SDL takes the first values it reads as the axes' resting state.
    update();
}

void VirtualGamepad::setStick(int stick, std::int16_t x, std::int16_t y) {
    const int first = stick == 0 ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_RIGHTX;
    setRawAxis(first, x);
    setRawAxis(first + 1, y);
}

void VirtualGamepad::setTrigger(int trigger, std::uint8_t value) {
    // The pad's raw trigger axis rests at the bottom of the full range.
    setRawAxis(trigger == 0 ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
               static_cast<std::int16_t>(-32768 + value * 257));
}

VirtualJoystick::VirtualJoystick(int axes, int buttons, int hats, std::uint16_t vendorId,
                                 std::uint16_t productId, const std::string& name)
    : VirtualController({false, axes, buttons, hats, vendorId, productId, name}) {}

}  // namespace platform::input
