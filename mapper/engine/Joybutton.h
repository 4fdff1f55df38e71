#pragma once
// One assignable input of one joystick mapping: its assignment, stored in the profile, and the
// state the engine keeps for it between timer ticks.

#include <QString>

#include <atomic>
#include <cstdint>

// Button slots of a joystick, in the fixed input order.
constexpr int NumButtons = 88;
constexpr int MaxJoysticks = 32;
constexpr int SlotStick1Left = 0;
constexpr int SlotStick2Left = 4;
constexpr int SlotAxis5Negative = 8;
constexpr int SlotSlider1Negative = 12;
constexpr int SlotHat1Up = 16;
constexpr int SlotStick1UpRight = 48;
constexpr int SlotStick2UpRight = 52;
constexpr int SlotButton1 = 56;

// Four inputs of four key codes each.
constexpr int NumInputs = 4;
constexpr int KeysPerInput = 4;

// Key code: bits 8 to 15 the category, bits 0 to 7 its argument; 0 is no key.
constexpr std::int32_t KeyCategoryVirtualKey = 0;
constexpr std::int32_t KeyCategorySpecial = 1;
constexpr std::int32_t KeyCategoryMouseButton = 2;
constexpr std::int32_t KeyCategoryCursorUp = 4;
constexpr std::int32_t KeyCategoryCursorRight = 5;
constexpr std::int32_t KeyCategoryCursorDown = 6;
constexpr std::int32_t KeyCategoryCursorLeft = 7;
constexpr std::int32_t KeyImeOnOff = 0x0100;
constexpr std::int32_t KeyNumpadEnter = 0x0101;
constexpr std::int32_t KeyMouseLeft = 0x0201;
constexpr std::int32_t KeyMouseMiddle = 0x0202;
constexpr std::int32_t KeyMouseRight = 0x0203;
constexpr std::int32_t KeyMouseUp = 0x0400;
constexpr std::int32_t KeyMouseRightward = 0x0500;
constexpr std::int32_t KeyMouseDown = 0x0600;
constexpr std::int32_t KeyMouseLeftward = 0x0700;

constexpr std::int32_t KeyCategory(std::int32_t code) {
    return (code >> 8) & 0xFF;
}
constexpr std::int32_t KeyArgument(std::int32_t code) {
    return code & 0xFF;
}

// Kinds of assignment (TJoyButton::Type).
constexpr std::int32_t ButtonTypeDisabled = 0;
constexpr std::int32_t ButtonTypeKeyboard = 1;
constexpr std::int32_t ButtonTypeMouse = 2;
constexpr std::int32_t ButtonTypeNoOutput = 3;
constexpr std::int32_t ButtonTypeOldMouse = 4;  // old profiles only; read as ButtonTypeMouse
constexpr std::int32_t ButtonTypeShift = 5;
constexpr std::int32_t ButtonTypeProfileSwitch = 6;
constexpr std::int32_t ButtonTypeMultiInput = 7;
constexpr std::int32_t ButtonTypeAbsoluteMouse = 8;

// How a multi-input button chooses among its inputs (TJoyButton::SwitchMode).
constexpr std::int32_t SwitchRotate2 = 1;
constexpr std::int32_t SwitchRotate3 = 2;
constexpr std::int32_t SwitchShortLong = 3;
constexpr std::int32_t SwitchAnalogLevel = 4;
constexpr std::int32_t SwitchRotate4 = 5;
constexpr std::int32_t SwitchOnRelease = 6;
constexpr std::int32_t SwitchPressCount = 7;
constexpr std::int32_t SwitchSequence = 8;

// Every duration is counted in ticks and turned into milliseconds at this rate in every speed
// mode, so the faster modes shorten every duration.
constexpr std::int64_t MsPerTick = 16;

// The tick counter; the timer advances it at the start of every callback, and it wraps.
extern std::atomic<std::int32_t> TickCount;

// Milliseconds since the given tick, also across a wrap of the counter.
inline std::int64_t ElapsedMs(std::int32_t sinceTick) {
    // The tick difference wraps with the counter; only its conversion needs the wider type.
    const auto ticks = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(TickCount.load(std::memory_order_relaxed)) -
        static_cast<std::uint32_t>(sinceTick));
    return std::int64_t{ticks} * MsPerTick;
}

// The persisted assignment, in file order; the defaults are those TJoyButton::Clear sets.
struct TJoyButtonAssignment {
    std::int32_t Type = ButtonTypeDisabled;
    std::int32_t Toggle = 0;
    float AutoRepeat = 0.0f;  // 0 off; above 0 repeats per second; below 0 minus seconds per repeat
    std::int32_t AutoRepeatDelay = 0;  // ms
    std::int32_t Keys[NumInputs][KeysPerInput] = {};
    std::int32_t SwitchMode = 0;
    std::int32_t Delay = 0;               // ms
    std::int32_t HoldDuration = 20;       // ms
    std::int32_t AnalogThreshold1 = 95;   // %
    std::int32_t AnalogThreshold2 = 100;  // %
    std::int32_t MouseX = 0;
    std::int32_t MouseY = 0;
    std::int32_t WheelH = 0;
    std::int32_t WheelV = 0;
    std::int32_t ClickLeft = 0;
    std::int32_t ClickMiddle = 0;
    std::int32_t ClickRight = 0;
    std::int32_t Click4 = 0;
    std::int32_t Click5 = 0;
    float Acceleration = 1.0f;
    std::int32_t SpeedAdjust = 100;  // %
    float AbsX = 50.0f;              // % of the screen
    float AbsY = 50.0f;
    std::int32_t RangeX = 0;  // %
    std::int32_t RangeY = 0;
    std::int32_t JoystickIndex = 100;  // SHIFT target, 0-based
    QString ProfileName;
    QString Comment;
};

class TJoyButton : public TJoyButtonAssignment {
public:
    // Run-time state, never stored in a file. What every tick reads comes first, together, so
    // that a tick looking at a resting button touches as little memory as it can.
    std::uint8_t Pressed = 0;
    std::uint8_t Active = 0;
    std::uint8_t ToggleState = 0;
    std::uint8_t TogglePrev = 0;
    std::int32_t RepeatCounter = 0;
    std::int32_t StepCounter = 0;
    std::int32_t CursorAccX = 0;  // 12-bit fractions of a pixel
    std::int32_t CursorAccY = 0;
    std::int32_t HWheelAcc = 0;  // 16-bit fractions of a wheel notch
    std::int32_t SuppressTicks = 0;
    std::int32_t VWheelAcc = 0;
    std::int32_t PressTick = 0;
    std::int32_t InputIndex = 0;
    float RepeatPeriod = 0.0f;    // ticks per half auto-repeat cycle
    std::int32_t JoystickNo = 0;  // 0-based
    std::int32_t ButtonNo = 0;    // slot 0 to 87
    // Copies of what the last press sent, in press order: a press may send lists that exist
    // only during that call, and the release must still find them.
    std::int32_t HeldCount = 0;
    std::int32_t HeldKeys[KeysPerInput] = {};
    std::int32_t HeldScans[KeysPerInput] = {};
    std::int32_t ScanCodes[NumInputs][KeysPerInput] = {};

    void Init(int joystickNo, int buttonNo);
    void Clear();
    void ClearRuntimeState();
    // Takes other's assignment, then starts clean and prepared.
    void Assign(const TJoyButton& other);
    bool IsSameEffect(const TJoyButton& other) const;
    // Both hold the same output (or nothing).
    bool HoldsTheSameAs(const TJoyButton& other) const;
    // Moves the state of a held input to target, which then carries on holding it. Whatever
    // target itself held and the hand-over does not carry on is released first.
    void HandOver(TJoyButton& target);
    // Releases whatever the button holds, then clears its run-time state.
    void ForceRelease();
    // Derives scan codes and the auto-repeat period; a negative SHIFT target disables.
    void Prepare();

    // Output of key codes and mouse settings; press wins over release, neither is a held tick.
    void SendKeys(const std::int32_t codes[], const std::int32_t scans[], int value, bool release,
                  bool press, int count);
    void SendKey(std::int32_t code, std::int32_t scan, int value, bool release, bool press);
    void SendMouse(int value, bool press, bool release);

    // The auto-repeat rule for one tick: decides press or release (the output alternates) and
    // the value to send. False when the tick sends nothing.
    bool AutoRepeatEdge(int& value, bool justPressed, std::int64_t heldTime, bool& press,
                        bool& release);

    // One tick of the multi-input kind, chosen by SwitchMode; times in ms.
    void UpdateMultiInput(int value, bool justPressed, std::int64_t sincePreviousPress,
                          std::int64_t heldTime, bool justReleased);
    // The keys to let go and to press when moving from the old list to the new one, so that
    // keys common to both stay down. Each output list is cleared over count entries first.
    void ComputeInputDiff(int count, const std::int32_t oldCodes[], std::int32_t releaseScans[],
                          std::int32_t releaseCodes[], std::int32_t pressScans[],
                          std::int32_t pressCodes[], const std::int32_t newScans[],
                          const std::int32_t newCodes[], const std::int32_t oldScans[]) const;

    // Per-tick evaluation: the engine's one entry point, the toggle filter it applies to every
    // input first, and the keyboard and mouse kinds; times in ms.
    void Update(int value);
    // Nothing pressed, held, counting or carried over: a tick without input changes nothing.
    bool IsIdle() const {
        return !Pressed && !Active && StepCounter == 0 && RepeatCounter == 0 && CursorAccX == 0 &&
               CursorAccY == 0 && HWheelAcc == 0;
    }
    // Idle, untoggled and ignoring nothing: while its input stays at 0 a tick leaves it as it is.
    bool IsQuiet() const {
        return IsIdle() && ToggleState == 0 && TogglePrev == 0 && SuppressTicks == 0;
    }
    // Keys that only stay down: no auto-repeat, no cursor movement. Another tick of the same
    // press sends nothing and times nothing.
    bool HeldSendsNothing() const {
        return Type == ButtonTypeKeyboard && AutoRepeat == 0.0f &&
               !((Keys[0][0] | Keys[0][1] | Keys[0][2] | Keys[0][3]) & 0x0400);
    }
    int ApplyToggle(int value);
    void UpdateSimple(int value, bool justPressed, std::int64_t heldTime, bool justReleased);

    // The entry text of the profile file: the type, its fields, then "  ##" and the comment.
    QString SaveToString() const;
    // Starts from the defaults; files before version 50 hold the older form.
    void LoadFromString(const QString& text, int fileVersion);
    void ParseText(const QString& text, int fileVersion);
    void ParseOldText(const QString& text);
    // The texts of the button list.
    QString GetDescription() const;
    QString GetAutoRepeatText() const;
    // The names of the codes up to the first 0 after the first; the first is always named.
    static QString GetKeysText(const std::int32_t codes[], int count);

private:
    void SendInput(int input, int value, bool release, bool press);
    void SendHeld(int value, bool release, bool press);
    // Lets go of the keys of input from that input to lacks, then presses those it adds.
    void SwitchInputByDiff(const char* kind, int from, int to, int value);
    void MultiRotate(int value, bool justPressed, std::int64_t heldTime, bool justReleased);
    void MultiShortLong(int value, std::int64_t heldTime, bool justReleased);
    void MultiAnalogLevel(int value, bool justPressed, bool justReleased);
    void MultiOnRelease(int value, bool justPressed, bool justReleased);
    void MultiPressCount(int value, bool justPressed, std::int64_t sincePreviousPress,
                         std::int64_t heldTime);
    void MultiSequence(int value, bool justPressed);
};
