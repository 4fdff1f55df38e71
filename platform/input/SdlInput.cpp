// The controller views on SDL2's joystick and game-controller API.

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/input/Input.h"

namespace platform::input {

namespace {

// A null controller marks a free seat; id is the joystick instance id that refreshPads matches to
// avoid seating the same controller twice.
struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
};

// The timer thread reads the pads every tick; detection may rebuild them from the main thread.
std::mutex padsMutex;
// Positioned by XInput user index, 0 to 3.
std::array<Pad, XUSER_MAX_COUNT> pads;
bool initialized = false;

struct ButtonBit {
    SDL_GameControllerButton button;
    std::uint16_t bit;
};

// xinputGetState ORs the bit of each pressed button into wButtons.
constexpr ButtonBit kPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_GUIDE, XINPUT_GAMEPAD_GUIDE},
    {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
    {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
    {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
    {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
};

// Index i names axis i of DIJoyState::axes and of the offsets that axes() reports; both sliders
// share one name.
constexpr const char* kAxisNames[kAxisCount] = {"X Axis",     "Y Axis",     "Z Axis", "X Rotation",
                                                "Y Rotation", "Z Rotation", "Slider", "Slider"};

// SDL reports every axis, hat and button that moves while it updates; the report only counts
// up its controller's entry here, by instance id, and is then dropped. A controller whose entry
// did not move since it was last read has the state it had. Two controllers sharing an entry
// only read each other's changes too.
constexpr std::size_t kChangeEntries = 64;
std::array<std::atomic<std::uint32_t>, kChangeEntries> changes{};

// An id of 70 shares entry 6 with id 6; the cast maps a negative id into the table as well (-1 to
// entry 63).
std::atomic<std::uint32_t>& changesOf(SDL_JoystickID id) {
    return changes[static_cast<std::uint32_t>(id) % kChangeEntries];
}

// initialize enables these types only so that SDL creates them and hands them to countChange.
constexpr Uint32 kChangeEvents[] = {SDL_JOYAXISMOTION, SDL_JOYHATMOTION, SDL_JOYBUTTONDOWN,
                                    SDL_JOYBUTTONUP};

// As an SDL event filter, returning 0 drops the event and 1 lets it join the queue; so only these
// four types are counted and dropped, and hot-plug notices pass through for deviceListChanged. The
// counter is atomic because getState may read it on another thread.
int SDLCALL countChange(void*, SDL_Event* event) {
    SDL_JoystickID id;
    switch (event->type) {
        case SDL_JOYAXISMOTION:
            id = event->jaxis.which;
            break;
        case SDL_JOYHATMOTION:
            id = event->jhat.which;
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            id = event->jbutton.which;
            break;
        default:
            return 1;
    }
    changesOf(id).fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// Caller holds padsMutex.
bool isPad(SDL_JoystickID id) {
    return std::any_of(pads.begin(), pads.end(), [id](const Pad& p) { return p.id == id; });
}

// Drops pads that went away and seats new ones at the lowest free user index. Caller holds
// padsMutex.
void refreshPads() {
    for (Pad& pad : pads) {
        // Detached pads are dropped first so their seats can go to controllers found below.
        if (pad.controller && !SDL_GameControllerGetAttached(pad.controller)) {
            SDL_GameControllerClose(pad.controller);
            pad = Pad{};
        }
    }
    // Holding SDL's joystick lock keeps device indexes steady between counting and opening.
    SDL_LockJoysticks();
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // The same test makes enumDevices leave these controllers out of the DirectInput view
        // unless asked.
        if (!SDL_IsGameController(i)) continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (isPad(id)) continue;
        auto free = std::find_if(pads.begin(), pads.end(),
                                 [](const Pad& p) { return p.controller == nullptr; });
        // With all four seats taken, further controllers wait until a pad leaves and the list
        // changes again.
        if (free == pads.end()) break;
        // A failed open leaves the seat free for a later refresh.
        if (SDL_GameController* controller = SDL_GameControllerOpen(i)) {
            *free = Pad{controller, id};
        }
    }
    SDL_UnlockJoysticks();
}

// Draining the hot-plug notices matters: left in the queue, they would make every later update
// refresh the pads. update reads the controllers first, so notices that reading produced are
// already queued here.
bool deviceListChanged() {
    SDL_Event events[16];
    bool changed = false;
    while (SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED) > 0) {
        changed = true;
    }
    return changed;
}

std::uint8_t toTrigger(Sint16 value) {
    // Negative values count as released; adding 16383 rounds to nearest, so 32767 gives 255 and
    // 16384 gives 128.
    return static_cast<std::uint8_t>((std::max<int>(value, 0) * 255 + 16383) / 32767);
}

std::int16_t upPositive(Sint16 value) {
    // SDL's Y grows downward and XInput's upward. -32768 has no positive int16 counterpart, so it
    // becomes 32767; -100 becomes 100.
    return static_cast<std::int16_t>(value == -32768 ? 32767 : -value);
}

// Owns the opened joystick and closes it once on destruction; copying is deleted so that no second
// copy closes it again.
class SdlDevice final : public Device {
public:
    // An opened joystick's axes, hats and buttons stay as they are until it is closed.
    explicit SdlDevice(SDL_Joystick* joystick)
        : joystick_(joystick),
          caps_{SDL_JoystickNumAxes(joystick), SDL_JoystickNumHats(joystick),
                SDL_JoystickNumButtons(joystick)},
          changes_(changesOf(SDL_JoystickInstanceID(joystick))) {}
    ~SdlDevice() override { SDL_JoystickClose(joystick_); }
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    DeviceCaps capabilities() const override { return caps_; }

    // Each axis takes a 4-byte slot of the state, and its index goes into bits 8 and up of the
    // type: axis 2 gives offset 8 and type 0x202. More than eight SDL axes are left out.
    std::vector<DeviceObject> axes() const override {
        std::vector<DeviceObject> result;
        const int count = std::min(caps_.numAxes, kAxisCount);
        for (int i = 0; i < count; ++i) {
            result.push_back(
                {i * 4, DIDFT_ABSAXIS | (static_cast<std::uint32_t>(i) << 8), kAxisNames[i]});
        }
        return result;
    }

    // Clearing current_ makes the next getState rescale with the new value even when no input has
    // moved.
    void setDeadZone(int deadZone) override {
        deadZone_ = deadZone;
        current_ = false;
    }
    void setSaturation(int saturation) override {
        saturation_ = saturation;
        current_ = false;
    }

    // A detached joystick returns false and leaves state untouched. Otherwise the cached state is
    // reread only when its change counter moved or the scaling changed.
    bool getState(DIJoyState& state) const override {
        if (!SDL_JoystickGetAttached(joystick_)) return false;
        // Taken before the values: a change reported meanwhile is read again next time.
        const std::uint32_t seen = changes_.load(std::memory_order_relaxed);
        if (!current_ || seen != seen_) {
            read(last_);
            seen_ = seen;
            current_ = true;
        }
        state = last_;
        return true;
    }

private:
    void read(DIJoyState& state) const {
        // Starting from a fresh state leaves unreported axes at 0, hats centered and buttons up.
        state = DIJoyState{};
        const int axisCount = std::min(caps_.numAxes, kAxisCount);
        for (int i = 0; i < axisCount; ++i) {
            state.axes[i] = scaleAxis(SDL_JoystickGetAxis(joystick_, i), deadZone_, saturation_);
        }
        const int hatCount = std::min(caps_.numPOVs, kPovCount);
        for (int i = 0; i < hatCount; ++i)
            state.pov[i] = hatToPov(SDL_JoystickGetHat(joystick_, i));
        const int buttonCount = std::min(caps_.numButtons, kButtonCount);
        for (int i = 0; i < buttonCount; ++i) {
            state.buttons[i] = SDL_JoystickGetButton(joystick_, i) ? 0x80 : 0;
        }
    }

    SDL_Joystick* joystick_;
    DeviceCaps caps_;
    const std::atomic<std::uint32_t>& changes_;
    // A dead zone of 0 and saturation of 10000 make scaleAxis linear over the whole range.
    int deadZone_ = 0;
    int saturation_ = 10000;
    // The state as last read, and the count of changes it reflects.
    mutable DIJoyState last_;
    mutable std::uint32_t seen_ = 0;
    mutable bool current_ = false;
};

}  // namespace

bool initialize() {
    if (initialized) return true;
    // Lets SDL keep reporting controllers while the program's window is not focused.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The program handles its own signals (end of session); SDL must not take them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    // State is read by polling; only hot-plug notices are kept in the queue. Reports of moving
    // inputs are counted on their way in and never queued.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    SDL_EventState(SDL_JOYDEVICEADDED, SDL_ENABLE);
    SDL_EventState(SDL_JOYDEVICEREMOVED, SDL_ENABLE);
    // The filter is installed before the change events are turned back on, so every one of them is
    // counted rather than queued.
    SDL_SetEventFilter(countChange, nullptr);
    // The ignore calls above turned these four types off; they are turned on again here only so
    // that SDL produces them for countChange.
    for (const Uint32 type : kChangeEvents) SDL_EventState(type, SDL_ENABLE);
    initialized = true;
    // Pads are seated after initialized is set, under the same lock that update and xinputGetState
    // take.
    std::lock_guard lock(padsMutex);
    refreshPads();
    return true;
}

void shutdown() {
    if (!initialized) return;
    {
        // Pads are closed before the subsystem is quit, while their handles are still valid.
        std::lock_guard lock(padsMutex);
        for (Pad& pad : pads) {
            if (pad.controller) SDL_GameControllerClose(pad.controller);
            pad = Pad{};
        }
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_SetEventFilter(nullptr, nullptr);
    initialized = false;
}

std::string lastError() {
    return SDL_GetError();
}

void update() {
    if (!initialized) return;
    // Polls the controllers; input changes pass through countChange here, and hot-plug notices are
    // queued.
    SDL_JoystickUpdate();
    if (deviceListChanged()) {
        std::lock_guard lock(padsMutex);
        refreshPads();
    }
}

std::uint32_t xinputGetState(int userIndex, XInputGamepad& state) {
    if (userIndex < 0 || userIndex >= XUSER_MAX_COUNT) return ERROR_DEVICE_NOT_CONNECTED;
    // The lock keeps detection from closing the pad while it is read.
    std::lock_guard lock(padsMutex);
    SDL_GameController* pad = pads[userIndex].controller;
    if (!pad || !SDL_GameControllerGetAttached(pad)) return ERROR_DEVICE_NOT_CONNECTED;
    // Starts cleared so that buttons no longer pressed are not carried over.
    state = XInputGamepad{};
    for (const ButtonBit& b : kPadButtons) {
        if (SDL_GameControllerGetButton(pad, b.button)) state.wButtons |= b.bit;
    }
    state.bLeftTrigger = toTrigger(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    state.bRightTrigger =
        toTrigger(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    state.sThumbLX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state.sThumbLY = upPositive(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    state.sThumbRX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    state.sThumbRY = upPositive(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
    return ERROR_SUCCESS;
}

std::vector<std::int32_t> xinputDeviceIds() {
    std::vector<std::int32_t> ids;
    std::lock_guard lock(padsMutex);
    for (const Pad& pad : pads) {
        if (!pad.controller) continue;
        // Vendor 0x1234 and product 0x5678 give 0x56781234; a product id of 0x8000 or more makes
        // the result negative.
        const std::uint32_t id =
            static_cast<std::uint32_t>(SDL_GameControllerGetProduct(pad.controller)) << 16 |
            SDL_GameControllerGetVendor(pad.controller);
        ids.push_back(static_cast<std::int32_t>(id));
    }
    return ids;
}

std::vector<DeviceInstance> enumDevices(bool includeXInputPads) {
    std::vector<DeviceInstance> result;
    // Before initialize, and after shutdown, there are no devices.
    if (!initialized) return result;
    SDL_LockJoysticks();
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!includeXInputPads && SDL_IsGameController(i)) continue;
        const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
        std::array<std::uint8_t, 16> bytes{};
        std::copy(std::begin(guid.data), std::end(guid.data), bytes.begin());
        DeviceInstance instance;
        instance.guid = guidText(bytes);
        // Earlier entries whose guid begins with this one count as twins: the first keeps the
        // plain guid, the second gets "#2", the third "#3".
        const auto twins = std::count_if(result.begin(), result.end(), [&](const auto& d) {
            return d.guid.compare(0, instance.guid.size(), instance.guid) == 0;
        });
        if (twins > 0) instance.guid.append("#").append(std::to_string(twins + 1));
        const char* name = SDL_JoystickNameForIndex(i);
        instance.instanceName = name ? name : "";
        instance.productName = instance.instanceName;
        instance.vendorId = SDL_JoystickGetDeviceVendor(i);
        instance.productId = SDL_JoystickGetDeviceProduct(i);
        instance.instanceId = SDL_JoystickGetDeviceInstanceID(i);
        result.push_back(std::move(instance));
    }
    SDL_UnlockJoysticks();
    return result;
}

// Found by instance id rather than index, because indexes shift as controllers come and go; null
// when it is no longer listed or will not open.
std::unique_ptr<Device> Device::create(const DeviceInstance& instance) {
    if (!initialized) return nullptr;
    SDL_LockJoysticks();
    SDL_Joystick* joystick = nullptr;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count && !joystick; ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance.instanceId) {
            joystick = SDL_JoystickOpen(i);
        }
    }
    SDL_UnlockJoysticks();
    if (!joystick) return nullptr;
    return std::make_unique<SdlDevice>(joystick);
}

int scaleAxis(int raw, int deadZone, int saturation) {
    // Clamped to 32767 so that -32768 counts as a full deflection like 32767.
    const std::int64_t magnitude =
        std::min(raw < 0 ? -std::int64_t{raw} : raw, std::int64_t{32767});
    const std::int64_t dz = std::clamp(deadZone, 0, 10000);
    const std::int64_t sat = std::clamp(saturation, 0, 10000);
    // Positions compared in ten-thousandths of the half range, times 32767 to stay exact.
    const std::int64_t position = magnitude * 10000;
    std::int64_t value;
    // When saturation is not above the dead zone, any position past the dead zone reaches the next
    // branch and gives 1000, so the division below never sees zero. Dead zone 1000, saturation
    // 9000 and raw 16384 give (163840000 - 32767000) * 1000 / 262136000 = 500.
    if (position <= dz * 32767) {
        value = 0;
    } else if (position >= sat * 32767) {
        value = 1000;
    } else {
        value = (position - dz * 32767) * 1000 / ((sat - dz) * 32767);
    }
    return static_cast<int>(raw < 0 ? -value : value);
}

std::uint32_t hatToPov(std::uint8_t hat) {
    constexpr std::uint32_t kPov[16] = {
        POV_CENTERED, 0,           9000,  4500,         18000,        POV_CENTERED, 13500,
        POV_CENTERED, 27000,       31500, POV_CENTERED, POV_CENTERED, 22500,        POV_CENTERED,
        POV_CENTERED, POV_CENTERED};
    // Each bit set maps to hundredths of a degree clockwise from up: 3 (up and right) gives 4500,
    // 12 (down and left) gives 22500. Opposite bits together, such as 5, count as centered; higher
    // bits are masked off.
    return kPov[hat & 0x0F];
}

std::string guidText(const std::array<std::uint8_t, 16>& b) {
    // The first four bytes are read little-endian, like the two 16-bit groups after them; the last
    // eight bytes are printed in order.
    const std::uint32_t data1 =
        b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    // The text is 38 characters plus the terminator, so 40 leaves room.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1,
                  b[4] | b[5] << 8, b[6] | b[7] << 8, b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                  b[15]);
    return text;
}

}  // namespace platform::input
