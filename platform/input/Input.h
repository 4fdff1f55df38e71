#pragma once
// Game controllers, seen the way the mapper's engine expects them: an "XInput" view of up to
// four game pads in the pads' own units, and a "DirectInput" view of every other joystick with
// eight axes scaled to -1000..1000, four point-of-view hats and 32 buttons. SDL2 is the one
// implementation; the engine includes only this header.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::input {

// Opens the controller subsystem (background events on, no video). False when it cannot be
// opened; lastError() then tells why.
bool initialize();
void shutdown();
std::string lastError();
// Reads the controllers' current state; the timer thread calls it once per tick, detection
// calls it before it looks at the device list.
void update();

// ---- XInput view -----------------------------------------------------------------------------

constexpr int XUSER_MAX_COUNT = 4;
constexpr std::uint32_t ERROR_SUCCESS = 0;
constexpr std::uint32_t ERROR_DEVICE_NOT_CONNECTED = 1167;

constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_UP = 0x0001;
constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
constexpr std::uint16_t XINPUT_GAMEPAD_START = 0x0010;
constexpr std::uint16_t XINPUT_GAMEPAD_BACK = 0x0020;
constexpr std::uint16_t XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
constexpr std::uint16_t XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
constexpr std::uint16_t XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
constexpr std::uint16_t XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
constexpr std::uint16_t XINPUT_GAMEPAD_GUIDE = 0x0400;
constexpr std::uint16_t XINPUT_GAMEPAD_A = 0x1000;
constexpr std::uint16_t XINPUT_GAMEPAD_B = 0x2000;
constexpr std::uint16_t XINPUT_GAMEPAD_X = 0x4000;
constexpr std::uint16_t XINPUT_GAMEPAD_Y = 0x8000;

// Triggers 0..255, sticks -32768..32767 with Y positive up.
struct XInputGamepad {
    std::uint16_t wButtons = 0;
    std::uint8_t bLeftTrigger = 0;
    std::uint8_t bRightTrigger = 0;
    std::int16_t sThumbLX = 0;
    std::int16_t sThumbLY = 0;
    std::int16_t sThumbRX = 0;
    std::int16_t sThumbRY = 0;
};

// A pad keeps its user index while connected; a new pad takes the lowest free one.
std::uint32_t xinputGetState(int userIndex, XInputGamepad& state);
// product id x 65536 + vendor id of every pad on the XInput view.
std::vector<std::int32_t> xinputDeviceIds();

// ---- DirectInput view ------------------------------------------------------------------------

constexpr int kAxisCount = 8;  // X, Y, Z, Rx, Ry, Rz, slider 1, slider 2
constexpr int kPovCount = 4;
constexpr int kButtonCount = 32;
constexpr std::uint32_t POV_CENTERED = 0xFFFFFFFF;
constexpr std::uint32_t DIDFT_ABSAXIS = 0x00000002;

struct DeviceInstance {
    std::string guid;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", "#2" etc. for an identical twin
    std::string instanceName;
    std::string productName;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::int32_t instanceId = -1;  // which controller to open
};

struct DeviceCaps {
    int numAxes = 0;
    int numPOVs = 0;
    int numButtons = 0;
};

struct DeviceObject {
    int offset;  // byte offset of the axis in the extended joystick state
    std::uint32_t type;
    std::string name;
};

// Axes -1000..1000 (Y positive down), POV in hundredths of a degree, buttons 0x80 when down.
struct DIJoyState {
    std::array<std::int32_t, kAxisCount> axes{};
    std::array<std::uint32_t, kPovCount> pov{POV_CENTERED, POV_CENTERED, POV_CENTERED,
                                             POV_CENTERED};
    std::array<std::uint8_t, kButtonCount> buttons{};
};

// Connected joysticks in the system's order; the pads of the XInput view only when asked.
std::vector<DeviceInstance> enumDevices(bool includeXInputPads);

// Dead zone and saturation scale each axis in software, in ten-thousandths of its half range.
int scaleAxis(int raw, int deadZone, int saturation);
// An SDL-style hat bit set (up 1, right 2, down 4, left 8) as a POV value.
std::uint32_t hatToPov(std::uint8_t hat);
// A controller's 16-byte identifier as a braced GUID text.
std::string guidText(const std::array<std::uint8_t, 16>& bytes);

class Device {
public:
    // Null when the controller cannot be opened (it went away meanwhile).
    static std::unique_ptr<Device> create(const DeviceInstance& instance);
    virtual ~Device() = default;

    virtual DeviceCaps capabilities() const = 0;
    // The axes the controller reports, among the eight of the state.
    virtual std::vector<DeviceObject> axes() const = 0;
    virtual void setDeadZone(int deadZone) = 0;
    virtual void setSaturation(int saturation) = 0;
    // False when the controller is gone.
    virtual bool getState(DIJoyState& state) const = 0;
};

}  // namespace platform::input
