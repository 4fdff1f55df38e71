/*
 * Drives one TJoyButton tick by tick through Update with scripted input values and records what it
 * sends through a RecordingSynthesizer. Run notes the ticks where a key or the left mouse button
 * went down or up, and those with a relative mouse move. The tests check auto-repeat timing,
 * toggles, profile switch requests, press tracking for types without output, cursor keys and mouse
 * output. TickCount, TargetWindowChanged and PendingProfileSwitch are shared globals, so SetUp
 * resets them and Run or the test sets them before each Update.
 */
#include "Engine.h"
#include "Eventimpl.h"
#include "Joybutton.h"
#include "Timer.h"
#include "platform/output/RecordingSynthesizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace out = platform::output;

// Input value for a held button; the toggle and press cases also treat 700 as pressed.
constexpr int kPressed = 1000;

// Drives one button tick by tick and notes in which ticks its output went down and up.
class EvaluationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Update's output goes through the send-event implementation, so the recorder is installed
        // there and that implementation is made current before any tick runs.
        GetSendEventEventImpl()->SetSynthesizer(&recorder);
        CurrentEvent = GetSendEventEventImpl();
        TargetWindowChanged = false;
        PendingProfileSwitch = nullptr;
        TickCount = 0;
        button.Init(0, 60);
    }
    // The recorder dies with the fixture, so it is removed from the shared implementation.
    void TearDown() override { GetSendEventEventImpl()->SetSynthesizer(nullptr); }

    struct Edges {
        std::vector<int> down;
        std::vector<int> up;
        std::vector<int> moved;  // ticks with a relative mouse movement
    };

    // values[t] is the input in tick t.
    Edges Run(const std::vector<int>& values) {
        Edges edges;
        for (int t = 0; t < static_cast<int>(values.size()); ++t) {
            // The timing code reads TickCount, so it must equal t before Update; events are
            // cleared each tick so every event belongs to the tick it was recorded in.
            TickCount = t;
            recorder.events.clear();
            button.Update(values[t]);
            for (const out::RecordedEvent& e : recorder.events) {
                if (e.kind == out::RecordedEvent::Kind::Key) {
                    (e.flags & out::KEYEVENTF_KEYUP ? edges.up : edges.down).push_back(t);
                } else if (e.flags == out::MOUSEEVENTF_LEFTDOWN) {
                    edges.down.push_back(t);
                } else if (e.flags == out::MOUSEEVENTF_LEFTUP) {
                    edges.up.push_back(t);
                } else if (e.flags == out::MOUSEEVENTF_MOVE) {
                    edges.moved.push_back(t);
                }
            }
        }
        return edges;
    }

    // Held(4) gives {1000, 1000, 1000, 1000, 0}: pressed for the given ticks, then released for
    // releasedTicks.
    static std::vector<int> Held(int ticks, int releasedTicks = 1) {
        std::vector<int> values(ticks, kPressed);
        values.resize(ticks + releasedTicks, 0);
        return values;
    }

    void Keyboard(std::int32_t code) {
        button.Type = ButtonTypeKeyboard;
        button.Keys[0][0] = code;
    }

    out::RecordingSynthesizer recorder;
    TJoyButton button;
};

TEST_F(EvaluationTest, AutoRepeatTimings) {
    struct Case {
        const char* name;
        float autoRepeat;
        int delay;
        std::vector<int> values;
        std::vector<int> down;
        std::vector<int> up;
    };
    std::vector<int> twice = Held(4);
    // Released at tick 4 and pressed again at tick 5, so the second press must start a new repeat
    // at tick 5.
    twice.push_back(kPressed);
    // At 10 per second the output flips about every 3.125 ticks, which gives downs at 0, 5, 11 and
    // 17; a 500 ms delay holds the key until tick 32, whose first edge is a release.
    const Case cases[] = {
        {"off: one press, one release", 0.0f, 0, Held(4), {0}, {4}},
        {"10 per second", 10.0f, 0, Held(18), {0, 5, 11, 17}, {2, 8, 14, 18}},
        {"50 per second alternates every tick", 50.0f, 0, Held(6), {0, 2, 4}, {1, 3, 5}},
        {"half a second per repeat", -0.5f, 0, Held(30), {0, 29}, {14, 30}},
        {"delay 500 ms: held, then the first edge is a release",
         10.0f,
         500,
         Held(41),
         {0, 34, 40},
         {32, 37, 41}},
        {"released before the delay", 10.0f, 500, Held(10), {0}, {10}},
        {"released while up sends nothing, a new press starts over", 10.0f, 0, twice, {0, 5}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button.Init(0, 60);
        Keyboard(0x41);
        button.AutoRepeat = c.autoRepeat;
        button.AutoRepeatDelay = c.delay;
        button.Prepare();
        const Edges edges = Run(c.values);
        EXPECT_EQ(edges.down, c.down);
        EXPECT_EQ(edges.up, c.up);
        // Only cases that end released check that the repeat counter went back to 0.
        if (c.values.back() == 0) {
            EXPECT_EQ(button.RepeatCounter, 0);
        }
    }
}

TEST_F(EvaluationTest, Toggles) {
    struct Case {
        const char* name;
        std::vector<int> values;
        std::vector<bool> windowChanged;
        std::vector<int> results;
    };
    // ApplyToggle returns the value seen at the press that turned it on (1000) until the next
    // press; a window change switches it off, and a button still held turns it on again in the
    // next tick.
    const Case cases[] = {
        {"two presses: on, then off", {1000, 0, 700, 0}, {}, {1000, 1000, 0, 0}},
        {"holding does not flip again", {1000, 1000, 1000}, {}, {1000, 1000, 1000}},
        {"a window change turns it off", {1000, 0, 0, 0}, {0, 0, 1, 0}, {1000, 1000, 0, 0}},
        {"held across a window change: on again next tick",
         {1000, 1000, 1000},
         {0, 1, 0},
         {1000, 0, 1000}},
        {"off with a window change in the pressing tick",
         {1000, 0, 1000, 1000},
         {0, 0, 1, 0},
         {1000, 1000, 0, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button.Init(0, 60);
        button.Toggle = 1;
        for (std::size_t t = 0; t < c.values.size(); ++t) {
            TargetWindowChanged = t < c.windowChanged.size() && c.windowChanged[t];
            EXPECT_EQ(button.ApplyToggle(c.values[t]), c.results[t]) << "tick " << t;
        }
    }
    // Without Toggle the value passes unchanged, and leftover toggle state is cleared.
    button.Init(0, 60);
    button.ToggleState = 1;
    button.TogglePrev = 1;
    EXPECT_EQ(button.ApplyToggle(700), 700) << "without Toggle the value passes";
    EXPECT_EQ(button.ToggleState, 0);
    EXPECT_EQ(button.TogglePrev, 0);
}

TEST_F(EvaluationTest, ProfileSwitchRequests) {
    struct Case {
        const char* name;
        int delay;
        std::vector<int> values;
        std::vector<int> requests;
    };
    // Ticks are 16 ms: with Delay 1000, tick 62 has held 992 ms and tick 63 has held 1008 ms, so
    // requests come at 63 and 64; with Delay 0 the only request comes at the release tick.
    const Case cases[] = {
        {"no delay: on release only", 0, Held(5, 2), {5}},
        {"1000 ms: every tick held beyond it", 1000, Held(65), {63, 64}},
        {"1000 ms: released sooner", 1000, Held(10), {}},
        {"held times are 0 in the pressing tick, then 16", 15, {0, 700, 1000, 0}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button.Init(0, 60);
        button.Type = ButtonTypeProfileSwitch;
        button.ProfileName = u"Race"_qs;
        button.Delay = c.delay;
        std::vector<int> requests;
        for (int t = 0; t < static_cast<int>(c.values.size()); ++t) {
            TickCount = t;
            // Cleared every tick so a request is counted only in the tick that made it.
            PendingProfileSwitch = nullptr;
            button.Update(c.values[t]);
            if (PendingProfileSwitch == &button) requests.push_back(t);
        }
        EXPECT_EQ(requests, c.requests);
        // A profile switch sends no key or mouse events; it only sets PendingProfileSwitch.
        EXPECT_TRUE(recorder.events.empty());
    }
}

TEST_F(EvaluationTest, EdgesAreFollowedWhateverTheType) {
    const std::vector<int> values = {0, 700, 1000, 0};
    // These types send nothing, yet Pressed and PressTick still follow the input: 700 at tick 1
    // counts as the press.
    for (const std::int32_t type : {0, 3, 4, 5, 9}) {
        SCOPED_TRACE(type);
        button.Init(0, 60);
        button.Type = type;
        button.Keys[0][0] = 0x41;
        button.JoystickIndex = 1;
        const Edges edges = Run({0, 700, 1000});
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_TRUE(edges.down.empty());
        EXPECT_EQ(button.Pressed, 1);
        EXPECT_EQ(button.PressTick, 1);
    }
    button.Init(0, 60);
    Keyboard(0x41);
    button.Prepare();
    const Edges edges = Run(values);
    EXPECT_EQ(edges.down, std::vector<int>{1});
    EXPECT_EQ(edges.up, std::vector<int>{3});
    EXPECT_EQ(button.Pressed, 0);
}

TEST_F(EvaluationTest, HeldCursorKeysMoveOnEveryTick) {
    // After three held ticks the accumulator holds 6000 minus the 4096 spent on one pixel, and a
    // move is sent in each tick.
    Keyboard(0x0502);  // cursor right, speed 2: 4096 units make a pixel
    button.Prepare();
    const Edges edges = Run(Held(3));
    EXPECT_EQ(edges.moved, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(button.CursorAccX, 6000 - 4096);
}

TEST_F(EvaluationTest, MouseMovesEveryTickOrOnlyWhenAutoRepeatPresses) {
    button.Type = ButtonTypeMouse;
    button.MouseX = 100;
    button.ClickLeft = 1;
    // Without auto-repeat the mouse moves every held tick, while the click goes down once and up
    // at the release.
    Edges edges = Run(Held(3));
    EXPECT_EQ(edges.moved, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(edges.down, std::vector<int>{0});
    EXPECT_EQ(edges.up, std::vector<int>{3});

    button.Init(0, 60);
    button.Type = ButtonTypeMouse;
    button.MouseX = 100;
    button.AutoRepeat = 10.0f;
    button.Prepare();
    // With AutoRepeat 10 the mouse moves only on repeat presses, at the same ticks 0, 5 and 11 as
    // the keyboard repeat's downs.
    edges = Run(Held(12));
    EXPECT_EQ(edges.moved, (std::vector<int>{0, 5, 11}));
}

TEST_F(EvaluationTest, AbsoluteMouseClicksOnTheEdges) {
    button.Type = ButtonTypeAbsoluteMouse;
    button.ClickLeft = 1;
    // The absolute mouse presses at the first held tick and releases at tick 4, when the input
    // drops to 0.
    const Edges edges = Run(Held(4));
    EXPECT_EQ(edges.down, std::vector<int>{0});
    EXPECT_EQ(edges.up, std::vector<int>{4});
}

}  // namespace
