/*
 * Tests the multi-input switch modes, where one physical button chooses among four key inputs by
 * rotation, press length, analog level, release, press count or a timed sequence. The Run helper
 * plays a list of per-tick values, derives the press and release edges and times as the per-tick
 * evaluation does, calls UpdateMultiInput, and turns the recorded key events into "<tick>
 * +key"/"-key" strings. TickCount starts at kStartTick so traces count ticks from 0. Separate
 * tests cover ElapsedMs and ComputeInputDiff.
 */
#include "Eventimpl.h"
#include "Joybutton.h"
#include "platform/output/RecordingSynthesizer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace out = platform::output;

// Codes for the four inputs and a modifier that several inputs share. KeyName prints them as A to
// D and "Ctrl".
constexpr std::int32_t A = 0x41, B = 0x42, C = 0x43, D = 0x44, Ctrl = 0xA2;
constexpr std::int32_t kStartTick = 1000;

std::string KeyName(std::uint8_t vk) {
    return vk == Ctrl ? "Ctrl" : std::string(1, char(vk));
}

// Values per tick as runs of (value, ticks).
std::vector<int> Runs(std::initializer_list<std::pair<int, int>> runs) {
    // Each pair (value, ticks) adds that value that many times. Runs({{1000, 2}, {0, 2}}) gives
    // 1000, 1000, 0, 0.
    std::vector<int> values;
    for (const auto& [value, ticks] : runs) values.insert(values.end(), ticks, value);
    return values;
}

class MultiInputTest : public ::testing::Test {
protected:
    // Also called by hand at the top of loop bodies to reset the button and the clock between
    // cases. Only the mode 0 back-end is attached, which CurrentEvent points at.
    void SetUp() override {
        GetSendEventEventImpl()->SetSynthesizer(&recorder);
        CurrentEvent = GetSendEventEventImpl();
        TickCount = kStartTick;
        button.Init(0, SlotButton1);
        button.Type = ButtonTypeMultiInput;
    }
    void TearDown() override { GetSendEventEventImpl()->SetSynthesizer(nullptr); }

    // Fills inputs in order from slot 0, then runs Prepare for the scan codes. Slots not listed
    // keep their old codes, so a later call with fewer keys leaves earlier ones in place unless
    // padded with 0.
    void SetInputs(std::initializer_list<std::initializer_list<std::int32_t>> inputs) {
        int i = 0;
        for (const auto& input : inputs) {
            int k = 0;
            for (const std::int32_t code : input) button.Keys[i][k++] = code;
            ++i;
        }
        button.Prepare();
    }

    // Drives the button as the per-tick evaluation does and returns what it sent, one
    // "<tick> +<key>" or "<tick> -<key>" per key event.
    std::vector<std::string> Run(const std::vector<int>& values) {
        // Any value above 0 counts as pressed, so the analog level test can pass partial values
        // and still press.
        std::vector<std::string> trace;
        for (const int value : values) {
            const bool pressed = value > 0;
            const bool justPressed = pressed && !button.Pressed;
            const bool justReleased = button.Pressed && !pressed;
            button.Pressed = pressed;
            // Measured before PressTick moves, so on a press edge it is the time since the
            // previous press. Press count mode needs this gap.
            const std::int64_t sincePrevious = ElapsedMs(button.PressTick);
            if (justPressed) button.PressTick = TickCount;
            // Time held since this press, 0 while the button is up. The press tick itself gives 0
            // ms.
            const std::int64_t held = pressed ? ElapsedMs(button.PressTick) : 0;
            // Collect follows each update and TickCount goes up afterwards, so each event is
            // stamped with the tick that sent it.
            button.UpdateMultiInput(value, justPressed, sincePrevious, held, justReleased);
            Collect(trace);
            ++TickCount;
        }
        return trace;
    }

    void Collect(std::vector<std::string>& trace) {
        for (const auto& e : recorder.events) {
            // Reads bit 2 of the flags as a key up. Every other key event is shown as a press.
            trace.push_back(std::to_string(TickCount - kStartTick) + ((e.flags & 2) ? " -" : " +") +
                            KeyName(e.vk));
        }
        recorder.events.clear();
    }

    out::RecordingSynthesizer recorder;
    TJoyButton button;
};

using Trace = std::vector<std::string>;

// With a press every four ticks, each press sends the next input, held until its release, and
// wraps after 2, 3 or 4 inputs.
TEST_F(MultiInputTest, RotationsSendTheNextInputOnEachPress) {
    struct Case {
        std::int32_t mode;
        Trace trace;
    };
    const Case cases[] = {
        {SwitchRotate2,
         {"0 +A", "2 -A", "4 +B", "6 -B", "8 +A", "10 -A", "12 +B", "14 -B", "16 +A", "18 -A"}},
        {SwitchRotate3,
         {"0 +A", "2 -A", "4 +B", "6 -B", "8 +C", "10 -C", "12 +A", "14 -A", "16 +B", "18 -B"}},
        {SwitchRotate4,
         {"0 +A", "2 -A", "4 +B", "6 -B", "8 +C", "10 -C", "12 +D", "14 -D", "16 +A", "18 -A"}},
    };
    for (const Case& c : cases) {
        // SetUp is run again so each mode starts from a fresh button and tick 0.
        SetUp();
        button.SwitchMode = c.mode;
        SetInputs({{A}, {B}, {C}, {D}});
        std::vector<int> values;
        for (int press = 0; press < 5; ++press) {
            const auto run = Runs({{1000, 2}, {0, 2}});
            values.insert(values.end(), run.begin(), run.end());
        }
        EXPECT_EQ(Run(values), c.trace) << "mode " << c.mode;
    }
}

TEST_F(MultiInputTest, RotationWithAutoRepeatAlternates) {
    button.SwitchMode = SwitchRotate2;
    button.AutoRepeat = 10.0f;
    SetInputs({{A}, {B}});
    // With AutoRepeat 10, holding the button repeats the rotation: each repeat releases one input
    // and then presses the next.
    EXPECT_EQ(Run(Runs({{1000, 12}, {0, 1}})),
              (Trace{"0 +A", "2 -A", "5 +B", "8 -B", "11 +A", "12 -A"}));
}

// Delay 500 is the long-press limit and HoldDuration 100 the time a short press stays down: 7
// ticks is 112 ms, the first count of 16 ms ticks that reaches 100.
TEST_F(MultiInputTest, ShortAndLongPress) {
    button.SwitchMode = SwitchShortLong;
    button.Delay = 500;
    button.HoldDuration = 100;
    SetInputs({{A}, {B}});
    // 13 ticks held (192 ms): input 1 on release, let go 7 ticks later.
    EXPECT_EQ(Run(Runs({{1000, 13}, {0, 10}})), (Trace{"13 +A", "20 -A"}));
    // Held past 500 ms: input 2 in the first tick at or beyond it, until the button is let go.
    TickCount = kStartTick;
    // Tick 31 is 496 ms and tick 32 is 512 ms, so input 2 goes down at 32 and stays until the
    // release at 44.
    EXPECT_EQ(Run(Runs({{1000, 44}, {0, 3}})), (Trace{"32 +B", "44 -B"}));
}

// Values are out of 1000 and the thresholds in percent. 250 chooses input 1, 500 input 2 and 800
// input 3. A change releases only keys the new input lacks and presses only the keys it adds, so
// Ctrl stays down from input 2 to input 3.
TEST_F(MultiInputTest, AnalogLevelPressesOnlyWhatDiffers) {
    button.SwitchMode = SwitchAnalogLevel;
    button.AnalogThreshold1 = 30;
    button.AnalogThreshold2 = 70;
    SetInputs({{A}, {Ctrl, B}, {Ctrl, C}});
    EXPECT_EQ(Run({250, 500, 800, 800, 0, 0}),
              (Trace{"0 +A", "1 -A", "1 +Ctrl", "1 +B", "2 -B", "2 +C", "4 -C", "4 -Ctrl"}));
}

// Input 2 goes down while the button is held. On release it changes to input 1, with Ctrl kept
// down because both inputs share it.
TEST_F(MultiInputTest, ReleaseSwitchKeepsSharedKeysDown) {
    button.SwitchMode = SwitchOnRelease;
    SetInputs({{Ctrl, A}, {Ctrl, B}});
    // HoldDuration 20 gives one tick of hold after the release.
    EXPECT_EQ(Run(Runs({{1000, 3}, {0, 4}})),
              (Trace{"0 +Ctrl", "0 +B", "3 -B", "3 +A", "5 -A", "5 -Ctrl"}));
}

// Presses at ticks 0, 12 and 24 count three. Tick 43 is 19 ticks, 304 ms, after the third, the
// first at or past Delay 300. Input 3 then stays down for the default 20 ms hold, which takes 2
// ticks.
TEST_F(MultiInputTest, PressCountChoosesTheInput) {
    button.SwitchMode = SwitchPressCount;
    button.Delay = 300;
    SetInputs({{A}, {B}, {C}, {D}});
    // Three presses 192 ms apart; input 3 goes down once 300 ms have passed since the third.
    EXPECT_EQ(Run(Runs({{1000, 1}, {0, 11}, {1000, 1}, {0, 11}, {1000, 1}, {0, 30}})),
              (Trace{"43 +C", "45 -C"}));
}

TEST_F(MultiInputTest, PressCountLetsGoOfWhatWentDownWhenAQuickPressMovesOn) {
    button.SwitchMode = SwitchPressCount;
    button.Delay = 100;
    button.HoldDuration = 160;
    SetInputs({{A}, {B}});
    // Input 1 is still down when two quick presses choose input 2; A must not stay down.
    EXPECT_EQ(Run(Runs({{1000, 1}, {0, 9}, {1000, 1}, {0, 1}, {1000, 1}, {0, 20}})),
              (Trace{"7 +A", "24 -A"}));
}

// HoldDuration sets each step's time. One press starts the whole sequence, and it runs the same
// whether the button is let go at once or held throughout, as the two runs show.
TEST_F(MultiInputTest, SequenceRunsToItsEnd) {
    button.SwitchMode = SwitchSequence;
    button.HoldDuration = 48;
    SetInputs({{A}, {Ctrl, B}, {Ctrl, C}, {D}});
    const Trace expected = {"0 +A", "4 -A",  "4 +Ctrl",  "4 +B",  "8 -B",
                            "8 +C", "12 -C", "12 -Ctrl", "12 +D", "16 -D"};
    EXPECT_EQ(Run(Runs({{1000, 1}, {0, 20}})), expected);
    TickCount = kStartTick;
    EXPECT_EQ(Run(Runs({{1000, 20}, {0, 1}})), expected);
}

// SwitchMode is left at its default, which no branch handles, so nothing is sent.
TEST_F(MultiInputTest, UnknownModeSendsNothing) {
    SetInputs({{A}, {B}});
    EXPECT_TRUE(Run(Runs({{1000, 3}, {0, 3}})).empty());
}

// ShortLong sends its pending short press, then releases it at once. OnRelease finishes its switch
// to input 1 before letting go. Rotate releases what is down. Every mode ends with no press and
// nothing active.
TEST_F(MultiInputTest, ForceReleaseFinishesAPendingPressThenLetsGo) {
    struct Case {
        std::int32_t mode;
        Trace trace;
    };
    const Case cases[] = {
        {SwitchShortLong, {"3 +A", "3 -A"}},
        {SwitchOnRelease, {"0 +Ctrl", "0 +B", "3 -B", "3 +A", "3 -A", "3 -Ctrl"}},
        {SwitchRotate2, {"0 +Ctrl", "0 +A", "3 -A", "3 -Ctrl"}},
    };
    for (const Case& c : cases) {
        SetUp();
        button.SwitchMode = c.mode;
        button.Delay = 500;
        SetInputs({{Ctrl, A}, {Ctrl, B}});
        // For this mode the second slots are cleared to 0, so the trace shows only A for the short
        // press.
        if (c.mode == SwitchShortLong) SetInputs({{A, 0}, {B, 0}});
        Trace trace = Run(Runs({{1000, 3}}));
        // Collect runs on its own here, since the events from ForceRelease arrive outside Run,
        // stamped with the tick after the last one Run played.
        button.ForceRelease();
        Collect(trace);
        EXPECT_EQ(trace, c.trace) << "mode " << c.mode;
        EXPECT_EQ(button.Active, 0);
        EXPECT_EQ(button.Pressed, 0);
    }
}

// ElapsedMs is (now - since) ticks × 16 ms in 64 bits. 31 ticks give 496 ms. INT32_MAX ticks don't
// overflow. From INT32_MAX - 5 to INT32_MIN + 4 is 10 ticks across the wrap, so 160 ms.
TEST(ElapsedMs, CountsSixteenMillisecondsPerTickAcrossTheWrap) {
    struct Case {
        std::int32_t now;
        std::int32_t since;
        std::int64_t ms;
    };
    const Case cases[] = {
        {100, 100, 0},
        {131, 100, 496},
        {INT32_MAX, 0, std::int64_t{INT32_MAX} * 16},
        {INT32_MIN + 4, INT32_MAX - 5, 160},
    };
    for (const Case& c : cases) {
        TickCount = c.now;
        EXPECT_EQ(ElapsedMs(c.since), c.ms) << c.now << " " << c.since;
    }
}

// Codes found in both lists (Ctrl) and 0 are left out. The release list gets old codes missing
// from the new list (A, C), the press list gets new codes missing from the old (B, D). Each list
// is packed to the front, its scans follow its codes, and the rest is filled with 0 over the 9s.
TEST(ComputeInputDiff, ListsOnlyWhatDiffers) {
    TJoyButton button;
    const std::int32_t oldCodes[4] = {Ctrl, A, 0, C};
    const std::int32_t oldScans[4] = {0x1D, 0x1E, 0, 0x2E};
    const std::int32_t newCodes[4] = {B, Ctrl, 0, D};
    const std::int32_t newScans[4] = {0x30, 0x1D, 0, 0x20};
    std::int32_t releaseCodes[4] = {9, 9, 9, 9}, releaseScans[4] = {9, 9, 9, 9};
    std::int32_t pressCodes[4] = {9, 9, 9, 9}, pressScans[4] = {9, 9, 9, 9};
    // The arguments come in this order: count, old codes, release scans, release codes, press
    // scans, press codes, new scans, new codes, old scans.
    button.ComputeInputDiff(4, oldCodes, releaseScans, releaseCodes, pressScans, pressCodes,
                            newScans, newCodes, oldScans);
    EXPECT_EQ(std::vector(releaseCodes, releaseCodes + 4), (std::vector{A, C, 0, 0}));
    EXPECT_EQ(std::vector(releaseScans, releaseScans + 4), (std::vector{0x1E, 0x2E, 0, 0}));
    EXPECT_EQ(std::vector(pressCodes, pressCodes + 4), (std::vector{B, D, 0, 0}));
    EXPECT_EQ(std::vector(pressScans, pressScans + 4), (std::vector{0x30, 0x20, 0, 0}));
}

}  // namespace
