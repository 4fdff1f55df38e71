/*
 * Tests the button engine by pointing all four output back-ends at one RecordingSynthesizer and
 * comparing the recorded key, mouse and window-message events with expected lists.
 * ButtonTest::SetUp fixes the globals the engine reads (CurrentEvent, LastForegroundWindow,
 * TickCount) and numbers the button 1/60. Tests then set fields, call Prepare so scan codes and
 * the repeat period are derived, and drive SendKey, SendKeys, SendMouse, ForceRelease or HandOver.
 * ButtonDebugTest also opens the log with Debug lines on and reads back the lines the engine
 * wrote.
 */
#include "Eventimpl.h"
#include "Joybutton.h"
#include "Joystick.h"
#include "Utils/LogFile.h"
#include "platform/output/RecordingSynthesizer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <ostream>
#include <string>
#include <vector>

namespace platform::output {
// gtest finds this overload by name in the type's namespace and uses it to print a RecordedEvent
// when an EXPECT_EQ on event vectors fails.
void PrintTo(const RecordedEvent& e, std::ostream* os) {
    // Indexed by the enum's value, so the entries must follow Kind's order: Key, Mouse,
    // KeyMessage.
    static const char* const kinds[] = {"Key", "Mouse", "KeyMessage"};
    *os << kinds[static_cast<int>(e.kind)] << std::hex << "{vk=" << int{e.vk}
        << " scan=" << int{e.scan} << " flags=" << e.flags << std::dec << " dx=" << e.dx
        << " dy=" << e.dy << " data=" << e.data << std::hex << " window=" << e.window
        << " message=" << e.message << " wParam=" << e.wParam << " lParam=" << e.lParam << "}";
}
}  // namespace platform::output

namespace {

namespace out = platform::output;
using Kind = out::RecordedEvent::Kind;

// Builds a keyboard event. In the tables below, flag bit 1 is the extended flag and bit 2 marks a
// release, so 0 is a plain down, 3 an extended up.
out::RecordedEvent Key(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) {
    return {.kind = Kind::Key, .vk = vk, .scan = scan, .flags = flags};
}
// Builds a mouse event. Fields left out of the designated initializer stay value-initialized, so a
// comparison also checks that no key or window fields were set.
out::RecordedEvent Mouse(std::uint32_t flags, int dx, int dy, int data = 0) {
    return {.kind = Kind::Mouse, .flags = flags, .dx = dx, .dy = dy, .data = data};
}
// A relative cursor move. The engine sends one even when both deltas are 0, which the tables below
// expect as Move(0, 0).
out::RecordedEvent Move(int dx, int dy) {
    return Mouse(out::MOUSEEVENTF_MOVE, dx, dy);
}
// A window message, recorded only by the mode 3 back-end.
out::RecordedEvent Message(out::WindowId window, std::uint32_t message, std::uint32_t wParam,
                           std::uint32_t lParam) {
    return {.kind = Kind::KeyMessage,
            .window = window,
            .message = message,
            .wParam = wParam,
            .lParam = lParam};
}

// Every back-end records into one list; the engine starts a tick in mode 0.
class ButtonTest : public ::testing::Test {
protected:
    // Runs before each test and also again inside loops that call SetUp by hand, so it has to
    // leave the globals in the same state each time.
    void SetUp() override {
        // Modes 0 to 3 each get the same recorder, so a test can switch CurrentEvent between modes
        // and still see every event in one list.
        for (int mode = 0; mode < 4; ++mode) GetEventImplForMode(mode)->SetSynthesizer(&recorder);
        CurrentEvent = GetSendEventEventImpl();
        LastForegroundWindow = 0;
        TickCount = 0;
        // Init sets JoystickNo 1 and ButtonNo 60, which InitAndClear and Assign check are kept
        // afterwards.
        button.Init(1, 60);
    }
    // Detaches the recorder, which dies with the fixture, from the back-ends, since they outlive
    // it.
    void TearDown() override {
        for (int mode = 0; mode < 4; ++mode) GetEventImplForMode(mode)->SetSynthesizer(nullptr);
        CurrentEvent = GetSendEventEventImpl();
    }

    std::vector<out::RecordedEvent>& events() { return recorder.events; }

    // Fills input 1 from slot 0 onward. Slots past the list keep their old values, so callers pass
    // a trailing 0 where a slot must be empty.
    void SetKeys(std::initializer_list<std::int32_t> codes) {
        int k = 0;
        for (const std::int32_t code : codes) button.Keys[0][k++] = code;
        // Prepare must follow any change to Keys, or ScanCodes stay stale.
        button.Prepare();
    }
    // A press edge at full value 1000 over four slots of input 1. It records the keys in HeldKeys
    // and HeldScans, which release and force release later read.
    void PressInput1() {
        button.SendKeys(button.Keys[0], button.ScanCodes[0], 1000, false, true, 4);
    }

    out::RecordingSynthesizer recorder;
    TJoyButton button;
};

TEST_F(ButtonTest, InitAndClearSetTheDefaultsAndKeepTheNumbers) {
    button.Type = ButtonTypeMultiInput;
    button.Keys[2][3] = 0x41;
    button.HoldDuration = 500;
    button.AbsY = 10.0f;
    button.JoystickIndex = 3;
    button.Comment = "note";
    button.Active = 1;
    button.HeldCount = 1;
    button.HeldKeys[0] = 0x41;
    button.VWheelAcc = 77;
    // Clear resets every field to its default but keeps the numbers Init gave (1 and 60). Held
    // state such as HeldKeys and the wheel accumulators goes back to 0 as well.
    button.Clear();
    EXPECT_EQ(button.JoystickNo, 1);
    EXPECT_EQ(button.ButtonNo, 60);
    EXPECT_EQ(button.Type, 0);
    EXPECT_EQ(button.Keys[2][3], 0);
    EXPECT_EQ(button.HoldDuration, 20);
    EXPECT_EQ(button.AnalogThreshold1, 95);
    EXPECT_EQ(button.AnalogThreshold2, 100);
    EXPECT_EQ(button.Acceleration, 1.0f);
    EXPECT_EQ(button.SpeedAdjust, 100);
    EXPECT_EQ(button.AbsX, 50.0f);
    EXPECT_EQ(button.AbsY, 50.0f);
    EXPECT_EQ(button.JoystickIndex, 100);
    EXPECT_TRUE(button.Comment.isEmpty());
    EXPECT_EQ(button.Active, 0);
    EXPECT_EQ(button.HeldCount, 0);
    EXPECT_EQ(button.HeldKeys[0], 0);
    EXPECT_EQ(button.VWheelAcc, 0);
}

// Init numbers each of the NumButtons slots with its own index and clears any earlier assignment,
// as slot 87 shows.
TEST_F(ButtonTest, JoystickInitNumbersEverySlot) {
    TJoystick joystick;
    joystick.Buttons[87].Type = ButtonTypeKeyboard;
    joystick.Init(5);
    for (int slot = 0; slot < NumButtons; ++slot) {
        EXPECT_EQ(joystick.Buttons[slot].JoystickNo, 5);
        EXPECT_EQ(joystick.Buttons[slot].ButtonNo, slot);
    }
    EXPECT_EQ(joystick.Buttons[87].Type, 0);
}

// Assign copies the assignment fields and derives their values, but keeps the target's numbers and
// leaves it with no press or held keys.
TEST_F(ButtonTest, AssignTakesTheAssignmentButNotTheNumbersOrState) {
    TJoyButton source;
    source.Init(7, 3);
    source.Type = ButtonTypeKeyboard;
    source.Keys[0][0] = 0x25;
    source.AutoRepeat = 10.0f;
    source.ProfileName = "Racing";
    source.Active = 1;
    source.HeldCount = 1;
    button.Pressed = 1;
    button.Assign(source);
    EXPECT_EQ(button.JoystickNo, 1);
    EXPECT_EQ(button.ButtonNo, 60);
    EXPECT_EQ(button.Type, ButtonTypeKeyboard);
    EXPECT_EQ(button.ProfileName, "Racing");
    EXPECT_EQ(button.Pressed, 0);
    EXPECT_EQ(button.Active, 0);
    EXPECT_EQ(button.HeldCount, 0);
    // The scan code and the repeat period are present only because Assign runs Prepare on the
    // copied fields. The source never called Prepare.
    EXPECT_EQ(button.ScanCodes[0][0], 0xCB);
    EXPECT_FLOAT_EQ(button.RepeatPeriod, 3.125f);
}

// Single-byte codes are looked up in the system's scan code table. Codes of 0x0100 and above, and
// 0, get scan code 0, since SendKey handles them itself.
TEST_F(ButtonTest, PrepareDerivesScanCodes) {
    struct Case {
        std::int32_t code;
        std::int32_t scan;
    };
    const Case cases[] = {
        {0x0025, 0xCB},
        {0x0026, 0xC8},
        {0x0027, 0xCD},
        {0x0028, 0xD0},
        {0x00A0, 0x2A},
        {0x00A1, 0x36},
        {0x00A3, 0x9D},
        {0x00A5, 0xB8},
        {0x0041, 0x1E},
        {0x000D, 0x1C},
        {0x002E, 0x53},  // the system's table, without the extended
                         // prefix
        {0x0101, 0},
        {0x0100, 0},
        {0x0125, 0},
        {0x0201, 0},
        {0x0502, 0},
        {0, 0},
    };
    for (const Case& c : cases) {
        button.Keys[3][2] = c.code;
        button.Prepare();
        EXPECT_EQ(button.ScanCodes[3][2], c.scan) << std::hex << c.code;
    }
}

TEST_F(ButtonTest, PrepareDerivesTheRepeatPeriod) {
    struct Case {
        float autoRepeat;
        float period;
    };
    // 0 keeps whatever period was there before (62.5 from the case above it).
    const Case cases[] = {{10.0f, 3.125f}, {-2.0f, 62.5f}, {0.0f, 62.5f}, {50.0f, 0.625f}};
    // RepeatPeriod is half a repeat in 16 ms ticks. A positive AutoRepeat gives 31.25 / AutoRepeat
    // (10 gives 3.125), a negative one gives 31.25 × |AutoRepeat| (-2 gives 62.5). Any change
    // resets RepeatCounter to 0.
    for (const Case& c : cases) {
        button.AutoRepeat = c.autoRepeat;
        button.RepeatCounter = 4;
        button.Prepare();
        EXPECT_FLOAT_EQ(button.RepeatPeriod, c.period) << c.autoRepeat;
        EXPECT_EQ(button.RepeatCounter, c.autoRepeat == 0.0f ? 4 : 0) << c.autoRepeat;
    }
}

TEST_F(ButtonTest, AnExtremeRepeatPeriodSaturatesTheCounter) {
    button.AutoRepeat = -1e30f;  // a hand-edited profile: one repeat in 1e30 seconds
    button.Prepare();
    int value = 1000;
    bool press = false;
    bool release = false;
    // The first tick of a held press reports a press edge and loads the counter from the huge
    // period. The counter stops at 2147483520, the largest float below 2^31, instead of
    // overflowing an int.
    ASSERT_TRUE(button.AutoRepeatEdge(value, true, 0, press, release));
    EXPECT_TRUE(press);
    EXPECT_EQ(button.RepeatCounter, 2147483520);
}

// Any negative JoystickIndex turns the button off (Type 0) and sets the index to 0, whatever the
// type. Index 0 itself is kept.
TEST_F(ButtonTest, PrepareDisablesANegativeShiftTarget) {
    for (const std::int32_t type : {ButtonTypeShift, ButtonTypeKeyboard, ButtonTypeMouse}) {
        button.Type = type;
        button.JoystickIndex = -1;
        button.Prepare();
        EXPECT_EQ(button.Type, 0);
        EXPECT_EQ(button.JoystickIndex, 0);
    }
    button.Type = ButtonTypeShift;
    button.JoystickIndex = 0;
    button.Prepare();
    EXPECT_EQ(button.Type, ButtonTypeShift);
}

// Each case checks both directions, so IsSameEffect must be symmetric. Keyboard compares only
// input 1, mouse only the clicks, multi-input the mode and all four inputs. Shift, absolute mouse
// and disabled buttons never match.
TEST_F(ButtonTest, IsSameEffect) {
    struct Case {
        const char* name;
        void (*change)(TJoyButton& a, TJoyButton& b);
        bool same;
    };
    const Case cases[] = {
        {"keyboard, same input 1",
         [](TJoyButton& a, TJoyButton& b) {
             a.Type = b.Type = ButtonTypeKeyboard;
             a.Keys[0][1] = b.Keys[0][1] = 0x41;
             a.Keys[1][0] = 0x42;  // other inputs do not count
             a.AutoRepeat = 3.0f;
         },
         true},
        {"keyboard, other key",
         [](TJoyButton& a, TJoyButton& b) {
             a.Type = b.Type = ButtonTypeKeyboard;
             a.Keys[0][3] = 0x41;
         },
         false},
        {"mouse, same clicks, other speeds",
         [](TJoyButton& a, TJoyButton& b) {
             a.Type = b.Type = ButtonTypeMouse;
             a.ClickRight = b.ClickRight = 1;
             a.MouseX = 5;
             b.WheelV = -3;
         },
         true},
        {"mouse, other click",
         [](TJoyButton& a, TJoyButton& b) {
             a.Type = b.Type = ButtonTypeMouse;
             a.Click5 = 1;
         },
         false},
        {"multi-input, same mode and keys",
         [](TJoyButton& a, TJoyButton& b) {
             a.Type = b.Type = ButtonTypeMultiInput;
             a.SwitchMode = b.SwitchMode = 3;
             a.Keys[3][3] = b.Keys[3][3] = 0x20;
         },
         true},
        {"multi-input, other mode",
         [](TJoyButton& a, TJoyButton& b) {
             a.Type = b.Type = ButtonTypeMultiInput;
             a.SwitchMode = 3;
             b.SwitchMode = 6;
         },
         false},
        {"multi-input, other key in input 4",
         [](TJoyButton& a, TJoyButton& b) {
             a.Type = b.Type = ButtonTypeMultiInput;
             a.Keys[3][3] = 0x20;
         },
         false},
        {"shift", [](TJoyButton& a, TJoyButton& b) { a.Type = b.Type = ButtonTypeShift; }, false},
        {"disabled", [](TJoyButton&, TJoyButton&) {}, false},
        {"absolute mouse",
         [](TJoyButton& a, TJoyButton& b) { a.Type = b.Type = ButtonTypeAbsoluteMouse; }, false},
        {"different types",
         [](TJoyButton& a, TJoyButton& b) {
             a.Type = ButtonTypeKeyboard;
             b.Type = ButtonTypeMultiInput;
         },
         false},
    };
    for (const Case& c : cases) {
        TJoyButton a;
        TJoyButton b;
        // Different joystick numbers show that the numbers play no part in the comparison.
        a.Init(0, 0);
        b.Init(1, 0);
        c.change(a, b);
        EXPECT_EQ(a.IsSameEffect(b), c.same) << c.name;
        EXPECT_EQ(b.IsSameEffect(a), c.same) << c.name;
    }
}

// 0x0101 sends vk 0x0D extended with scan 0x1C, while 0x0125 sends the low byte with no scan and
// no extended flag. Some single-byte codes, such as 0x0003, 0x006F and 0x0090, also go out
// extended.
TEST_F(ButtonTest, KeyFlagsAndScanCodes) {
    struct Case {
        std::int32_t code;
        bool press;
        out::RecordedEvent sent;
    };
    const Case cases[] = {
        {0x0101, true, Key(0x0D, 0x1C, 1)},  {0x0101, false, Key(0x0D, 0x1C, 3)},
        {0x0025, true, Key(0x25, 0xCB, 1)},  {0x0025, false, Key(0x25, 0xCB, 3)},
        {0x0125, true, Key(0x25, 0x00, 0)},  {0x0041, true, Key(0x41, 0x1E, 0)},
        {0x0041, false, Key(0x41, 0x1E, 2)}, {0x00A5, true, Key(0xA5, 0xB8, 1)},
        {0x00A4, true, Key(0xA4, 0x38, 0)},  {0x0003, true, Key(0x03, 0x46, 1)},
        {0x006F, true, Key(0x6F, 0x35, 1)},  {0x0090, true, Key(0x90, 0x45, 1)},
        {0x002C, true, Key(0x2C, 0x37, 1)},  {0x002F, true, Key(0x2F, 0x00, 0)},
    };
    for (const Case& c : cases) {
        events().clear();
        SetKeys({c.code});
        // The release argument is !press, so each case sends exactly one down or one up.
        button.SendKey(c.code, button.ScanCodes[0][0], 1000, !c.press, c.press);
        EXPECT_EQ(events(), std::vector{c.sent}) << std::hex << c.code << " press " << c.press;
    }
}

// The IME code sends nothing on press or on a held tick. On release it sends a single key down
// with flags 0 and no key up.
TEST_F(ButtonTest, ImeKeyGoesDownOnceOnRelease) {
    button.SendKey(KeyImeOnOff, 0, 1000, false, true);
    button.SendKey(KeyImeOnOff, 0, 1000, false, false);
    EXPECT_TRUE(events().empty());
    button.SendKey(KeyImeOnOff, 0, 0, true, false);
    EXPECT_EQ(events(), std::vector{Key(0xF4, 0, 0)});
}

// With press and release both set, the press wins (flags 0). With neither set, SendKey still sends
// a plain key down. Code 0 sends nothing.
TEST_F(ButtonTest, PressWinsOverReleaseAndNeitherSendsAKeyDown) {
    button.SendKey(0x41, 0x1E, 1000, true, true);
    button.SendKey(0x41, 0x1E, 1000, false, false);
    button.SendKey(0, 0, 1000, false, true);
    EXPECT_EQ(events(), (std::vector{Key(0x41, 0x1E, 0), Key(0x41, 0x1E, 0)}));
}

// Mouse button codes send a down on press and an up on release. The middle press and right release
// show that each edge stands alone, with no pairing checked.
TEST_F(ButtonTest, MouseButtonCodesGoDownAndUp) {
    button.SendKey(KeyMouseLeft, 0, 1000, false, true);
    button.SendKey(KeyMouseLeft, 0, 1000, false, false);  // held: nothing
    button.SendKey(KeyMouseLeft, 0, 0, true, false);
    button.SendKey(KeyMouseMiddle, 0, 1000, false, true);
    button.SendKey(KeyMouseRight, 0, 0, true, false);
    EXPECT_EQ(events(), (std::vector{Mouse(out::MOUSEEVENTF_LEFTDOWN, 0, 0),
                                     Mouse(out::MOUSEEVENTF_LEFTUP, 0, 0),
                                     Mouse(out::MOUSEEVENTF_MIDDLEDOWN, 0, 0),
                                     Mouse(out::MOUSEEVENTF_RIGHTUP, 0, 0)}));
}

// High byte is the direction (4 up, 5 right, 6 down, 7 left), low byte the speed. Each press adds
// speed × value to a 4096-per-pixel accumulator. For example 2 × 1000 three times is 6000, one
// pixel, leaving 1904.
TEST_F(ButtonTest, CursorCodesAccumulateTwelveBitFractions) {
    struct Case {
        const char* name;
        std::int32_t code;
        int value;
        int presses;
        std::vector<out::RecordedEvent> moves;
        std::int32_t accX;
        std::int32_t accY;
    };
    // Negative steps floor: -5 becomes -1 pixel with 4096 - 5 = 4091 left. 255 × 1000 = 255000
    // gives 62 pixels with 1048 left.
    const Case cases[] = {
        {"right 2 at full", 0x0502, 1000, 3, {Move(0, 0), Move(0, 0), Move(1, 0)}, 1904, 0},
        {"left 5 at 1 floors to -1", 0x0705, 1, 1, {Move(-1, 0)}, 4091, 0},
        {"up 5 at 1", 0x0405, 1, 1, {Move(0, -1)}, 0, 4091},
        {"down 255 at full", 0x06FF, 1000, 1, {Move(0, 62)}, 0, 1048},
        {"category 3 moves by nothing", 0x0341, 1000, 1, {Move(0, 0)}, 0, 0},
        {"category 8 moves by nothing", 0x0841, 1000, 1, {Move(0, 0)}, 0, 0},
    };
    for (const Case& c : cases) {
        button.Init(0, 0);
        events().clear();
        for (int i = 0; i < c.presses; ++i) button.SendKey(c.code, 0, c.value, false, true);
        button.SendKey(c.code, 0, c.value, true, false);  // a release moves nothing
        EXPECT_EQ(events(), c.moves) << c.name;
        EXPECT_EQ(button.CursorAccX, c.accX) << c.name;
        EXPECT_EQ(button.CursorAccY, c.accY) << c.name;
    }
}

// Keys go down in list order and up in reverse. A held tick repeats only the cursor code (1 × 1000
// each time, 2000 in all), and a release sends nothing for it.
TEST_F(ButtonTest, SendKeysPressesInOrderReleasesInReverseAndRepeatsOnlyCursorCodes) {
    SetKeys({0xA2, 0x0501, 0x41, 0});
    PressInput1();
    EXPECT_EQ(button.Active, 1);
    // HeldCount is the slot count passed in (4), even though the last slot holds 0.
    EXPECT_EQ(button.HeldCount, 4);
    EXPECT_EQ(button.HeldKeys[1], 0x0501);
    EXPECT_EQ(button.HeldScans[0], 0x1D);
    button.SendKeys(button.HeldKeys, button.HeldScans, 1000, false, false, 4);
    button.SendKeys(button.HeldKeys, button.HeldScans, 0, true, false, 4);
    EXPECT_EQ(button.Active, 0);
    EXPECT_EQ(events(), (std::vector{Key(0xA2, 0x1D, 0), Move(0, 0), Key(0x41, 0x1E, 0), Move(0, 0),
                                     Key(0x41, 0x1E, 2), Key(0xA2, 0x1D, 2)}));
    EXPECT_EQ(button.CursorAccX, 2000);

    // Not active: a held tick sends nothing.
    events().clear();
    // After the release, Active is 0, so SendKeys ignores a held tick even with HeldKeys still
    // filled.
    button.SendKeys(button.HeldKeys, button.HeldScans, 1000, false, false, 4);
    EXPECT_TRUE(events().empty());
}

// The first call copies a local array that goes out of scope. The second passes HeldKeys as its
// own source, which must leave the copy unchanged.
TEST_F(ButtonTest, HeldKeysAreCopiesOfTheListPressed) {
    {
        std::int32_t codes[4] = {0x43, 0, 0, 0};
        std::int32_t scans[4] = {0x2E, 0, 0, 0};
        button.SendKeys(codes, scans, 1000, false, true, 4);
    }
    button.SendKeys(button.HeldKeys, button.HeldScans, 1000, false, true, 4);  // the list itself
    EXPECT_EQ(button.HeldKeys[0], 0x43);
    EXPECT_EQ(button.HeldScans[0], 0x2E);
    EXPECT_EQ(button.HeldKeys[1], 0);
}

// Modes 0 and 1 send the same key events and mode 2 adds 8 to every flag. Mode 3 posts WM_KEYDOWN
// and WM_KEYUP to LastForegroundWindow, with the scan code in bits 16 to 23 and 0xC0 in the top
// byte on a key up.
TEST_F(ButtonTest, EachModeSendsKeysItsOwnWay) {
    struct Case {
        int mode;
        out::WindowId window;
        std::vector<out::RecordedEvent> sent;
    };
    const Case cases[] = {
        {0, 0, {Key(0x25, 0xCB, 1), Key(0x25, 0xCB, 3), Key(0x41, 0x1E, 0)}},
        {1, 0, {Key(0x25, 0xCB, 1), Key(0x25, 0xCB, 3), Key(0x41, 0x1E, 0)}},
        {2, 0, {Key(0x25, 0xCB, 9), Key(0x25, 0xCB, 11), Key(0x41, 0x1E, 8)}},
        // The extended flag never reaches the window.
        {3,
         0x2a0001,
         {Message(0x2a0001, out::WM_KEYDOWN, 0x25, 0x00CB0001),
          Message(0x2a0001, out::WM_KEYUP, 0x25, 0xC0CB0001),
          Message(0x2a0001, out::WM_KEYDOWN, 0x41, 0x001E0001)}},
        // No window seen in front yet: the messages go nowhere.
        {3, 0, {}},
    };
    for (const Case& c : cases) {
        events().clear();
        CurrentEvent = GetEventImplForMode(c.mode);
        LastForegroundWindow = c.window;
        button.SendKey(0x25, 0xCB, 1000, false, true);
        button.SendKey(0x25, 0xCB, 0, true, false);
        button.SendKey(0x41, 0x1E, 1000, false, true);
        EXPECT_EQ(events(), c.sent) << "mode " << c.mode;
    }
    // Only modes 0 to 3 have a back-end. Any other number yields null.
    EXPECT_EQ(GetEventImplForMode(4), nullptr);
    EXPECT_EQ(GetEventImplForMode(-1), nullptr);
}

// Mouse calls go to the recorder unchanged in every mode, including mode 3, which posts key
// messages instead of key events.
TEST_F(ButtonTest, MouseEventsAreTheSameInEveryMode) {
    for (int mode = 0; mode < 4; ++mode) {
        events().clear();
        AbstractEvent* const backEnd = GetEventImplForMode(mode);
        // An absolute move carries the absolute flag with the move flag (0x8001). The wheel
        // amounts go in data, not in dx or dy.
        backEnd->MouseMoveAbsolute(65535, 0);
        backEnd->MouseMove(-3, 4);
        backEnd->MouseWheel(-120);
        backEnd->MouseHWheel(120);
        EXPECT_EQ(events(), (std::vector{Mouse(0x8001, 65535, 0), Mouse(0x0001, -3, 4),
                                         Mouse(0x0800, 0, 0, -120), Mouse(0x1000, 0, 0, 120)}))
            << "mode " << mode;
    }
}

// All buttons that go down in a call share one event with their flags ORed. Down wins when both
// are set. X1 and X2 share one flag and are told apart by data bits 1 and 2. With no edge or no
// button, nothing is sent.
TEST_F(ButtonTest, MouseButtonFlags) {
    struct Case {
        bool down, up;
        int left, middle, right, x1, x2;
        std::vector<out::RecordedEvent> sent;
    };
    const Case cases[] = {
        {true, false, 1, 1, 1, 0, 0, {Mouse(0x0002 | 0x0020 | 0x0008, 0, 0)}},
        {false, true, 1, 1, 1, 0, 0, {Mouse(0x0004 | 0x0040 | 0x0010, 0, 0)}},
        {true, true, 1, 0, 0, 0, 0, {Mouse(0x0002, 0, 0)}},
        {true, false, 0, 0, 0, 1, 0, {Mouse(0x0080, 0, 0, 1)}},
        {false, true, 0, 0, 0, 1, 1, {Mouse(0x0100, 0, 0, 3)}},
        {false, true, 0, 0, 0, 0, 1, {Mouse(0x0100, 0, 0, 2)}},
        {false, false, 1, 1, 1, 1, 1, {}},
        {true, false, 0, 0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        events().clear();
        CurrentEvent->MouseButtons(c.down, c.up, c.left, c.middle, c.right, c.x1, c.x2);
        EXPECT_EQ(events(), c.sent)
            << c.down << c.up << c.left << c.middle << c.right << c.x1 << c.x2;
    }
}

// Speed 3 at value 1000 adds 3000 a tick, and the accumulator holds the amount without sign. After
// 21 ticks it is 63000 with nothing sent. On tick 22 it reaches 66000 and sends one 120 notch with
// the speed's sign, leaving 66000 - 65536 = 464.
TEST_F(ButtonTest, WheelTurnsOneNotchPerSixtyFiveThousandUnits) {
    struct Case {
        const char* name;
        std::int32_t TJoyButton::*speed;
        std::int32_t TJoyButton::*acc;
        int sign;
        std::uint32_t flag;
    };
    const Case cases[] = {
        {"vertical down", &TJoyButton::WheelV, &TJoyButton::VWheelAcc, -1, out::MOUSEEVENTF_WHEEL},
        {"vertical up", &TJoyButton::WheelV, &TJoyButton::VWheelAcc, 1, out::MOUSEEVENTF_WHEEL},
        {"horizontal", &TJoyButton::WheelH, &TJoyButton::HWheelAcc, -1, out::MOUSEEVENTF_HWHEEL},
    };
    for (const Case& c : cases) {
        button.Init(0, 0);
        button.Type = ButtonTypeMouse;
        button.*c.speed = 3 * c.sign;
        events().clear();
        button.SendMouse(1000, true, false);
        for (int tick = 2; tick <= 21; ++tick) button.SendMouse(1000, false, false);
        EXPECT_TRUE(events().empty()) << c.name;
        EXPECT_EQ(button.*c.acc, 63000) << c.name;
        button.SendMouse(1000, false, false);  // 66000
        EXPECT_EQ(events(), std::vector{Mouse(c.flag, 0, 0, 120 * c.sign)}) << c.name;
        EXPECT_EQ(button.*c.acc, 464) << c.name;
    }
}

// MouseY -1 at 1000 is -1000, stored as the fraction 4096 - 1000 after borrowing a pixel. Release
// clears both cursor accumulators and the horizontal wheel, but keeps VWheelAcc.
TEST_F(ButtonTest, ReleasingAMouseAssignmentKeepsOnlyTheVerticalWheelFraction) {
    button.Type = ButtonTypeMouse;
    button.MouseX = 1;
    button.MouseY = -1;
    button.WheelH = 1;
    button.WheelV = 1;
    button.SendMouse(1000, true, false);
    EXPECT_EQ(button.CursorAccX, 1000);
    EXPECT_EQ(button.CursorAccY, 4096 - 1000);
    button.SendMouse(0, false, true);
    EXPECT_EQ(button.Active, 0);
    EXPECT_EQ(button.CursorAccX, 0);
    EXPECT_EQ(button.CursorAccY, 0);
    EXPECT_EQ(button.HWheelAcc, 0);
    EXPECT_EQ(button.VWheelAcc, 1000);
}

// Click4 is the X button with data 1, down on the press edge and up on the release. The release
// tick moves nothing.
TEST_F(ButtonTest, MouseAssignmentMovesEveryTickAndClicksOnEdges) {
    button.Type = ButtonTypeMouse;
    button.MouseX = 10;
    button.Click4 = 1;
    button.SendMouse(1000, true, false);
    button.SendMouse(500, false, false);
    button.SendMouse(0, false, true);
    // 10000 units move 2 pixels leaving 1808; 1808 + 5000 move 1.
    EXPECT_EQ(events(), (std::vector{Mouse(out::MOUSEEVENTF_XDOWN, 0, 0, 1), Move(2, 0), Move(1, 0),
                                     Mouse(out::MOUSEEVENTF_XUP, 0, 0, 1)}));
}

// Keyboard and no-output buttons release their held keys in reverse. Both mouse types let go of
// their clicks. Shift and profile switch send nothing. Every type ends with no press, no held keys
// and a cleared cursor accumulator.
TEST_F(ButtonTest, ForceReleaseLetsGoOfWhatIsHeld) {
    struct Case {
        const char* name;
        std::int32_t type;
        std::vector<out::RecordedEvent> sent;
    };
    const Case cases[] = {
        {"keyboard", ButtonTypeKeyboard, {Key(0x41, 0x1E, 2), Key(0xA2, 0x1D, 2)}},
        {"no output", ButtonTypeNoOutput, {Key(0x41, 0x1E, 2), Key(0xA2, 0x1D, 2)}},
        {"mouse", ButtonTypeMouse, {Mouse(out::MOUSEEVENTF_LEFTUP, 0, 0)}},
        {"absolute mouse", ButtonTypeAbsoluteMouse, {Mouse(out::MOUSEEVENTF_LEFTUP, 0, 0)}},
        {"shift", ButtonTypeShift, {}},
        {"profile switch", ButtonTypeProfileSwitch, {}},
    };
    for (const Case& c : cases) {
        button.Init(0, 0);
        button.Type = c.type;
        button.ClickLeft = 1;
        SetKeys({0xA2, 0x41});
        PressInput1();
        // Pressed and CursorAccX are set by hand so the test shows ForceRelease clears them as
        // well.
        button.Pressed = 1;
        button.CursorAccX = 5;
        events().clear();
        button.ForceRelease();
        EXPECT_EQ(events(), c.sent) << c.name;
        EXPECT_EQ(button.Active, 0) << c.name;
        EXPECT_EQ(button.Pressed, 0) << c.name;
        EXPECT_EQ(button.HeldCount, 0) << c.name;
        EXPECT_EQ(button.CursorAccX, 0) << c.name;
    }
}

TEST_F(ButtonTest, HandOverMovesTheHeldInputToTheTarget) {
    button.Type = ButtonTypeKeyboard;
    SetKeys({0xA2, 0x41});
    PressInput1();
    button.Pressed = 1;
    button.PressTick = 33;
    button.CursorAccY = 12;
    button.StepCounter = 2;
    TJoyButton target;
    target.Init(2, 60);
    target.Type = ButtonTypeKeyboard;
    target.RepeatCounter = 9;
    target.SuppressTicks = 4;
    // The target takes over the press, its timing, the cursor accumulator, the step counter and
    // the held keys, but keeps its own RepeatCounter and SuppressTicks. The source ends with
    // nothing held.
    button.HandOver(target);

    EXPECT_EQ(target.Active, 1);
    EXPECT_EQ(target.Pressed, 1);
    EXPECT_EQ(target.PressTick, 33);
    EXPECT_EQ(target.CursorAccY, 12);
    EXPECT_EQ(target.StepCounter, 2);
    EXPECT_EQ(target.HeldCount, 4);
    EXPECT_EQ(target.RepeatCounter, 9);
    EXPECT_EQ(target.SuppressTicks, 4);
    EXPECT_EQ(button.Active, 0);
    EXPECT_EQ(button.HeldCount, 0);

    // Only the target now releases the keys, so HandOver leaves no key down twice and none stuck.
    events().clear();
    button.ForceRelease();
    EXPECT_TRUE(events().empty());
    target.ForceRelease();
    EXPECT_EQ(events(), (std::vector{Key(0x41, 0x1E, 2), Key(0xA2, 0x1D, 2)}));
}

// ForceReleaseAll reaches every slot, in slot order, as the first and last slots used here show.
TEST_F(ButtonTest, JoystickForceReleaseAllReleasesEveryButton) {
    TJoystick joystick;
    joystick.Init(0);
    for (const int slot : {0, 87}) {
        TJoyButton& held = joystick.Buttons[slot];
        held.Type = ButtonTypeKeyboard;
        held.Keys[0][0] = slot == 0 ? 0x41 : 0x42;
        held.Prepare();
        held.SendKeys(held.Keys[0], held.ScanCodes[0], 1000, false, true, 4);
    }
    events().clear();
    joystick.ForceReleaseAll();
    EXPECT_EQ(events(), (std::vector{Key(0x41, 0x1E, 2), Key(0x42, 0x30, 2)}));
}

// The engine's Debug lines, in the log only while Debug lines are on.
class ButtonDebugTest : public ButtonTest {
protected:
    // Runs ButtonTest::SetUp first so the recorder is attached before any logging starts. The log
    // file goes in a temporary directory that lives as long as the fixture.
    void SetUp() override {
        ButtonTest::SetUp();
        LogFile.Open(dir.filePath("Marvokin.log"));
        LogFile.DebugEnabled = true;
    }
    void TearDown() override {
        LogFile.DebugEnabled = false;
        ButtonTest::TearDown();
    }
    // Returns each logged line without its 31-character time-and-level prefix and without its last
    // character. Lines no longer than the prefix, such as the empty piece after the final newline,
    // are skipped.
    std::vector<std::string> messages() const {
        QFile file(dir.filePath("Marvokin.log"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        std::vector<std::string> result;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // "yyyy/mm/dd hh:nn:ss.zzz Debug  " comes first.
            if (line.size() > 31) result.push_back(line.mid(31).chopped(1).toStdString());
        }
        return result;
    }
    QTemporaryDir dir;
};

// Press and release of a key each log an "API" line, and a held tick logs nothing. A mouse press
// logs the click and one line per axis with its accumulator, speed and value. ForceRelease logs
// its own line, then the click release again.
TEST_F(ButtonDebugTest, SendingWritesTheApiAndMouseLines) {
    button.Init(2, 7);
    button.SendKey(0x0101, 0, 1000, false, true);
    button.SendKey(0x25, 0xCB, 0, true, false);
    button.SendKey(0x25, 0xCB, 1000, false, false);
    button.Type = ButtonTypeMouse;
    button.ClickLeft = 1;
    button.Click5 = 1;
    button.MouseX = 3;
    button.MouseY = -2;
    button.SendMouse(1000, true, false);
    button.SendMouse(0, false, true);
    // Active is set by hand so that ForceRelease has a press to let go of after the mouse release
    // cleared it.
    button.Active = 1;
    button.ForceRelease();
    // With Debug lines off, this last press adds nothing to the log.
    LogFile.DebugEnabled = false;
    button.SendKey(0x41, 0x1E, 1000, false, true);
    const std::vector<std::string> expected = {
        "button#2[7]: API press 101,0",
        "button#2[7]: API release 25,CB",
        "button#2[7]: MouseEvent click down 1,0,0,0,1",
        "button#2[7]: MouseHCount=0, HMove=3, val=1000",
        "button#2[7]: MouseVCount=0, VMove=-2, val=1000",
        "button#2[7]: MouseEvent click released 1,0,0,0,1",
        "button#2[7]: force released event",
        "button#2[7]: MouseEvent click released 1,0,0,0,1",
    };
    EXPECT_EQ(messages(), expected);
}

}  // namespace
