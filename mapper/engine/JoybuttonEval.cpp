// Per-tick evaluation of a button: edges, held times, toggles, auto-repeat and the profile-switch
// request.

#include "Joybutton.h"

#include "Engine.h"
#include "Timer.h"
#include "Utils/LogFile.h"

// Classifies the raw value into edges by comparing it with Pressed from the previous tick, updates
// Pressed and the press timestamp, then hands the edges and times to the handler for Type.
// ApplyToggle is not called here, so value arrives already filtered.
void TJoyButton::Update(int value) {
    // Every kind sends nothing and keeps its state for a released input at rest.
    if (value <= 0 && IsIdle()) return;
    const bool pressedNow = value > 0;
    const bool justPressed = pressedNow && !Pressed;
    const bool justReleased = Pressed && !pressedNow;
    Pressed = pressedNow;
    if (justPressed) LOG_DEBUGF("button#%d[%d]: just pressed event", JoystickNo, ButtonNo);
    if (justReleased) LOG_DEBUGF("button#%d[%d]: just released event", JoystickNo, ButtonNo);

    // Measured before PressTick is restamped, so on a new press it spans from the previous press's
    // start to now: previous press at tick 100 and this one at tick 130 give (130 - 100) * 16 =
    // 480 ms.
    const std::int64_t sincePrevious = ElapsedMs(PressTick);
    std::int64_t held = 0;
    if (pressedNow) {
        // PressTick is stamped only on the rising edge, so held counts from the first tick of this
        // press and is 0 on that tick. While released, held stays 0.
        if (justPressed) PressTick = TickCount.load(std::memory_order_relaxed);
        held = ElapsedMs(PressTick);
    }

    switch (Type) {
        case ButtonTypeKeyboard:
        case ButtonTypeMouse:
        case ButtonTypeAbsoluteMouse:
            UpdateSimple(value, justPressed, held, justReleased);
            break;
        case ButtonTypeProfileSwitch:
            // Delay 0 requests the switch on release. A positive Delay requests it while the
            // button is still held, once held exceeds Delay: with Delay 500, the first request
            // comes at 32 ticks (512 ms), and every later held tick sets the same request again.
            if ((Delay == 0 && justReleased) || (Delay > 0 && held > Delay)) {
                PendingProfileSwitch = this;
            }
            break;
        case ButtonTypeMultiInput:
            UpdateMultiInput(value, justPressed, sincePrevious, held, justReleased);
            break;
        // Disabled, no-output, SHIFT and unknown types send nothing here, but Pressed and
        // PressTick are still kept up to date above.
        default:
            break;
    }
}

// With Toggle on, each rising edge of the raw input flips ToggleState, and the result is a full
// 1000 while on and 0 while off. Press, hold, release, press yields 1000, 1000, 1000, 0.
int TJoyButton::ApplyToggle(int value) {
    if (Toggle == 0) {
        ToggleState = 0;
        TogglePrev = 0;
        return value;
    }
    const bool down = value > 0;
    if (down && !TogglePrev) {
        ToggleState = !ToggleState;
        LOG_DEBUGF("button#%d[%d]: toggle changed to %d", JoystickNo, ButtonNo, int{ToggleState});
    }
    TogglePrev = down;
    // A change of target window drops a latched toggle. Clearing TogglePrev as well makes an input
    // still held at that moment count as a new edge on the next tick, which turns the toggle back
    // on.
    if (TargetWindowChanged) {
        if (ToggleState) {
            LOG_DEBUGF("button#%d[%d]: toggle changed to 0 because the target window has changed",
                       JoystickNo, ButtonNo);
        }
        ToggleState = 0;
        TogglePrev = 0;
    }
    return ToggleState ? 1000 : 0;
}

// press and release start out as the edges. AutoRepeatEdge may rewrite them and value, and skips
// the tick when it returns false. Keyboard sends all four codes of input 0, and both mouse kinds
// go to SendMouse.
void TJoyButton::UpdateSimple(int value, bool justPressed, std::int64_t heldTime,
                              bool justReleased) {
    bool press = justPressed;
    bool release = justReleased;
    if (AutoRepeat != 0.0f && !AutoRepeatEdge(value, justPressed, heldTime, press, release)) return;
    if (Type == ButtonTypeKeyboard) {
        SendKeys(Keys[0], ScanCodes[0], value, release, press, KeysPerInput);
    } else {
        SendMouse(value, press, release);
    }
}
