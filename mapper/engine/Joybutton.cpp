/*
 * Carries one mapped input from the controller reading to the output calls. Each tick feeds a
 * value and press or release edges into either the plain send paths or UpdateMultiInput, whose
 * switch modes choose among the input's key lists and send through SendKeys and SendKey, or
 * SendMouse for mouse output; all of them reach the system through CurrentEvent. The held key and
 * scan lists, Active, StepCounter, InputIndex and the accumulators are the runtime state: HandOver
 * moves it between mappings, ForceRelease lets it go and ClearRuntimeState wipes it. Prepare must
 * run after the assignment changes, since it derives the scan codes and the repeat period from it.
 */
#include "Joybutton.h"

#include "Eventimpl.h"
#include "Utils/LogFile.h"
#include "platform/keys/Keys.h"

#include <algorithm>
#include <cstdlib>

// ElapsedMs and the press times are measured against this counter; being atomic, it can be read
// outside the timer thread.
std::atomic<std::int32_t> TickCount{0};

namespace {

// Scan codes that differ from the system's table or that it gives without the extended prefix.
struct FixedScanCode {
    std::int32_t virtualKey;
    std::int32_t scanCode;
};
// Searched before the platform conversion, so an entry here always wins over the system's value.
constexpr FixedScanCode kFixedScanCodes[] = {
    {0x25, 0xCB}, {0x26, 0xC8}, {0x27, 0xCD}, {0x28, 0xD0}, {0xA0, 0x2A},
    {0xA1, 0x36}, {0xA2, 0x1D}, {0xA3, 0x9D}, {0xA4, 0x38}, {0xA5, 0xB8},
};

std::int32_t ScanCodeOf(std::int32_t code) {
    // Zero and codes above one byte, special categories included, get scan code 0 without
    // consulting the platform.
    if (code < 1 || code > 255) return 0;
    for (const auto& fixed : kFixedScanCodes) {
        if (fixed.virtualKey == code) return fixed.scanCode;
    }
    return platform::keys::virtualKeyToScanCode(static_cast<std::uint8_t>(code));
}

// Virtual keys sent with the extended-key flag; the whole code is compared, so codes of the
// special category never match.
bool IsExtendedKey(std::int32_t code) {
    if (code == KeyNumpadEnter) return true;
    switch (code) {
        case 0x03:
        case 0x21:
        case 0x22:
        case 0x23:
        case 0x24:
        case 0x25:
        case 0x26:
        case 0x27:
        case 0x28:
        case 0x2C:
        case 0x2D:
        case 0x2E:
        case 0x6F:
        case 0x90:
        case 0xA1:
        case 0xA3:
        case 0xA5:
            return true;
        default:
            return false;
    }
}

// Adds to a fraction accumulator; wraps like the 32-bit register it stands for.
std::int32_t Accumulate(std::int32_t accumulator, std::int64_t amount) {
    // Adding as unsigned avoids signed overflow; the amount is first cut to 32 bits, and the sum
    // wraps past the int32 range instead of saturating.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(accumulator) +
                                     static_cast<std::uint32_t>(amount));
}

}  // namespace

void TJoyButton::Init(int joystickNo, int buttonNo) {
    JoystickNo = joystickNo;
    ButtonNo = buttonNo;
    // Clear wipes the assignment and runtime state but keeps the two numbers just set.
    Clear();
}

void TJoyButton::Clear() {
    // Assigns a default-built assignment over the base part only, so JoystickNo and ButtonNo
    // survive.
    static_cast<TJoyButtonAssignment&>(*this) = TJoyButtonAssignment{};
    ClearRuntimeState();
}

// Touches only runtime fields; the assignment and the derived scan codes stay.
void TJoyButton::ClearRuntimeState() {
    ToggleState = 0;
    TogglePrev = 0;
    Pressed = 0;
    Active = 0;
    RepeatCounter = 0;
    StepCounter = 0;
    InputIndex = 0;
    CursorAccX = 0;
    CursorAccY = 0;
    HWheelAcc = 0;
    VWheelAcc = 0;
    PressTick = 0;
    SuppressTicks = 0;
    HeldCount = 0;
    for (int i = 0; i < KeysPerInput; ++i) {
        HeldKeys[i] = 0;
        HeldScans[i] = 0;
    }
}

void TJoyButton::Assign(const TJoyButton& other) {
    // Copies the other input's assignment but none of its runtime state, then re-derives scan
    // codes and repeat period from the new assignment.
    static_cast<TJoyButtonAssignment&>(*this) = other;
    ClearRuntimeState();
    Prepare();
}

// For keyboard inputs only the first key list is compared. Types other than keyboard, mouse and
// multi-input never compare equal, even to an identical input.
bool TJoyButton::IsSameEffect(const TJoyButton& other) const {
    if (Type != other.Type) return false;
    switch (Type) {
        case ButtonTypeKeyboard:
            for (int k = 0; k < KeysPerInput; ++k) {
                if (Keys[0][k] != other.Keys[0][k]) return false;
            }
            return true;
        case ButtonTypeMouse:
            return ClickLeft == other.ClickLeft && ClickMiddle == other.ClickMiddle &&
                   ClickRight == other.ClickRight && Click4 == other.Click4 &&
                   Click5 == other.Click5;
        case ButtonTypeMultiInput:
            if (SwitchMode != other.SwitchMode) return false;
            for (int i = 0; i < NumInputs; ++i) {
                for (int k = 0; k < KeysPerInput; ++k) {
                    if (Keys[i][k] != other.Keys[i][k]) return false;
                }
            }
            return true;
        default:
            return false;
    }
}

bool TJoyButton::HoldsTheSameAs(const TJoyButton& other) const {
    // Compares all KeysPerInput held slots, not just the first HeldCount, so stale entries past
    // the count count too.
    if (Active != other.Active || HeldCount != other.HeldCount) return false;
    for (int i = 0; i < KeysPerInput; ++i) {
        if (HeldKeys[i] != other.HeldKeys[i] || HeldScans[i] != other.HeldScans[i]) return false;
    }
    return true;
}

// The target ends with this input's held state and this input ends cleared without releasing
// anything, so held keys change owner instead of going up and down again.
void TJoyButton::HandOver(TJoyButton& target) {
    if (&target == this) return;
    // The target's own joystick may hold it (a SHIFT takes over a mapping in use); its state
    // is about to be overwritten, so nothing it alone holds may stay down.
    if (target.Active && !HoldsTheSameAs(target)) target.ForceRelease();
    target.ToggleState = ToggleState;
    target.TogglePrev = TogglePrev;
    target.Pressed = Pressed;
    target.Active = Active;
    target.HeldCount = HeldCount;
    for (int i = 0; i < KeysPerInput; ++i) {
        target.HeldKeys[i] = HeldKeys[i];
        target.HeldScans[i] = HeldScans[i];
    }
    target.PressTick = PressTick;
    target.CursorAccX = CursorAccX;
    target.CursorAccY = CursorAccY;
    target.HWheelAcc = HWheelAcc;
    target.VWheelAcc = VWheelAcc;
    target.InputIndex = InputIndex;
    target.StepCounter = StepCounter;
    // Cleared without sending, since the target now owns what was down.
    ClearRuntimeState();
}

// Releases what is down and leaves the input with cleared runtime state; the assignment is kept.
void TJoyButton::ForceRelease() {
    // A pending short press still sends its input, a release switch still switches; both are
    // then let go below.
    if (Type == ButtonTypeMultiInput && Pressed) {
        // The time since the press stands in for both the time since the previous press and the
        // held time, with value 0 and a release edge.
        const std::int64_t elapsed = ElapsedMs(PressTick);
        if (SwitchMode == SwitchShortLong) {
            LOG_DEBUGF("button#%d[%d]: force delayed-release event", JoystickNo, ButtonNo);
            UpdateMultiInput(0, false, elapsed, elapsed, true);
        } else if (SwitchMode == SwitchOnRelease) {
            LOG_DEBUGF("button#%d[%d]: force release-switch event", JoystickNo, ButtonNo);
            UpdateMultiInput(0, false, elapsed, elapsed, true);
        }
    }
    if (Active) {
        switch (Type) {
            case ButtonTypeKeyboard:
            case ButtonTypeNoOutput:
            case ButtonTypeMultiInput:
                LOG_DEBUGF("button#%d[%d]: force released event", JoystickNo, ButtonNo);
                // Releases the held list in reverse order, as SendKeys does for any release.
                SendKeys(HeldKeys, HeldScans, 0, true, false, HeldCount);
                break;
            case ButtonTypeMouse:
            case ButtonTypeAbsoluteMouse:
                LOG_DEBUGF("button#%d[%d]: force released event", JoystickNo, ButtonNo);
                SendMouse(0, false, true);
                break;
            default:
                break;
        }
    }
    // Runs even when nothing was active, so pending counters and the multi-input index always
    // start over.
    ClearRuntimeState();
}

void TJoyButton::Prepare() {
    for (int i = 0; i < NumInputs; ++i) {
        // Every slot of every input is converted, empty ones giving 0.
        for (int k = 0; k < KeysPerInput; ++k) ScanCodes[i][k] = ScanCodeOf(Keys[i][k]);
    }
    // 31.25 ticks of 16 ms are half a second: one press and one release per repeat.
    if (AutoRepeat > 0.0f) {
        // Example: AutoRepeat 2 gives 15.625 ticks per edge, and AutoRepeat -2 gives 62.5. A zero
        // rate leaves the period and counter as they were.
        RepeatPeriod = 31.25f / AutoRepeat;
        RepeatCounter = 0;
    } else if (AutoRepeat < 0.0f) {
        RepeatPeriod = -AutoRepeat * 31.25f;
        RepeatCounter = 0;
    }
    // A negative joystick index turns the input off and is replaced by 0 so it can still be used
    // as an index.
    if (JoystickIndex < 0) {
        Type = ButtonTypeDisabled;
        JoystickIndex = 0;
    }
}

void TJoyButton::SendKeys(const std::int32_t codes[], const std::int32_t scans[], int value,
                          bool release, bool press, int count) {
    // Clamped to 0..KeysPerInput, so a count of 0 sends nothing but still sets or clears Active.
    if (count > KeysPerInput) count = KeysPerInput;
    if (count < 0) count = 0;
    // Press wins over release; the third branch runs only when neither edge is asked and something
    // is down.
    if (press) {
        Active = 1;
        // The lists may be the held keys themselves; copy through temporaries.
        std::int32_t keys[KeysPerInput] = {};
        std::int32_t keyScans[KeysPerInput] = {};
        for (int i = 0; i < count; ++i) {
            keys[i] = codes[i];
            keyScans[i] = scans[i];
        }
        // All slots are overwritten, those past count with 0, so no key from an earlier press
        // lingers in the held list.
        HeldCount = count;
        for (int i = 0; i < KeysPerInput; ++i) {
            HeldKeys[i] = keys[i];
            HeldScans[i] = keyScans[i];
        }
        for (int i = 0; i < count; ++i) SendKey(keys[i], keyScans[i], value, false, true);
    } else if (release) {
        Active = 0;
        // Released in reverse order of pressing, so a modifier pressed first goes up last.
        for (int i = count - 1; i >= 0; --i) SendKey(codes[i], scans[i], value, true, false);
    } else if (Active) {
        // Held: cursor movements go on, other keys stay down.
        for (int i = 0; i < count; ++i) {
            // Codes with bit 0x0400 set are sent again every held tick as a press; all others are
            // sent only on the edges.
            if (codes[i] & 0x0400) SendKey(codes[i], scans[i], value, false, true);
        }
    }
}

void TJoyButton::SendKey(std::int32_t code, std::int32_t scan, int value, bool release,
                         bool press) {
    // Empty slots are skipped, which lets key lists carry zeros anywhere.
    if (code == 0) return;
    // Press and release together act as a press.
    if (press) release = false;
    if (press) {
        LOG_DEBUGF("button#%d[%d]: API press %X,%X", JoystickNo, ButtonNo,
                   static_cast<unsigned>(code), static_cast<unsigned>(scan));
    } else if (release) {
        LOG_DEBUGF("button#%d[%d]: API release %X,%X", JoystickNo, ButtonNo,
                   static_cast<unsigned>(code), static_cast<unsigned>(scan));
    }
    const std::int32_t category = KeyCategory(code);
    const std::int32_t argument = KeyArgument(code);

    if (code == KeyImeOnOff) {
        // The IME key toggles on a key down alone, sent when the input is let go.
        if (release) CurrentEvent->KeyEvent(0xF4, 0, 0);
        return;
    }
    // Mouse-button and cursor categories compare above the plain key categories and never reach
    // the keyboard path.
    if (category >= KeyCategoryMouseButton) {
        if (category == KeyCategoryMouseButton) {
            // Arguments 1, 2 and 3 select left, middle and right; any other argument leaves all
            // three off, and MouseButtons then sends nothing.
            CurrentEvent->MouseButtons(press, release, argument == 1, argument == 2, argument == 3,
                                       0, 0);
            return;
        }
        int dx = 0;
        int dy = 0;
        switch (category) {
            case KeyCategoryCursorUp:
                dy = -argument;
                break;
            case KeyCategoryCursorRight:
                dx = argument;
                break;
            case KeyCategoryCursorDown:
                dy = argument;
                break;
            case KeyCategoryCursorLeft:
                dx = -argument;
                break;
            default:
                break;
        }
        // The cursor moves only on press calls, which SendKeys repeats each held tick; a release
        // sends no movement.
        if (press) {
            CursorAccX = Accumulate(CursorAccX, std::int64_t{dx} * value);
            CursorAccY = Accumulate(CursorAccY, std::int64_t{dy} * value);
            // Whole units of 4096 move the cursor and the low 12 bits carry over. Example: a step
            // of 5 at value 1000 adds 5000, moves 1 and keeps 904.
            CurrentEvent->MouseMove(CursorAccX >> 12, CursorAccY >> 12);
            CursorAccX &= 0xFFF;
            CursorAccY &= 0xFFF;
        }
        return;
    }
    std::uint8_t virtualKey = static_cast<std::uint8_t>(argument);
    std::uint8_t scanCode = static_cast<std::uint8_t>(scan & 0xFF);
    // The numpad Enter code is sent as a fixed key and scan code with the extended flag from
    // IsExtendedKey.
    if (code == KeyNumpadEnter) {
        virtualKey = 0x0D;
        scanCode = 0x1C;
    }
    const int flags = (IsExtendedKey(code) ? AbstractEvent::FlagExtended : 0) |
                      (release ? AbstractEvent::FlagKeyUp : 0);
    CurrentEvent->KeyEvent(virtualKey, scanCode, flags);
}

void TJoyButton::SendMouse(int value, bool press, bool release) {
    // Active follows the edges here as in SendKeys, with press winning over release.
    if (press) {
        release = false;
        Active = 1;
    } else if (release) {
        Active = 0;
    }
    // Clicks are sent only when at least one button is set; SendMouse is also used for pure
    // movement and wheels.
    if (ClickLeft || ClickMiddle || ClickRight || Click4 || Click5) {
        if (press) {
            LOG_DEBUGF("button#%d[%d]: MouseEvent click down %d,%d,%d,%d,%d", JoystickNo, ButtonNo,
                       ClickLeft, ClickMiddle, ClickRight, Click4, Click5);
        } else if (release) {
            LOG_DEBUGF("button#%d[%d]: MouseEvent click released %d,%d,%d,%d,%d", JoystickNo,
                       ButtonNo, ClickLeft, ClickMiddle, ClickRight, Click4, Click5);
        }
        CurrentEvent->MouseButtons(press, release, ClickLeft, ClickMiddle, ClickRight, Click4,
                                   Click5);
    }
    // Zero or negative value ends motion; a press or release with value 0 still reaches the clicks
    // above.
    if (value <= 0) {
        // The vertical wheel keeps its fraction for the next press.
        CursorAccX = 0;
        CursorAccY = 0;
        HWheelAcc = 0;
        return;
    }
    if (WheelV != 0) {
        VWheelAcc = Accumulate(VWheelAcc, std::llabs(WheelV) * value);
        // At most one notch per tick, keeping the low 16 bits. Example: WheelV 100 at value 1000
        // adds 100000, sends one notch and keeps 34464.
        if (VWheelAcc > 0x10000) {
            VWheelAcc &= 0xFFFF;
            // Only the sign of the wheel setting chooses the direction; its size sets how fast the
            // accumulator fills.
            CurrentEvent->MouseWheel(WheelV > 0 ? 120 : -120);
        }
    }
    if (WheelH != 0) {
        HWheelAcc = Accumulate(HWheelAcc, std::llabs(WheelH) * value);
        if (HWheelAcc > 0x10000) {
            HWheelAcc &= 0xFFFF;
            CurrentEvent->MouseHWheel(WheelH > 0 ? 120 : -120);
        }
    }
    if (MouseX != 0 || MouseY != 0) {
        if (MouseX != 0) {
            LOG_DEBUGF("button#%d[%d]: MouseHCount=%d, HMove=%d, val=%d", JoystickNo, ButtonNo,
                       CursorAccX, MouseX, value);
        }
        if (MouseY != 0) {
            LOG_DEBUGF("button#%d[%d]: MouseVCount=%d, VMove=%d, val=%d", JoystickNo, ButtonNo,
                       CursorAccY, MouseY, value);
        }
        // Same 12-bit fixed point as cursor keys, sharing the accumulators with them.
        CursorAccX = Accumulate(CursorAccX, std::int64_t{MouseX} * value);
        CursorAccY = Accumulate(CursorAccY, std::int64_t{MouseY} * value);
        CurrentEvent->MouseMove(CursorAccX >> 12, CursorAccY >> 12);
        CursorAccX &= 0xFFF;
        CursorAccY &= 0xFFF;
    }
}

// Turns a held input into alternating press and release edges. Returns false when this tick sends
// nothing; when true, press and release and value describe the edge to send.
bool TJoyButton::AutoRepeatEdge(int& value, bool justPressed, std::int64_t heldTime, bool& press,
                                bool& release) {
    if (justPressed || (value > 0 && heldTime >= AutoRepeatDelay)) {
        RepeatCounter -= 1;
        // Counts down between edges; the next edge comes when the counter reaches zero.
        if (RepeatCounter > 0) return false;
        // An extreme repeat rate from a hand-edited profile saturates instead of overflowing.
        constexpr float kLargestCounter = 2147483520.0f;  // largest float below 2^31
        RepeatCounter = static_cast<std::int32_t>(
            std::min(static_cast<float>(RepeatCounter) + RepeatPeriod, kLargestCounter));
        press = !Active;
        release = Active;
        // A press with value 0 is sent as 1000 so output driven by value still moves; a release
        // sends 0.
        value = press ? (value == 0 ? 1000 : value) : 0;
        return true;
    }
    // Reset on letting go, so the next press produces an edge at once.
    RepeatCounter = 0;
    if (value > 0) return false;  // held, the delay not reached yet
    // A repeat that ended on a press is released here; one that ended released gets release false
    // since Active is clear.
    press = false;
    release = Active;
    value = 0;
    return true;
}

// Splits a switch between two key lists into the keys to let go and the keys to press, each packed
// from the front with zeros after. Example: from A,B to B,C releases A and presses C, and B stays
// down.
void TJoyButton::ComputeInputDiff(int count, const std::int32_t oldCodes[],
                                  std::int32_t releaseScans[], std::int32_t releaseCodes[],
                                  std::int32_t pressScans[], std::int32_t pressCodes[],
                                  const std::int32_t newScans[], const std::int32_t newCodes[],
                                  const std::int32_t oldScans[]) const {
    const auto contains = [count](const std::int32_t list[], std::int32_t code) {
        for (int i = 0; i < count; ++i) {
            if (list[i] == code) return true;
        }
        return false;
    };
    for (int i = 0; i < count; ++i) {
        // Only the first count slots of the four output lists are written.
        releaseScans[i] = releaseCodes[i] = pressScans[i] = pressCodes[i] = 0;
    }
    int released = 0;
    int pressed = 0;
    for (int i = 0; i < count; ++i) {
        if (oldCodes[i] != 0 && !contains(newCodes, oldCodes[i])) {
            releaseCodes[released] = oldCodes[i];
            releaseScans[released++] = oldScans[i];
        }
    }
    for (int i = 0; i < count; ++i) {
        if (newCodes[i] != 0 && !contains(oldCodes, newCodes[i])) {
            pressCodes[pressed] = newCodes[i];
            pressScans[pressed++] = newScans[i];
        }
    }
}

void TJoyButton::UpdateMultiInput(int value, bool justPressed, std::int64_t sincePreviousPress,
                                  std::int64_t heldTime, bool justReleased) {
    // Only a finished sequence rests on the index past the last input.
    const int lastIndex = SwitchMode == SwitchSequence ? NumInputs : NumInputs - 1;
    // Out-of-range indexes, such as one left by a different switch mode, restart at input 0.
    if (InputIndex < 0 || InputIndex > lastIndex) InputIndex = 0;
    switch (SwitchMode) {
        case SwitchRotate2:
        case SwitchRotate3:
        case SwitchRotate4:
            MultiRotate(value, justPressed, heldTime, justReleased);
            break;
        case SwitchShortLong:
            MultiShortLong(value, heldTime, justReleased);
            break;
        case SwitchAnalogLevel:
            MultiAnalogLevel(value, justPressed, justReleased);
            break;
        case SwitchOnRelease:
            MultiOnRelease(value, justPressed, justReleased);
            break;
        case SwitchPressCount:
            MultiPressCount(value, justPressed, sincePreviousPress, heldTime);
            break;
        case SwitchSequence:
            MultiSequence(value, justPressed);
            break;
        default:
            // Selects nothing: the held keys stay empty.
            SendHeld(value, justReleased, justPressed);
            break;
    }
}

void TJoyButton::SendInput(int input, int value, bool release, bool press) {
    // Always the full key list; zero slots are skipped by SendKey.
    SendKeys(Keys[input], ScanCodes[input], value, release, press, KeysPerInput);
}

void TJoyButton::SendHeld(int value, bool release, bool press) {
    // Sends the currently held list, not the assigned one, so a release lets go of exactly what
    // went down.
    SendKeys(HeldKeys, HeldScans, value, release, press, KeysPerInput);
}

void TJoyButton::SwitchInputByDiff(const char* kind, int from, int to, int value) {
    std::int32_t releaseCodes[KeysPerInput];
    std::int32_t releaseScans[KeysPerInput];
    std::int32_t pressCodes[KeysPerInput];
    std::int32_t pressScans[KeysPerInput];
    ComputeInputDiff(KeysPerInput, Keys[from], releaseScans, releaseCodes, pressScans, pressCodes,
                     ScanCodes[to], Keys[to], ScanCodes[from]);
    LOG_DEBUGF("button#%d[%d]: %s: input %d->%d: release %X,%X,%X", JoystickNo, ButtonNo, kind,
               from + 1, to + 1, releaseCodes[0], releaseCodes[1], releaseCodes[2]);
    LOG_DEBUGF("button#%d[%d]: %s: input %d->%d: press %X,%X,%X", JoystickNo, ButtonNo, kind,
               from + 1, to + 1, pressCodes[0], pressCodes[1], pressCodes[2]);
    // The release goes out before the press, and with value 0.
    SendKeys(releaseCodes, releaseScans, 0, true, false, KeysPerInput);
    SendKeys(pressCodes, pressScans, value, false, true, KeysPerInput);
    // The keys shared with the previous input are down as well; a forced release must find
    // them too.
    HeldCount = KeysPerInput;
    for (int k = 0; k < KeysPerInput; ++k) {
        HeldKeys[k] = Keys[to][k];
        HeldScans[k] = ScanCodes[to][k];
    }
}

// Each press sends the next input in turn; between presses the held input follows the value and is
// released with the input.
void TJoyButton::MultiRotate(int value, bool justPressed, std::int64_t heldTime,
                             bool justReleased) {
    bool press = justPressed;
    bool release = justReleased;
    // With auto-repeat, only the generated edges pass, so each repeat steps to the next input.
    if (AutoRepeat != 0.0f && !AutoRepeatEdge(value, justPressed, heldTime, press, release)) return;
    if (!press) {
        SendHeld(value, release, false);
        return;
    }
    const int inputs = SwitchMode == SwitchRotate2 ? 2 : SwitchMode == SwitchRotate3 ? 3 : 4;
    const int input = InputIndex;
    // Example: in SwitchRotate3, successive presses send inputs 0, 1, 2, 0.
    InputIndex = (InputIndex + 1) % inputs;
    SendInput(input, value, false, true);
}

// A press shorter than Delay sends input 0 after release, kept down for a while; a longer one
// sends input 1 from the moment Delay passes until release.
void TJoyButton::MultiShortLong(int value, std::int64_t heldTime, bool justReleased) {
    if (value > 0) {
        StepCounter = 0;
        if (heldTime < Delay) {
            // An input 1 still running from an earlier short press ends.
            SendHeld(value, Active, false);
        } else {
            // Pressed only once, on the first tick past Delay; later ticks only keep it held.
            SendInput(1, value, false, !Active);
        }
    } else if (justReleased && !Active) {
        // The short press's own length plus HoldDuration, in ticks. Example: 100 ms held with
        // HoldDuration 200 and a 16 ms tick gives 18 ticks.
        StepCounter = static_cast<std::int32_t>((heldTime + HoldDuration) / MsPerTick);
        SendInput(0, value, false, true);
    } else if (justReleased) {
        StepCounter = 0;
        SendHeld(value, true, false);
    } else if (StepCounter > 0) {
        --StepCounter;
        SendHeld(value, false, false);
    } else {
        // With the count run out, the short press's input 0 goes up; when nothing is active only
        // held cursor motion could be sent.
        SendHeld(value, Active, false);
    }
}

// Chooses input 0, 1 or 2 by how far the value goes, switching between them while held.
void TJoyButton::MultiAnalogLevel(int value, bool justPressed, bool justReleased) {
    const int old = InputIndex;
    if (value > 0) {
        // Thresholds are scaled by 10 against the value. Example: thresholds 30 and 70 make 250
        // input 0, 500 input 1 and 800 input 2.
        const int level = AnalogThreshold1 * 10 >= value   ? 0
                          : AnalogThreshold2 * 10 >= value ? 1
                                                           : 2;
        LOG_DEBUGF("button#%d[%d]: AnalogSwitch: value=%d, input=%d", JoystickNo, ButtonNo, value,
                   level + 1);
        InputIndex = level;
        if (justPressed) {
            LOG_DEBUGF("button#%d[%d]: AnalogSwitch: just pressed: %X,%X,%X", JoystickNo, ButtonNo,
                       Keys[level][0], Keys[level][1], Keys[level][2]);
            SendInput(level, value, false, true);
        } else if (level != old) {
            // Only the keys that differ go up and down, so keys shared by both levels stay
            // pressed.
            SwitchInputByDiff("AnalogSwitch", old, level, value);
        } else {
            SendInput(level, value, false, false);
        }
    } else if (justReleased) {
        LOG_DEBUGF("button#%d[%d]: AnalogSwitch: value=%d, input=%d->0", JoystickNo, ButtonNo,
                   value, old + 1);
        LOG_DEBUGF("button#%d[%d]: AnalogSwitch: just released: %X,%X,%X", JoystickNo, ButtonNo,
                   Keys[old][0], Keys[old][1], Keys[old][2]);
        InputIndex = 0;
        // Releases the last chosen input's assigned keys and resets the choice to input 0.
        SendInput(old, value, true, false);
    } else {
        SendHeld(value, false, false);
    }
}

// Input 1 runs while the input is held; on release the mapping switches to input 0 for
// HoldDuration before letting go.
void TJoyButton::MultiOnRelease(int value, bool justPressed, bool justReleased) {
    if (justPressed) {
        if (StepCounter > 0 && Active) {
            // Input 1 of an earlier release is still running.
            StepCounter = 0;
            SendInput(0, 0, true, false);
        }
        SendInput(1, value, false, true);
    } else if (justReleased) {
        // Example: HoldDuration 200 with a 16 ms tick keeps input 0 for 12 ticks.
        StepCounter = HoldDuration / static_cast<std::int32_t>(MsPerTick);
        // Keys shared by inputs 1 and 0 stay down across the switch.
        SwitchInputByDiff("ReleaseSwitch", 1, 0, value);
    } else if (value > 0) {
        SendHeld(value, false, false);
    } else if (StepCounter > 0) {
        --StepCounter;
        SendInput(0, value, false, false);
    } else {
        // Once the count has run out, input 0 is released if it is still active.
        SendInput(0, value, Active, false);
    }
}

// Counts quick presses to choose an input, then sends it either when held past Delay or when no
// further press follows within Delay, holding it for HoldDuration.
void TJoyButton::MultiPressCount(int value, bool justPressed, std::int64_t sincePreviousPress,
                                 std::int64_t heldTime) {
    const std::int32_t holdTicks = HoldDuration / static_cast<std::int32_t>(MsPerTick);
    bool press = false;
    bool release = false;
    if (justPressed) {
        // Example: with Delay 250, a second press 150 ms after the first selects input 1, while
        // one 300 ms later starts again at input 0.
        InputIndex = sincePreviousPress <= Delay ? (InputIndex + 1) % NumInputs : 0;
        // One tick more than the hold length, since the tick that sends the press also counts
        // down.
        StepCounter = holdTicks + 1;
    } else if (value > 0) {
        // Holding past Delay sends the chosen input at once instead of waiting for the release.
        if (heldTime > Delay) {
            press = !Active;
            if (StepCounter > 0) --StepCounter;
        }
    } else if (!Active) {
        // No further press came in time: the chosen input goes down.
        if (StepCounter > 0 && sincePreviousPress > Delay) {
            press = true;
            --StepCounter;
        }
    } else if (StepCounter > 0) {
        --StepCounter;
    } else {
        // The count has run out on an active input, so what was sent goes up.
        release = true;
    }
    if (release) {
        // What went down, even when a quick new press has moved the choice on meanwhile.
        SendHeld(value, true, false);
    } else {
        SendInput(InputIndex, value, false, press);
    }
}

// One press plays all inputs in order, each for HoldDuration, then releases the last.
void TJoyButton::MultiSequence(int value, bool justPressed) {
    const std::int32_t holdTicks = HoldDuration / static_cast<std::int32_t>(MsPerTick);
    if (justPressed) {
        // A new press restarts a sequence still running.
        if (Active) SendInput(InputIndex, 0, true, false);
        InputIndex = 0;
        // Each input stays for holdTicks + 1 ticks counting the tick that started it.
        StepCounter = holdTicks + 1;
        SendInput(0, value, false, true);
    } else if (StepCounter > 1) {
        --StepCounter;
        SendInput(InputIndex, value, false, false);
    } else if (StepCounter == 1) {
        // The index past the last input marks a finished sequence, which UpdateMultiInput keeps
        // instead of resetting.
        const int previous = InputIndex++;
        if (InputIndex == NumInputs) {
            StepCounter = 0;
            // Releases the last input's assigned keys; StepCounter 0 then leaves the input idle
            // until the next press.
            SendInput(NumInputs - 1, 0, true, false);
        } else {
            StepCounter = holdTicks + 1;
            SwitchInputByDiff("Sequence", previous, InputIndex, value);
        }
    } else {
        // Reached while idle after a finished sequence; with nothing held it sends nothing.
        SendHeld(value, false, false);
    }
}
