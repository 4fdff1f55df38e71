// One tick of the mapping engine, from the polled controllers to the buttons of the mappings in
// use. Everything here runs on the timer thread with csTimer held and allocates nothing.

#include "Engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AppInfo.h"
#include "ConfigFile.h"
#include "Deviceconfigmanager.h"
#include "Eventimpl.h"
#include "JoystickDI.h"
#include "RecvMessage.h"
#include "Timer.h"
#include "Utils/LogFile.h"
#include "WindowMessages.h"
#include "platform/input/Input.h"

TJoystick* ActiveJoystick[MaxJoysticks] = {};
std::atomic<std::uint8_t> ButtonPressed[MaxJoysticks][NumButtons] = {};
std::atomic<std::uint8_t> AnyButtonPressed[MaxJoysticks] = {};
std::int32_t ButtonPressTick[MaxJoysticks][NumButtons] = {};
TConfigFile* LastConfig = nullptr;
TJoyButton* PendingProfileSwitch = nullptr;
bool SpringActive = false;

namespace {

TEngineHost* Host = nullptr;
std::atomic<bool> ButtonsChangedPending{false};

// Output state carried between ticks: what was suppressed or failed last time, so that held
// output is let go once when it happens.
bool OutputWasSuppressed = false;
// The joystick set aside for remote input by the last tick; -1 none.
int LastReservedJoystick = -1;
bool PollFailed[MaxJoysticks] = {};
// Per mapping of the current profile: some button may have ticks left to ignore.
bool SuppressionPending[MaxJoysticks] = {};
// Per joystick: its last tick read no input and left every button of its own mapping idle, so
// while its input stays at zero a tick has nothing to do for it.
bool Resting[MaxJoysticks] = {};

constexpr int SlotSlider1 = 12;
constexpr int SlotLastAxis = 15;
constexpr int NumRemoteButtons = 32;

// The tick's working data for one joystick.
struct TJoystickTick {
    TInputValues polled;
    TRawAxes raw;
    int mapped[NumButtons];
};

// Remote buttons drive the mapping of one joystick; when a physical joystick uses that mapping
// in the same tick, both feed one value per button, so neither undoes the other.
struct TRemoteInput {
    TJoystick* mapping = nullptr;
    int reserved = -1;
    int values[NumRemoteButtons] = {};
    bool merged = false;
};

bool OwnsMapping(TConfigFile* profile, const TJoystick* mapping) {
    return mapping >= profile->Joysticks.data() &&
           mapping < profile->Joysticks.data() + MaxJoysticks;
}

int Truncate(float value) {
    if (!std::isfinite(value)) return value < 0 ? -1000000000 : 1000000000;
    return static_cast<int>(std::clamp(value, -2.0e9f, 2.0e9f));
}

bool IsDeviceDialogInFront() {
    const auto dialog = WindowMirror.DeviceDialog.load(std::memory_order_relaxed);
    return dialog != 0 && dialog == LastForegroundWindow;
}

void ApplyAliases(const TConfigFile& profile, const TInputValues& polled, int mapped[]) {
    for (int i = 0; i < NumButtons; ++i) {
        const int source = profile.ButtonAlias[i].source;
        const int second = profile.ButtonAlias[i].second;
        const bool sourceValid = source >= 0 && source < NumButtons;
        if (second < 0 || second >= NumButtons) {
            mapped[i] = sourceValid ? polled[source] : 0;
        } else if (sourceValid && polled[source] > 0 && polled[second] > 0) {
            // Only slots already computed are cleared; the alias itself keeps its press.
            mapped[source] = 0;
            mapped[second] = 0;
            mapped[i] = 1000;
        } else {
            mapped[i] = 0;
        }
    }
}

bool UpdatePressedState(int u, const int mapped[]) {
    bool changed = false;
    bool any = false;
    const std::int32_t now = TickCount.load(std::memory_order_relaxed);
    for (int i = 0; i < NumButtons; ++i) {
        const bool pressed = mapped[i] > 0;
        const bool was = ButtonPressed[u][i].load(std::memory_order_relaxed) != 0;
        if (pressed && !was) ButtonPressTick[u][i] = now;
        if (pressed != was) {
            changed = true;
            ButtonPressed[u][i].store(pressed, std::memory_order_relaxed);
        }
        any = any || pressed;
    }
    AnyButtonPressed[u].store(any, std::memory_order_relaxed);
    return changed;
}

// Follows held SHIFT inputs from mapping to mapping; the last target reached, or -1.
TJoystick* FollowShiftChain(TConfigFile& profile, int u, const int mapped[], bool processed[],
                            int& lastTarget) {
    TJoystick* mapping = &profile.Joysticks[u];
    lastTarget = u;
    for (;;) {
        int target = -1;
        for (int i = 0; i < NumButtons; ++i) {
            const TJoyButton& button = mapping->Buttons[i];
            if (mapped[i] > 0 && button.Type == ButtonTypeShift &&
                ElapsedMs(ButtonPressTick[u][i]) >= button.Delay) {
                target = button.JoystickIndex;
                break;
            }
        }
        if (target < 0 || target >= MaxJoysticks || processed[target]) return mapping;
        processed[target] = true;
        mapping = &profile.Joysticks[target];
        lastTarget = target;
    }
}

void ChangeMapping(TConfigFile& profile, int u, TJoystick* mapping, int lastTarget,
                   const int mapped[]) {
    const int ignoreMs = AppInfo->IgnoreInputAfterShiftSwitch;
    const int ignoreTicks = ignoreMs / 16;
    if (mapping == &profile.Joysticks[u]) {
        LOG_DEBUGF("Switching Joystick#%d back to Joystick#%d", u, u);
    } else {
        LOG_DEBUGF("Switching Joystick#%d temporarily to Joystick#%d", u, lastTarget);
    }
    if (ignoreTicks > 0) {
        LOG_DEBUGF("Disabling input for %d msec or until next release", ignoreMs);
    }
    TJoystick* old = ActiveJoystick[u];
    old->MarkAllBusy();
    mapping->MarkAllBusy();
    for (int i = 0; i < NumButtons; ++i) {
        TJoyButton& from = old->Buttons[i];
        TJoyButton& to = mapping->Buttons[i];
        if (from.IsSameEffect(to)) {
            if (mapped[i] > 0) LOG_DEBUGF("The same effect => Hand over input for button[%d]", i);
            from.HandOver(to);
            to.SuppressTicks = 0;
        } else {
            if (mapped[i] > 0) {
                LOG_DEBUGF("Different effect => Releasing input for button[%d]", i);
            }
            from.ForceRelease();
            to.SuppressTicks = ignoreTicks;
            if (ignoreTicks != 0) SuppressionPending[mapping - profile.Joysticks.data()] = true;
        }
    }
    ActiveJoystick[u] = mapping;
}

void SuppressAfterProfileChange(TJoystick* mapping) {
    const int ignoreMs = AppInfo->IgnoreInputAfterProfileSwitch;
    mapping->MarkAllBusy();
    if (ignoreMs > 0) {
        LOG_DEBUGF(
            "Profile is changed - already pressed buttons are disabled until they're released");
        for (TJoyButton& button : mapping->Buttons) button.SuppressTicks = ignoreMs / 16;
    } else {
        LOG_DEBUGF("Profile is changed - already pressed buttons are immediately effective");
    }
}

// The speed factor and the absolute target the pressed inputs ask for.
struct TAim {
    float speed = 1.0f;
    float targetX = 50.0f;
    float targetY = 50.0f;
    bool positioning = false;
};

// One pass over the slots: ignored inputs, toggles, then what the input adds to the speed
// factor and the absolute target. A slot whose input is 0 and whose button is quiet has nothing
// to ignore or toggle. pending: some button of the mapping may still have ticks to ignore;
// without it the pass leaves the buttons' ignore counters untouched (they are all 0).
TAim SuppressToggleAndAim(TJoystick* mapping, int mapped[], bool& pending) {
    TAim aim;
    bool left = false;
    TSlotBits visited;
    for (int i = 0; i < NumButtons; ++i) {
        if (mapped[i] <= 0 && !mapping->Busy.Test(i)) continue;
        visited.Set(i, true);
        TJoyButton& button = mapping->Buttons[i];
        if (pending && button.SuppressTicks != 0) {
            if (mapped[i] > 0 && button.SuppressTicks > 0) {
                mapped[i] = 0;
                --button.SuppressTicks;
                left = left || button.SuppressTicks != 0;
            } else {
                button.SuppressTicks = 0;
            }
        }
        // Toggle flags are only ever set while the input toggles.
        if (button.Toggle != 0) mapped[i] = button.ApplyToggle(mapped[i]);
        if (mapped[i] <= 0) continue;
        if (button.Type == ButtonTypeMouse && button.SpeedAdjust != 100) {
            aim.speed *= button.SpeedAdjust * 0.01f;
        } else if (button.Type == ButtonTypeAbsoluteMouse && button.RangeX == 0 &&
                   button.RangeY == 0) {
            aim.positioning = true;
            aim.targetX = button.AbsX;
            aim.targetY = button.AbsY;
        }
    }
    // Whatever this pass changed, the buttons' pass looks at those slots again.
    mapping->Busy |= visited;
    pending = left;
    return aim;
}

// Sprung absolute positioning; returns the speed factor.
float PositionMouse(const TJoystick* mapping, TAim aim, const TRawAxes& raw) {
    bool axisMoved = false;
    for (int a = 0; a < NumRawAxes; ++a) {
        const TJoyButton& button = mapping->Buttons[2 * a];
        if (button.Type != ButtonTypeAbsoluteMouse) continue;
        if (raw[a] != 0) axisMoved = true;
        if (axisMoved || SpringActive) {
            aim.positioning = true;
            if (button.RangeX != 0)
                aim.targetX = button.AbsX - button.RangeX * aim.speed * raw[a] * 0.001f;
            if (button.RangeY != 0)
                aim.targetY = button.AbsY - button.RangeY * aim.speed * raw[a] * 0.001f;
        }
    }
    if (aim.positioning) {
        const int x = std::clamp(Truncate(32768.0f * aim.targetX * 0.02f), 0, 65535);
        const int y = std::clamp(Truncate(32768.0f * aim.targetY * 0.02f), 0, 65535);
        CurrentEvent->MouseMoveAbsolute(x, y);
        SpringActive = axisMoved;
    }
    return aim.speed;
}

// The acceleration of one half of an axis; an axis without it keeps factor 1.
float HalfFactor(const TJoystick* mapping, const int mapped[], int first) {
    for (int slot : {first, first + 1}) {
        const TJoyButton& button = mapping->Buttons[slot];
        if (mapped[slot] > 0 && button.Type == ButtonTypeMouse && button.Acceleration > 1.0f) {
            return button.Acceleration;
        }
    }
    return 1.0f;
}

// ln(factor) / ln(sharpness); a held stick asks for the same one tick after tick.
float Exponent(float factor, float sharpness) {
    thread_local float lastFactor = std::numeric_limits<float>::quiet_NaN();
    thread_local float lastSharpness = std::numeric_limits<float>::quiet_NaN();
    thread_local float last = 0.0f;
    if (factor != lastFactor || sharpness != lastSharpness) {
        lastFactor = factor;
        lastSharpness = sharpness;
        last = std::log(factor) / std::log(sharpness);
    }
    return last;
}

void AccelerateStick(const TJoystick* mapping, int mapped[], int base, float sharpness) {
    int* v = mapped + base;
    const float factorX = HalfFactor(mapping, mapped, base);
    const float factorY = HalfFactor(mapping, mapped, base + 2);
    if (factorX <= 1.0f && factorY <= 1.0f) return;
    const float x = (v[0] + v[1]) * 0.001f;
    const float y = (v[2] + v[3]) * 0.001f;
    float factor = factorY;
    if (x > 0) {
        const float w = std::atan(y / x) * 0.6366197723675814f;
        factor = (1 - w) * factorX + w * factorY;
    }
    const float r = std::min(std::sqrt(x * x + y * y), 1.0f);
    const float exponent = Exponent(factor, sharpness);
    float gain = std::pow(r, exponent) * (factor - 1) + 1;
    if (!std::isfinite(gain)) gain = 1.0f;
    for (int k = 0; k < 4; ++k) v[k] = Truncate(v[k] * gain);
}

void LevelSwitch(const TJoystick* mapping, int mapped[], int base) {
    int* v = mapped + base;
    const TJoyButton& horizontal = mapping->Buttons[base];
    const TJoyButton& vertical = mapping->Buttons[base + 2];
    auto isLevel = [](const TJoyButton& b) {
        return b.Type == ButtonTypeMultiInput && b.SwitchMode == 4;
    };
    if (!isLevel(horizontal) && !isLevel(vertical)) return;
    const float x = (v[0] + v[1]) * 0.001f;
    const float y = (v[2] + v[3]) * 0.001f;
    const int r = std::min(Truncate(std::sqrt(x * x + y * y) * 1000), 1000);
    const TJoyButton& source = x > y ? horizontal : vertical;
    const int t1 = source.AnalogThreshold1 * 10;
    const int t2 = source.AnalogThreshold2 * 10;
    LOG_DEBUGF("AnalogSwitch: Axis[%d] = %d, Axis[%d] = %d", base, v[0], base + 1, v[1]);
    LOG_DEBUGF("AnalogSwitch: Axis[%d] = %d, Axis[%d] = %d", base + 2, v[2], base + 3, v[3]);
    LOG_DEBUGF("AnalogSwitch: r=%d, t1=%d, t2=%d", r, t1, t2);
    const int level = r > t2 ? t2 + 1 : r > t1 ? t1 + 1 : t1 - 1;
    SetLargerOfPair(v[0], v[1], level);
    SetLargerOfPair(v[2], v[3], level);
}

}  // namespace

void ScaleMappedValues(const TJoystick* mapping, int mapped[], float speed, float sharpness) {
    for (int base = 0; base < SlotSlider1; base += 4) {
        int* v = mapped + base;
        if (v[0] <= 0 && v[1] <= 0 && v[2] <= 0 && v[3] <= 0) continue;
        AccelerateStick(mapping, mapped, base, sharpness);
        for (int k = 0; k < 4; ++k) v[k] = Truncate(v[k] * speed);
        LevelSwitch(mapping, mapped, base);
    }
    for (int slot = SlotSlider1; slot <= SlotLastAxis; ++slot) {
        const TJoyButton& button = mapping->Buttons[slot];
        if (mapped[slot] > 0 && button.Acceleration > 1.0f) {
            float gain = button.Acceleration;
            const float threshold = button.AnalogThreshold1 * 0.01f;
            if (threshold < 1.0f) {
                const float v = mapped[slot] * 0.001f;
                gain = (button.Acceleration - 1) / (1 - threshold) * (v - threshold) + 1;
            }
            mapped[slot] = Truncate(mapped[slot] * gain);
        }
        mapped[slot] = Truncate(mapped[slot] * speed);
    }
    // From the hats on, no slot holds more than 1000 here; a factor of 1 leaves such values.
    if (speed == 1.0f) return;
    for (int slot = SlotHat1Up; slot < NumButtons; ++slot) {
        mapped[slot] = Truncate(mapped[slot] * speed);
    }
}

namespace {

void UpdateButtons(TJoystick* mapping, int mapped[], TRemoteInput& remote) {
    if (mapping == remote.mapping) {
        for (int n = 0; n < NumRemoteButtons; ++n) {
            mapped[SlotButton1 + n] = std::max(mapped[SlotButton1 + n], remote.values[n]);
        }
        remote.merged = true;
    }
    // No button's update touches the bits, so the pass keeps them to itself until the end.
    TSlotBits busy = mapping->Busy;
    for (int i = 0; i < NumButtons; ++i) {
        if (mapped[i] <= 0 && !busy.Test(i)) continue;
        TJoyButton& button = mapping->Buttons[i];
        // Another tick of such a press would change nothing; most held inputs are such keys.
        if (mapped[i] > 0 && button.Pressed && button.HeldSendsNothing()) {
            busy.Set(i, true);
            continue;
        }
        if (button.Type != ButtonTypeDisabled) button.Update(mapped[i]);
        busy.Set(i, !button.IsQuiet());
    }
    mapping->Busy = busy;
}

TRemoteInput ReadRemoteButtons(TConfigFile& profile, bool processed[]) {
    TRemoteInput remote;
    if (!RecvMessage) return remote;
    const int target = RecvMessage->TargetConfig.load(std::memory_order_relaxed);
    if (target < 0 || target >= std::min(profile.NumberOfJoysticks, MaxJoysticks)) return remote;
    const int reserved = RecvMessage->ReservedJoystick.load(std::memory_order_relaxed);
    if (reserved >= 0 && reserved < MaxJoysticks) {
        processed[reserved] = true;
        remote.reserved = reserved;
    }
    remote.mapping = &profile.Joysticks[target];
    for (int n = 0; n < NumRemoteButtons; ++n) {
        remote.values[n] = RecvMessage->IsButtonPressed(n) ? 1000 : 0;
    }
    return remote;
}

// Lets go of what a mapping holds. On the mapping the remote buttons drive, buttons 1 to 32 are
// left to the remote input, which goes on regardless.
void ReleaseMapping(TJoystick* mapping, const TRemoteInput& remote) {
    const int end = mapping == remote.mapping ? SlotButton1 : NumButtons;
    for (int i = 0; i < end; ++i) mapping->Buttons[i].ForceRelease();
}

// A joystick newly set aside no longer drives its mapping; what it held must go up now.
void ReleaseReservedJoystick(TConfigFile& profile, const TRemoteInput& remote) {
    const int u = remote.reserved;
    if (u >= 0 && u != LastReservedJoystick) {
        if (OwnsMapping(&profile, ActiveJoystick[u])) ReleaseMapping(ActiveJoystick[u], remote);
        ActiveJoystick[u] = &profile.Joysticks[u];
    }
    LastReservedJoystick = u;
}

void ApplyRemoteButtons(const TRemoteInput& remote) {
    if (!remote.mapping || remote.merged) return;
    for (int n = 0; n < NumRemoteButtons; ++n) {
        TJoyButton& button = remote.mapping->Buttons[SlotButton1 + n];
        button.Update(remote.values[n]);
        remote.mapping->Busy.Set(SlotButton1 + n, !button.IsQuiet());
    }
}

template <typename Values>
bool AllZero(const Values& values) {
    return std::all_of(std::begin(values), std::end(values), [](int v) { return v == 0; });
}

int Poll(TDeviceConfig* config, const TConfigFile& profile, TJoystickTick& tick, bool& rawChanged) {
    tick.polled.fill(0);
    tick.raw.fill(0);
    return config->IsXInput
               ? PollXInputDevice(config, profile, tick.polled, tick.raw, rawChanged)
               : PollDirectInputDevice(config, profile, tick.polled, tick.raw, rawChanged);
}

}  // namespace

void SetEngineHost(TEngineHost* host) {
    Host = host;
}

TEngineHost* GetEngineHost() {
    return Host;
}

void ButtonsChangedHandled() {
    ButtonsChangedPending.store(false);
}

void ResetActiveJoysticks() {
    TConfigFile* profile = Host ? Host->CurrentProfile() : nullptr;
    for (int u = 0; u < MaxJoysticks; ++u) {
        ActiveJoystick[u] = profile ? &profile->Joysticks[u] : nullptr;
        if (profile) profile->Joysticks[u].MarkAllBusy();
    }
}

void SetLargerOfPair(int& first, int& second, int value) {
    if (first > second) {
        first = value;
    } else if (second > first) {
        second = value;
    }
}

void ReleaseAllOutput() {
    TConfigFile* profile = Host ? Host->CurrentProfile() : nullptr;
    if (!profile) return;
    for (TJoystick& mapping : profile->Joysticks) mapping.ForceReleaseAll();
    ResetActiveJoysticks();
    if (auto* synthesizer = CurrentEvent->GetSynthesizer()) synthesizer->flush();
}

void ProcessJoysticks() {
    PendingProfileSwitch = nullptr;
    TConfigFile* profile = Host ? Host->CurrentProfile() : nullptr;
    if (!profile) return;
    const bool deviceDialogInFront = IsDeviceDialogInFront();
    const bool suppressed = (OwnWindowActive && AppInfo->SkipForegroundProcessing &&
                             WindowMirror.ShowMainForm.load(std::memory_order_relaxed)) ||
                            deviceDialogInFront;
    bool pressedChanged = false;
    bool rawChanged = false;

    if (AbstractEvent* event = GetEventImplForMode(profile->KeySendMode);
        event && event != CurrentEvent) {
        // What is held went down through the old output and only goes up through it; held
        // inputs press again through the new one below.
        ReleaseAllOutput();
        CurrentEvent = event;
    }
    platform::input::update();

    bool processed[MaxJoysticks] = {};
    TRemoteInput remote = ReadRemoteButtons(*profile, processed);
    ReleaseReservedJoystick(*profile, remote);
    const bool profileChanged = LastConfig != profile;
    if (profileChanged) {
        std::fill(std::begin(SuppressionPending), std::end(SuppressionPending), true);
        for (TJoystick& mapping : profile->Joysticks) mapping.MarkAllBusy();
    }
    const bool startsSuppression = suppressed && !OutputWasSuppressed;

    const int count = std::clamp(profile->NumberOfJoysticks, 0, MaxJoysticks);
    for (int u = 0; u < count; ++u) {
        if (!OwnsMapping(profile, ActiveJoystick[u])) ActiveJoystick[u] = &profile->Joysticks[u];
        const int device = JoystickMap[u];
        if (device < 0 || device >= MaxJoysticks || !DeviceConfigs[device]) continue;

        TJoystickTick tick;
        if (Poll(DeviceConfigs[device], *profile, tick, rawChanged) != 0) {
            // The controller is gone or unreadable: nothing it holds may stay down.
            if (!PollFailed[u]) ActiveJoystick[u]->ForceReleaseAll();
            PollFailed[u] = true;
            continue;
        }
        PollFailed[u] = false;
        if (processed[u]) continue;
        processed[u] = true;

        TJoystick* own = &profile->Joysticks[u];
        const bool noInput = AllZero(tick.polled) && AllZero(tick.raw);
        if (noInput && Resting[u] && !suppressed && !profileChanged && !SpringActive &&
            ActiveJoystick[u] == own && remote.mapping != own && !SuppressionPending[u]) {
            continue;
        }
        Resting[u] = false;

        ApplyAliases(*profile, tick.polled, tick.mapped);
        pressedChanged |= UpdatePressedState(u, tick.mapped);
        if (suppressed) {
            if (startsSuppression) ReleaseMapping(ActiveJoystick[u], remote);
            continue;
        }

        int lastTarget = u;
        TJoystick* mapping = FollowShiftChain(*profile, u, tick.mapped, processed, lastTarget);
        // Another joystick's input now drives that mapping.
        if (mapping != own) Resting[mapping - profile->Joysticks.data()] = false;
        if (mapping != ActiveJoystick[u])
            ChangeMapping(*profile, u, mapping, lastTarget, tick.mapped);
        if (profileChanged) SuppressAfterProfileChange(mapping);
        const TAim aim = SuppressToggleAndAim(
            mapping, tick.mapped, SuppressionPending[mapping - profile->Joysticks.data()]);
        const float speed = PositionMouse(mapping, aim, tick.raw);
        ScaleMappedValues(mapping, tick.mapped, speed, AppInfo->AccelerationSharpness);
        UpdateButtons(mapping, tick.mapped, remote);
        Resting[u] = noInput && mapping == own && remote.mapping != own && !own->Busy.Any();
    }
    ApplyRemoteButtons(remote);
    OutputWasSuppressed = suppressed;
    LastConfig = profile;

    if (pressedChanged && OwnWindowActive && !ButtonsChangedPending.exchange(true)) {
        Host->PostToMainWindow(WM_QXD_BUTTONS_CHANGED);
    }
    if (rawChanged && deviceDialogInFront) {
        Host->PostToDeviceDialog(WM_QXD_DEVICE_MONITOR);
    }
    if (PendingProfileSwitch) Host->LoadConfigFile(PendingProfileSwitch->ProfileName);
}
