// Controller detection and polling on the platform's two controller views: game pads report as
// XInput pads, every other controller as a DirectInput joystick.

#include "JoystickDI.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>

#include "AppInfo.h"
#include "ConfigFile.h"
#include "Deviceconfigmanager.h"
#include "Utils/LogFile.h"
#include "platform/input/Input.h"

namespace input = platform::input;

// Set together with DirectInputCreated by InitInputDevices and cleared by DeinitInputDevices.
// While false, DetectJoysticks skips pads and IsXInputDevice answers false.
bool XInputLoaded = false;
int XInputCount = 0;
int DirectInputCount = 0;
std::vector<std::int32_t> XInputDeviceIds;
std::atomic<int> JoystickCount{0};
TDeviceConfig* DeviceConfigs[MaxJoysticks] = {};
// Every entry starts at -1, meaning no device. NumberJoysticks refills the array with -1 before
// each numbering.
int JoystickMap[MaxJoysticks] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                 -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// Locked while DetectDirectInputDevices and DeinitInputDevices reset the entries of
// DirectInputDevices.
std::mutex csDevices;

namespace {

bool DirectInputCreated = false;
// Owns one opened device per non-pad controller, indexed by its DeviceIndex. Every detection and
// deinit resets all entries.
std::array<std::unique_ptr<input::Device>, MaxJoysticks> DirectInputDevices;

constexpr const char* JoystickUnit = "Joystick";
constexpr const char* JoystickDIUnit = "JoystickDI";

// Pad buttons in the order of their input slots (buttons 1 to 11 and 13).
struct PadButton {
    std::uint16_t bit;
    int slot;
};
// Slots 56 to 65 and 68 are buttons 1 to 10 and 13. Slots 66 and 67, buttons 11 and 12, are left
// for the triggers.
constexpr PadButton PadButtons[] = {
    {input::XINPUT_GAMEPAD_A, 56},
    {input::XINPUT_GAMEPAD_B, 57},
    {input::XINPUT_GAMEPAD_X, 58},
    {input::XINPUT_GAMEPAD_Y, 59},
    {input::XINPUT_GAMEPAD_LEFT_SHOULDER, 60},
    {input::XINPUT_GAMEPAD_RIGHT_SHOULDER, 61},
    {input::XINPUT_GAMEPAD_BACK, 62},
    {input::XINPUT_GAMEPAD_START, 63},
    {input::XINPUT_GAMEPAD_LEFT_THUMB, 64},
    {input::XINPUT_GAMEPAD_RIGHT_THUMB, 65},
    {input::XINPUT_GAMEPAD_GUIDE, 68},
};
constexpr int SlotLeftTrigger = 66;
constexpr int SlotRightTrigger = 67;
// A trigger reads 0 to 255. Above 30 it counts as a pressed button, and above 55 it also drives an
// analog slot.
constexpr int TriggerPressed = 30;
constexpr int TriggerAxisStart = 55;

// Hat directions from up clockwise, as offsets from the hat's first slot.
constexpr int HatUp = 0;
constexpr int HatUpRight = 1;
constexpr int HatRight = 2;
constexpr int HatDownRight = 3;
constexpr int HatDown = 4;
constexpr int HatDownLeft = 5;
constexpr int HatLeft = 6;
constexpr int HatUpLeft = 7;

// Hat sectors in hundredths of a degree, both bounds inclusive; up also wraps past 33750.
struct HatSector {
    std::uint32_t from;
    std::uint32_t to;
    int direction;
};
// Each direction covers 45 degrees centred on it. For example, pov 9000 lies only in 6750..11250,
// so it sets HatRight alone, while 2250 sets both up and up-right.
constexpr HatSector Hat8Way[] = {
    {0, 2250, HatUp},
    {33750, 36000, HatUp},
    {2250, 6750, HatUpRight},
    {6750, 11250, HatRight},
    {11250, 15750, HatDownRight},
    {15750, 20250, HatDown},
    {20250, 24750, HatDownLeft},
    {24750, 29250, HatLeft},
    {29250, 33750, HatUpLeft},
};
// Each direction covers 90 degrees. For example, 4500 lies on the up and right bounds and sets
// both.
constexpr HatSector Hat4Way[] = {
    {0, 4500, HatUp},        {31500, 36000, HatUp},   {4500, 13500, HatRight},
    {13500, 22500, HatDown}, {22500, 31500, HatLeft},
};

QString Trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed();
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// Stores raw / 20, so the monitor moves only in steps of 20. Raw 20 and 39 both give 1, and
// rawChanged stays as it was between them.
void UpdateMonitor(TDeviceConfig* config, int axis, int raw, bool& rawChanged) {
    if (config->AxisMonitor[axis].load(std::memory_order_relaxed) != raw / 20) {
        config->AxisMonitor[axis].store(raw / 20, std::memory_order_relaxed);
        rawChanged = true;
    }
}

// In 4-way mode each pressed direction sets its own slot, so up plus right sets two slots. In
// 8-way mode the pressed directions collapse to one. Up takes precedence over down, and right
// takes precedence over left when up and down are both released.
void SetDpad(std::uint16_t buttons, bool eightWay, TInputValues& values) {
    const bool up = buttons & input::XINPUT_GAMEPAD_DPAD_UP;
    const bool right = buttons & input::XINPUT_GAMEPAD_DPAD_RIGHT;
    const bool down = buttons & input::XINPUT_GAMEPAD_DPAD_DOWN;
    const bool left = buttons & input::XINPUT_GAMEPAD_DPAD_LEFT;
    if (!eightWay) {
        if (up) values[SlotHat1Up + HatUp] = 1000;
        if (right) values[SlotHat1Up + HatRight] = 1000;
        if (down) values[SlotHat1Up + HatDown] = 1000;
        if (left) values[SlotHat1Up + HatLeft] = 1000;
        return;
    }
    int direction = -1;
    if (up) {
        direction = right ? HatUpRight : left ? HatUpLeft : HatUp;
    } else if (right) {
        direction = down ? HatDownRight : HatRight;
    } else if (down) {
        direction = left ? HatDownLeft : HatDown;
    } else if (left) {
        direction = HatLeft;
    }
    if (direction >= 0) values[SlotHat1Up + direction] = 1000;
}

// The default map puts the second stick on the axes the device has for it.
void DefaultAxisMapping(TDeviceConfig* config) {
    // AxisMapping[i] names the device axis that feeds logical axis i. ZAndRz feeds the second
    // stick, rawAxes[2] and [3], from device axes 2 and 5, and moves device axes 3 and 4 to
    // logical axes 4 and 5.
    static constexpr int ZAndRz[NumRawAxes] = {0, 1, 2, 5, 3, 4, 6, 7};
    static constexpr int RxAndRy[NumRawAxes] = {0, 1, 3, 4, 2, 5, 6, 7};
    static constexpr int Identity[NumRawAxes] = {0, 1, 2, 3, 4, 5, 6, 7};
    const int* map = Identity;
    // The pair 2 and 5 wins over 3 and 4. If neither pair is complete, the mapping stays the
    // identity.
    if (config->AxisPresent[2] && config->AxisPresent[5]) {
        map = ZAndRz;
    } else if (config->AxisPresent[3] && config->AxisPresent[4]) {
        map = RxAndRy;
    }
    std::copy(map, map + NumRawAxes, config->AxisMapping.begin());
}

// Probes pad indices from 0 and stops at the first index that cannot be read, so higher indices
// are not tried. Each pad gets the key XInput-N, an identity axis mapping and DeviceConfigs index
// N.
void DetectXInputPads() {
    for (int index = 0; index < MaxXInputDevices; ++index) {
        input::XInputGamepad state;
        if (input::xinputGetState(index, state) != input::ERROR_SUCCESS) break;
        const QString key = QStringLiteral("XInput-%1").arg(XInputCount);
        LogFile.Info(JoystickDIUnit, __LINE__, "DetectJoysticks",
                     "Detected a XI joystick: " + Utf8(key));
        TDeviceConfig* config = DeviceConfigManager->FindOrAdd(key);
        config->Name = QStringLiteral("XInput Device #%1").arg(XInputCount + 1);
        config->Present = true;
        config->IsXInput = true;
        config->DeviceIndex = XInputCount;
        LogFile.InfoF("Preferred index = %d", config->PreferredNumber);
        for (int i = 0; i < NumRawAxes; ++i) config->AxisMapping[i] = i;
        DeviceConfigs[XInputCount] = config;
        ++XInputCount;
    }
    if (XInputCount > 0) {
        LogFile.InfoF("DetectJoysticks: Detected %d XI joystick(s)", XInputCount);
        // The id list is only scanned when pads were found. IsXInputDevice needs XInputCount > 0
        // either way.
        ScanXInputDeviceIds();
    }
}

// A setting of 1 means pads only, so no other controllers are enumerated. A setting of 0 passes
// true to enumDevices, and any other value passes false.
void DetectDirectInputDevices(int xinputSupport) {
    std::lock_guard lock(csDevices);
    // Old devices are dropped and DirectInputCount restarts at 0, so DIEnumDevicesProc fills
    // DirectInputDevices and the DeviceConfigs entries after the pads from the start.
    for (auto& device : DirectInputDevices) device.reset();
    DirectInputCount = 0;
    if (xinputSupport == 1) return;
    for (const input::DeviceInstance& instance : input::enumDevices(xinputSupport == 0)) {
        if (!DIEnumDevicesProc(instance)) break;
    }
    if (DirectInputCount > 0) {
        LogFile.InfoF("DetectJoysticks: Detected %d DI joystick(s)", DirectInputCount);
    }
}

// Pass one gives each device its preferred number, first device first, if that number is free.
// Pass two gives every device still unnumbered the lowest free number. Example: devices 0 and 1
// both prefer 2, and device 2 prefers -1. Device 0 gets 2, device 1 gets 0 and device 2 gets 1.
void NumberJoysticks(int count) {
    std::fill(std::begin(JoystickMap), std::end(JoystickMap), -1);
    auto give = [](int device, int number) {
        JoystickMap[number] = device;
        DeviceConfigs[device]->JoystickNumber = number;
        LogFile.InfoF("Joystick #%d: %s", number + 1,
                      DeviceConfigs[device]->Name.toUtf8().constData());
    };
    for (int device = 0; device < count; ++device) {
        const int preferred = DeviceConfigs[device]->PreferredNumber;
        if (preferred >= 0 && preferred < MaxJoysticks && JoystickMap[preferred] < 0) {
            give(device, preferred);
        } else {
            DeviceConfigs[device]->JoystickNumber = -1;
        }
    }
    for (int device = 0; device < count; ++device) {
        if (DeviceConfigs[device]->JoystickNumber >= 0) continue;
        const auto free = std::find(std::begin(JoystickMap), std::end(JoystickMap), -1);
        // Once all numbers are taken, the remaining devices keep JoystickNumber -1.
        if (free == std::end(JoystickMap)) break;
        give(device, static_cast<int>(free - std::begin(JoystickMap)));
    }
}

}  // namespace

// A single initialize opens both views, so XInputLoaded is set together with DirectInputCreated.
bool InitInputDevices() {
    LogFile.Debug(JoystickUnit, __LINE__, "InitInputDevices", "Initializing DirectInput");
    if (!input::initialize()) {
        LogFile.Error(JoystickUnit, __LINE__, "InitInputDevices", "DirectInput8Create failed");
        LogFile.Error(JoystickUnit, __LINE__, "InitInputDevices", input::lastError());
        return false;
    }
    DirectInputCreated = true;
    XInputLoaded = true;
    LogFile.Info(JoystickUnit, __LINE__, "InitInputDevices", "Initialized XInput");
    const int count = DetectJoysticks();
    LogFile.Info(JoystickUnit, __LINE__, "InitInputDevices",
                 std::to_string(count) + " joysticks are detected");
    return true;
}

void DeinitInputDevices() {
    LogFile.Debug(JoystickUnit, __LINE__, "DeinitInputDevices", "Terminating DirectInput");
    {
        std::lock_guard lock(csDevices);
        for (auto& device : DirectInputDevices) device.reset();
    }
    // Shutdown only happens after a successful init, so a repeated call just resets the device
    // list.
    if (DirectInputCreated) {
        input::shutdown();
        DirectInputCreated = false;
        XInputLoaded = false;
    }
    LogFile.Debug(JoystickUnit, __LINE__, "DeinitInputDevices", "DirectInput released");
}

// Pads are detected first, so DeviceConfigs[0..XInputCount-1] are pads and the other controllers
// follow. JoystickCount is published before numbering, and a count of 0 returns before
// NumberJoysticks runs.
int DetectJoysticks() {
    const int xinputSupport = AppInfo->XInputSupport;
    LogFile.DebugF("Detectintg Joysticks... (XInput support = %d)", xinputSupport);
    input::update();
    DeviceConfigManager->ClearPresent();
    XInputCount = 0;
    // Pads must be scanned before enumeration, because IsXInputDevice uses XInputCount and the pad
    // id list to skip controllers that also appear as pads.
    if (XInputLoaded && xinputSupport > 0) DetectXInputPads();
    DetectDirectInputDevices(xinputSupport);
    const int count = XInputCount + DirectInputCount;
    JoystickCount = count;
    if (count == 0) {
        LogFile.DebugF("DetectJoysticks: Failed to detect joysticks");
        return 0;
    }
    NumberJoysticks(count);
    return count;
}

bool DIEnumDevicesProc(const input::DeviceInstance& instance) {
    LogFile.InfoF("Detected a DI joystick: %s, %s, %s", instance.guid.c_str(),
                  instance.instanceName.c_str(), instance.productName.c_str());
    // Packs the product id in the high 16 bits and the vendor id in the low 16 bits, the layout of
    // XInputDeviceIds. For example, vendor 0x1234 and product 0x5678 give 0x56781234.
    const std::int32_t productId =
        static_cast<std::int32_t>(std::uint32_t{instance.productId} << 16 | instance.vendorId);
    // Returning true continues the enumeration without using a DeviceConfigs index.
    if (IsXInputDevice(productId)) {
        LogFile.InfoF("It is an XInput device, so skipping...");
        return true;
    }
    TDeviceConfig* config = DeviceConfigManager->FindOrAdd(QString::fromStdString(instance.guid));
    DeviceConfigs[XInputCount + DirectInputCount] = config;
    config->Name = Trimmed(instance.productName);
    config->Present = true;
    config->IsXInput = false;
    config->DeviceIndex = DirectInputCount;
    LogFile.InfoF("Preferred index = %d", config->PreferredNumber);

    std::unique_ptr<input::Device> device = input::Device::create(instance);
    if (!device) {
        LogFile.Error(JoystickDIUnit, __LINE__, "DIEnumDevicesProc",
                      "IDirectInput8::CreateDevice FAILED");
        return true;
    }
    const input::DeviceCaps caps = device->capabilities();
    LogFile.InfoF("numAxis = %d", caps.numAxes);
    LogFile.InfoF("numPOVs = %d", caps.numPOVs);
    LogFile.InfoF("numButtons = %d", caps.numButtons);
    // Presence is rebuilt from this device's axes on every detection.
    std::fill(std::begin(config->AxisPresent), std::end(config->AxisPresent), false);
    for (const input::DeviceObject& object : device->axes()) EnumDeviceObject(config, object);
    // An AxisMapping[0] of -1 marks a record with no mapping, which gets the default. Any other
    // existing mapping is kept.
    if (config->AxisMapping[0] == -1) DefaultAxisMapping(config);
    device->setDeadZone(config->AnalogDeadZone);
    device->setSaturation(AppInfo->AnalogSaturation);
    DirectInputDevices[DirectInputCount++] = std::move(device);
    // Returns false, ending the enumeration, once pads plus controllers fill MaxJoysticks.
    return XInputCount + DirectInputCount < MaxJoysticks;
}

void EnumDeviceObject(TDeviceConfig* config, const input::DeviceObject& object) {
    LogFile.InfoF("EnumDeviceObject: Axis offset=%d type=%x name=%s", object.offset, object.type,
                  object.name.c_str());
    // Each axis is a 4-byte field, so offsets 0 to 31 map to axes 0 to 7. For example, offset 20
    // is axis 5. Other offsets are ignored.
    if (object.offset >= 0 && object.offset < 32) config->AxisPresent[object.offset / 4] = true;
}

void ScanXInputDeviceIds() {
    LogFile.DebugF("Detecting all devices...");
    XInputDeviceIds = input::xinputDeviceIds();
    for (std::int32_t id : XInputDeviceIds) {
        // Splits the packed id back into vendor (the low 16 bits) and product (the high 16 bits).
        LogFile.DebugF("*** Found XInput device *** VID_%04X&PID_%04X", id & 0xFFFF,
                       (static_cast<std::uint32_t>(id) >> 16) & 0xFFFF);
    }
}

bool IsXInputDevice(std::int32_t productId) {
    // A product id counts as a pad only if this detection found pads and the last scan listed the
    // id.
    return XInputLoaded && XInputCount > 0 &&
           std::find(XInputDeviceIds.begin(), XInputDeviceIds.end(), productId) !=
               XInputDeviceIds.end();
}

int PollXInputDevice(TDeviceConfig* config, const TConfigFile& profile, TInputValues& values,
                     TRawAxes& rawAxes, bool& rawChanged) {
    // Checked against the current count, so a record whose index lies past the current count
    // returns -1.
    if (config->DeviceIndex < 0 || config->DeviceIndex >= XInputCount) return -1;
    input::XInputGamepad pad;
    if (input::xinputGetState(config->DeviceIndex, pad) != input::ERROR_SUCCESS) return -1;

    for (const PadButton& button : PadButtons) {
        if (pad.wButtons & button.bit) values[button.slot] = 1000;
    }
    if (pad.bLeftTrigger > TriggerPressed) values[SlotLeftTrigger] = 1000;
    if (pad.bRightTrigger > TriggerPressed) values[SlotRightTrigger] = 1000;

    // Scales -32768..32767 to about -1000..1000 with truncation. For example, -32768 gives -1000.
    // Y is negated so that positive means down, and a full-up stick of 32767 gives -1000.
    rawAxes[0] = pad.sThumbLX * 1000 / 32767;
    rawAxes[1] = -(pad.sThumbLY * 1000 / 32767);
    rawAxes[2] = pad.sThumbRX * 1000 / 32767;
    rawAxes[3] = -(pad.sThumbRY * 1000 / 32767);
    // For example, an AnalogDeadZone of 2000 gives a minimum of 200, which ProcessStick uses as a
    // floor under the profile threshold.
    const int minimum = config->AnalogDeadZone / 10;
    ProcessStick(0, &rawAxes[0], minimum, profile, values);
    ProcessStick(1, &rawAxes[2], minimum, profile, values);
    // Runs after ProcessStick, so the monitor sees the dead-zone-rescaled values. Only the four
    // stick axes exist on a pad.
    for (int i = 0; i < 4; ++i) UpdateMonitor(config, i, rawAxes[i], rawChanged);

    // trigger * 5 - 275 maps 56 to 5 and 255 to 1000. The right trigger drives SlotAxis5Negative
    // and the left trigger the slot after it.
    if (pad.bRightTrigger > TriggerAxisStart) {
        values[SlotAxis5Negative] = pad.bRightTrigger * 5 - 275;
    }
    if (pad.bLeftTrigger > TriggerAxisStart) {
        values[SlotAxis5Negative + 1] = pad.bLeftTrigger * 5 - 275;
    }
    SetDpad(pad.wButtons, profile.UsePOV8Way, values);
    return 0;
}

int PollDirectInputDevice(TDeviceConfig* config, const TConfigFile& profile, TInputValues& values,
                          TRawAxes& rawAxes, bool& rawChanged) {
    if (config->DeviceIndex < 0 || config->DeviceIndex >= DirectInputCount) return -1;
    const input::Device* device = DirectInputDevices[config->DeviceIndex].get();
    input::DIJoyState state;
    if (!device || !device->getState(state)) return -1;

    // Logical axis i reads device axis AxisMapping[i]. A mapping outside 0..7, such as -1, reads
    // 0.
    for (int i = 0; i < NumRawAxes; ++i) {
        const int source = config->AxisMapping[i];
        rawAxes[i] = source >= 0 && source < NumRawAxes ? state.axes[source] : 0;
    }
    const int minimum = config->AnalogDeadZone / 10;
    ProcessStick(0, &rawAxes[0], minimum, profile, values);
    ProcessStick(1, &rawAxes[2], minimum, profile, values);
    // The monitor is indexed by device axis, not by logical axis, and gets the value after the
    // stick rescale.
    for (int i = 0; i < NumRawAxes; ++i) {
        const int source = config->AxisMapping[i];
        if (source >= 0 && source < NumRawAxes)
            UpdateMonitor(config, source, rawAxes[i], rawChanged);
    }

    // Axes 4 to 7 get a plain split with no rescale. Axis a sets slot 2a when below -threshold and
    // slot 2a+1 when above it, so axis 4 uses slots 8 and 9. A value equal to the threshold sets
    // nothing.
    const int threshold = profile.Threshold;
    for (int a = 4; a < NumRawAxes; ++a) {
        const int slot = 2 * a;
        if (rawAxes[a] < -threshold) {
            values[slot] = -rawAxes[a];
        } else if (rawAxes[a] > threshold) {
            values[slot + 1] = rawAxes[a];
        }
    }
    for (int p = 0; p < input::kPovCount; ++p) {
        ProcessPov(p, state.pov[p], profile.UsePOV8Way, values);
    }
    for (int b = 0; b < input::kButtonCount; ++b) {
        // The high bit of each button byte means pressed. Button b lands in slot SlotButton1 + b.
        if (state.buttons[b] & 0x80) values[SlotButton1 + b] = 1000;
    }
    return 0;
}

void ProcessPov(int hat, std::uint32_t pov, bool eightWay, TInputValues& values) {
    // 36000 itself is still read, and falls in the up sectors.
    if (pov > 36000) return;
    const auto sectors =
        eightWay ? std::span<const HatSector>(Hat8Way) : std::span<const HatSector>(Hat4Way);
    // Each hat owns eight consecutive slots, so hat 1 starts eight slots after hat 0.
    const int first = SlotHat1Up + 8 * hat;
    for (const HatSector& sector : sectors) {
        if (pov >= sector.from && pov <= sector.to) values[first + sector.direction] = 1000;
    }
}

void ProcessStick(int stick, int* rawPair, int minimum, const TConfigFile& profile,
                  TInputValues& values) {
    // The threshold is the larger of the profile's threshold for this stick and minimum. It is
    // capped at 999 so that 1000 - t below is never 0.
    int t = std::max(stick == 0 ? profile.Threshold : profile.Threshold2, minimum);
    if (t >= 1000) t = 999;
    const int x = rawPair[0];
    const int y = rawPair[1];
    const int left = SlotStick1Left + 4 * stick;
    const int right = left + 1;
    const int up = left + 2;
    const int down = left + 3;

    if (profile.UseDiagonalInput) {
        const int ax = std::abs(x);
        const int ay = std::abs(y);
        // Diagonal when the larger component is under 2.4 times the smaller one, that is, more
        // than about 22.6 degrees away from both axes. For example, x=300, y=-500 is diagonal (500
        // < 720), while x=100, y=-500 is not (500 >= 240). Both 0 is never diagonal.
        const bool diagonal = std::max(ax, ay) < 2.4 * std::min(ax, ay);
        const int upRight = SlotStick1UpRight + 4 * stick;
        const int upLeft = upRight + 1;
        const int downLeft = upRight + 2;
        const int downRight = upRight + 3;
        // A diagonal also needs x past the threshold and uses the larger magnitude. Otherwise the
        // dominant component sets the straight vertical slot, or the horizontal slot if x passes
        // the threshold.
        auto vertical = [&](int straight, int towardLeft, int towardRight, int value) {
            if (diagonal) {
                if (x < -t) values[towardLeft] = std::max(ax, ay);
                if (x > t) values[towardRight] = std::max(ax, ay);
            } else if (ax < ay) {
                values[straight] = value;
            } else if (x < -t) {
                values[left] = -x;
            } else if (x > t) {
                values[right] = x;
            }
        };
        // Y is tested first, and at most one slot is set per stick. This mode returns without
        // rescaling rawPair.
        if (y < -t) {
            vertical(up, upLeft, upRight, -y);
        } else if (y > t) {
            vertical(down, downLeft, downRight, y);
        } else if (x < -t) {
            values[left] = -x;
        } else if (x > t) {
            values[right] = x;
        }
        return;
    }

    // In this mode a horizontal slot and a vertical slot can both be set. Their values come from
    // the unscaled x and y.
    if (x < -t) values[left] = -x;
    if (x > t) values[right] = x;
    if (y < -t) values[up] = -y;
    if (y > t) values[down] = y;
    // Radial dead zone: inside radius t the pair is zeroed. Beyond it the magnitude is rescaled so
    // that t maps to 0 and 1000 stays 1000. For example, with t=200, x=600, y=0: reach=400 and x
    // becomes 600*400/800=300. When t is 0, the pair is left unchanged.
    const double r = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    if (r < t) {
        rawPair[0] = 0;
        rawPair[1] = 0;
    } else if (t >= 1) {
        const double reach = std::min(r, 1000.0) - t;
        rawPair[0] = static_cast<int>(std::trunc(x * reach / (1000 - t)));
        rawPair[1] = static_cast<int>(std::trunc(y * reach / (1000 - t)));
    }
}
