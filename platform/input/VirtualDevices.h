#pragma once
// Virtual controllers for tests and benchmarks: they appear to both controller views exactly as
// plugged-in devices do, and vanish when detached or destroyed.

#include <cstdint>
#include <string>

namespace platform::input {

class VirtualController {
public:
    VirtualController(const VirtualController&) = delete;
    VirtualController& operator=(const VirtualController&) = delete;
    virtual ~VirtualController();

    bool attached() const { return joystick_ != nullptr; }
    // Unplugs the controller.
    void detach();

protected:
    struct Layout {
        bool gamepad;
        int axes;
        int buttons;
        int hats;
        std::uint16_t vendorId;
        std::uint16_t productId;
        std::string name;
    };
    explicit VirtualController(const Layout& layout);

    void setRawAxis(int axis, std::int16_t value);
    void setRawButton(int button, bool down);
    void setRawHat(int hat, std::uint8_t bits);

private:
    void* joystick_ = nullptr;  // the opened SDL joystick
    std::string name_;
};

// A game pad, seen on the XInput view.
class VirtualGamepad final : public VirtualController {
public:
    enum Button {
        A,
        B,
        X,
        Y,
        Back,
        Guide,
        Start,
        LeftThumb,
        RightThumb,
        LeftShoulder,
        RightShoulder,
        DpadUp,
        DpadDown,
        DpadLeft,
        DpadRight
    };
    explicit VirtualGamepad(std::uint16_t vendorId = 0x045E, std::uint16_t productId = 0x028E,
                            const std::string& name = "Virtual Gamepad");

    void setButton(Button button, bool down) { setRawButton(button, down); }
    // Stick 0 left, 1 right; Y positive down as the device sends it.
    void setStick(int stick, std::int16_t x, std::int16_t y);
    // Trigger 0 left, 1 right, 0..255.
    void setTrigger(int trigger, std::uint8_t value);
};

// A generic joystick, seen on the DirectInput view.
class VirtualJoystick final : public VirtualController {
public:
    explicit VirtualJoystick(int axes = 8, int buttons = 32, int hats = 4,
                             std::uint16_t vendorId = 0x1234, std::uint16_t productId = 0x5678,
                             const std::string& name = "Virtual Joystick");

    void setAxis(int axis, std::int16_t value) { setRawAxis(axis, value); }
    void setButton(int button, bool down) { setRawButton(button, down); }
    // Hat bits: up 1, right 2, down 4, left 8.
    void setHat(int hat, std::uint8_t bits) { setRawHat(hat, bits); }
};

}  // namespace platform::input
