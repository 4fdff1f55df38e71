#pragma once
// Controller detection and polling: finds the connected controllers, gives each a joystick
// number 0 to 31 and reads one controller per call into the 88 input values and eight raw axes.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Joybutton.h"

class TConfigFile;
class TDeviceConfig;

namespace platform::input {
struct DeviceInstance;
struct DeviceObject;
}  // namespace platform::input

constexpr int NumRawAxes = 8;
constexpr int MaxXInputDevices = 4;

using TInputValues = std::array<int, NumButtons>;
using TRawAxes = std::array<int, NumRawAxes>;

// The XInput view is available.
extern bool XInputLoaded;
extern int XInputCount;
extern int DirectInputCount;
// product id x 65536 + vendor id of every pad the last scan found.
extern std::vector<std::int32_t> XInputDeviceIds;
// Pads plus other controllers; the main window reads it when it paints.
extern std::atomic<int> JoystickCount;
// Device record per device index: pads first, then the other controllers.
extern TDeviceConfig* DeviceConfigs[MaxJoysticks];
// Joystick number -> device index, -1 none.
extern int JoystickMap[MaxJoysticks];
// Held while the list of other controllers is rebuilt.
extern std::mutex csDevices;

// False only when the controller subsystem cannot be opened.
bool InitInputDevices();
void DeinitInputDevices();
// Rebuilds the device list and the numbering; the number of controllers found.
int DetectJoysticks();

// The caller clears values and raw axes; a poll only sets entries. 0, or -1 when the device
// cannot be read. The profile gives the thresholds and the hat mode.
int PollXInputDevice(TDeviceConfig* config, const TConfigFile& profile, TInputValues& values,
                     TRawAxes& rawAxes, bool& rawChanged);
int PollDirectInputDevice(TDeviceConfig* config, const TConfigFile& profile, TInputValues& values,
                          TRawAxes& rawAxes, bool& rawChanged);
// Threshold and direction split of stick 0 or 1 from its raw pair (x, y), Y positive down.
void ProcessStick(int stick, int* rawPair, int minimum, const TConfigFile& profile,
                  TInputValues& values);

// Hat 0 to 3 at a POV value in hundredths of a degree; a value on a sector bound sets both
// neighbours, the centred value (above 36000) nothing.
void ProcessPov(int hat, std::uint32_t pov, bool eightWay, TInputValues& values);

void ScanXInputDeviceIds();
bool IsXInputDevice(std::int32_t productId);
// Per enumerated controller; false ends the enumeration.
bool DIEnumDevicesProc(const platform::input::DeviceInstance& instance);
void EnumDeviceObject(TDeviceConfig* config, const platform::input::DeviceObject& object);
