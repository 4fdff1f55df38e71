/*
 * Behaviour tests for the joystick engine, run tick by tick against virtual controllers: aliases,
 * SHIFT onto another joystick's mapping, ignore windows after shift and profile switches, mouse
 * speed and absolute output, remote buttons, output suppression and host notices. Each test
 * assigns mappings on the profile, calls Detect so the virtual devices are numbered, changes
 * device state, ticks and compares the recorded keys. ScaleMappedValues and SetLargerOfPair are
 * also checked directly, without devices.
 */
#include <map>

#include "Deviceconfigmanager.h"
#include "EngineFixture.h"
#include "RecvMessage.h"
#include "Timer.h"
#include "WindowMessages.h"

namespace {

using platform::input::VirtualJoystick;
namespace out = platform::output;

// Key codes stored in mappings and read back from the recorder; TakeKeys reports them as positive
// on press and negative on release.
constexpr int KeyA = 0x41;
constexpr int KeyB = 0x42;
constexpr int KeyC = 0x43;

// One generic joystick as joystick 1 (0-based 0); a second one on request.
class EngineTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        js0 = std::make_unique<VirtualJoystick>();
    }
    void TearDown() override {
        OwnWindowActive = false;
        LastForegroundWindow = 0;
        WindowMirror.DeviceDialog = 0;
        RecvMessage = nullptr;
        js1.reset();
        js0.reset();
        EngineFixture::TearDown();
    }
    // Creates the second joystick only on request, checks the detected count, then rebuilds the
    // active mapping table so each joystick starts on its own mapping.
    void Detect(bool second = false) {
        if (second) js1 = std::make_unique<VirtualJoystick>();
        ASSERT_EQ(DetectJoysticks(), second ? 2 : 1);
        ResetActiveJoysticks();
    }

    std::unique_ptr<VirtualJoystick> js0;
    std::unique_ptr<VirtualJoystick> js1;
};

TEST_F(EngineTest, AliasesCombineTwoInputs) {
    // Slot 58 fires only when slots 56 and 57, the first two buttons, are both down, and those two
    // then read as released.
    profile->ButtonAlias[58] = {56, 57};
    profile->ButtonAlias[59] = {59, 60};
    Detect();
    js0->setButton(0, true);
    Tick();
    EXPECT_TRUE(ButtonPressed[0][56]);
    EXPECT_FALSE(ButtonPressed[0][58]);

    js0->setButton(1, true);
    Tick();
    EXPECT_TRUE(ButtonPressed[0][58]);
    EXPECT_FALSE(ButtonPressed[0][56]);
    EXPECT_FALSE(ButtonPressed[0][57]);

    // The pair on its own slot keeps the slot pressed; the later slot is computed afterwards.
    js0->setButton(3, true);
    js0->setButton(4, true);
    Tick();
    EXPECT_TRUE(ButtonPressed[0][59]);
    EXPECT_TRUE(ButtonPressed[0][60]);
    EXPECT_TRUE(AnyButtonPressed[0]);
    // The press tick equals the tick count of the Tick that saw the press.
    EXPECT_EQ(ButtonPressTick[0][59], TickCount.load());
}

TEST_F(EngineTest, ShiftUsesTheTargetMappingAndSetsTheTargetJoystickAside) {
    // Joystick 1's button 0 is a SHIFT onto joystick 2's mapping; slot 57 is button 1 and slot 58
    // is button 2.
    AssignShift(0, 56, 1);
    AssignKey(0, 57, KeyA);
    AssignKey(1, 57, KeyB);
    AssignKey(1, 58, KeyC);
    Detect(true);

    js0->setButton(0, true);
    js1->setButton(2, true);  // the physical joystick 2 is set aside meanwhile
    Tick();
    js0->setButton(1, true);
    Tick();
    js0->setButton(1, false);
    Tick();
    // While SHIFT is held, joystick 1's button 1 goes through joystick 2's mapping and gives B,
    // and joystick 2's own button 2 produces nothing.
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyB, -KeyB}));

    js0->setButton(0, false);
    Tick();
    js0->setButton(1, true);
    Tick();
    // Releasing SHIFT hands joystick 2 back: its still-held button 2 now gives C, and joystick 1's
    // button 1 gives its own A.
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyC, KeyA}));
}

TEST_F(EngineTest, ShiftBackToALowerJoystickIsNotTaken) {
    AssignShift(1, 56, 0);
    AssignKey(1, 57, KeyB);
    Detect(true);
    js1->setButton(0, true);
    js1->setButton(1, true);
    Tick(2);
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyB}));
    // A SHIFT from joystick 2 onto joystick 1 is not taken: button 1 keeps its own B, and joystick
    // 2 keeps its own mapping.
    EXPECT_EQ(ActiveJoystick[1], &profile->Joysticks[1]);
}

TEST_F(EngineTest, ShiftHandsOverAHeldKeyOfTheSameEffect) {
    AssignShift(0, 56, 1);
    AssignKey(0, 57, KeyA);
    AssignKey(1, 57, KeyA);
    AppInfo->IgnoreInputAfterShiftSwitch = 160;
    Detect(true);

    js0->setButton(1, true);
    Tick();
    js0->setButton(0, true);  // SHIFT while A is held
    Tick(3);
    js0->setButton(1, false);  // released through the target mapping
    Tick();
    js0->setButton(0, false);
    Tick();
    // There is only one press and one release: the held A carries over to the target mapping's A
    // without a repeat, and the release through the target lets go of it.
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyA, -KeyA}));
    EXPECT_FALSE(Button(0, 57).Active);
    EXPECT_FALSE(Button(1, 57).Active);
}

TEST_F(EngineTest, ShiftReleasesADifferentEffectAndIgnoresItForAWhile) {
    AssignShift(0, 56, 1);
    AssignKey(0, 57, KeyA);
    AssignKey(1, 57, KeyB);
    AppInfo->IgnoreInputAfterShiftSwitch = 160;  // 10 ticks
    Detect(true);

    js0->setButton(1, true);
    Tick();
    js0->setButton(0, true);
    Tick(10);
    // A is released at the switch. B, the target's effect for the same held button, only appears
    // on the 11th tick after SHIFT, once the ignore time has run out.
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyA, -KeyA}));
    Tick();
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyB}));

    // Back to the own mapping: B lets go at once, A waits until released.
    js0->setButton(0, false);
    Tick(3);
    js0->setButton(1, false);
    Tick();
    js0->setButton(1, true);
    Tick();
    // B goes up at once; A comes back only after button 1 has been released and pressed again.
    EXPECT_EQ(TakeKeys(), (std::vector<int>{-KeyB, KeyA}));
}

TEST_F(EngineTest, AnInputUpAtASwitchIsNotIgnoredWhenPressedLater) {
    AssignShift(0, 56, 1);
    AssignKey(0, 58, KeyA);
    AssignKey(1, 57, KeyB);
    AssignKey(1, 58, KeyC);
    AppInfo->IgnoreInputAfterShiftSwitch = 160;
    AppInfo->IgnoreInputAfterProfileSwitch = 160;
    Detect(true);

    // The profile's first tick: every counter is set, and cleared where the input is up.
    Tick();
    js0->setButton(2, true);
    Tick();
    // Button 2 was up on that first tick, so its counter was cleared and A is sent at once despite
    // the 160 ms ignore time.
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyA}));
    js0->setButton(2, false);
    Tick();
    TakeKeys();

    // Likewise at a SHIFT.
    js0->setButton(0, true);
    Tick();
    js0->setButton(1, true);
    Tick();
    // Button 1 was up when SHIFT switched, so its press gives B on the next tick instead of
    // waiting out the ignore time.
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyB}));
}

TEST_F(EngineTest, ProfileChangeAppliesToHeldInputs) {
    struct Case {
        int ignoreMs;
        std::vector<int> keys;
    } cases[] = {{0, {KeyC}}, {48, {}}};
    // With no ignore time, the held button takes the new profile's C at once; with 48 ms, nothing
    // is sent during the three ticks that follow the switch.
    for (const Case& c : cases) {
        AppInfo->IgnoreInputAfterProfileSwitch = c.ignoreMs;
        auto next = std::make_unique<TConfigFile>();
        next->Joysticks[0].Buttons[57].Type = ButtonTypeKeyboard;
        next->Joysticks[0].Buttons[57].Keys[0][0] = KeyC;
        next->Joysticks[0].Buttons[57].Prepare();
        AssignKey(0, 57, KeyA);
        Detect();
        js0->setButton(1, true);
        Tick();
        EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyA}));

        // The switch is simulated: release the old mapping, point the host at the new profile and
        // rebuild the active mappings.
        profile->Joysticks[0].ForceReleaseAll();
        EXPECT_EQ(TakeKeys(), (std::vector<int>{-KeyA}));
        host.current = next.get();
        ResetActiveJoysticks();
        Tick(3);
        EXPECT_EQ(TakeKeys(), c.keys) << c.ignoreMs;

        js0->setButton(1, false);
        Tick();
        next->Joysticks[0].ForceReleaseAll();
        TakeKeys();
        // Restores the first profile for the next case, so AssignKey again writes to the active
        // profile.
        host.current = profile.get();
        ResetActiveJoysticks();
        Tick();
    }
}

TEST_F(EngineTest, SpeedAdjustButtonsMultiply) {
    // Returns the summed horizontal mouse movement over 64 ticks, with button 0 moving right and,
    // when slow is set, buttons 1 and 2 each adjusting the speed to 50.
    auto movement = [&](bool slow) {
        TJoyButton& mover = Button(0, 56);
        mover.Type = ButtonTypeMouse;
        mover.MouseX = 50;
        for (int slot : {57, 58}) {
            Button(0, slot).Type = ButtonTypeMouse;
            Button(0, slot).SpeedAdjust = 50;
        }
        js0->setButton(0, true);
        js0->setButton(1, slow);
        js0->setButton(2, slow);
        recorder.events.clear();
        Tick(64);
        int dx = 0;
        for (const auto& e : recorder.events) {
            if (e.kind == out::RecordedEvent::Kind::Mouse) dx += e.dx;
        }
        js0->setButton(0, false);
        Tick();
        return dx;
    };
    Detect();
    const int full = movement(false);
    const int quarter = movement(true);
    ASSERT_GT(full, 0);
    // Two adjusters of 50 multiply: 0.5 × 0.5 gives a quarter of the full movement, within one
    // unit of rounding.
    EXPECT_NEAR(quarter, full / 4, 1);
}

TEST_F(EngineTest, JumpToAnAbsolutePosition) {
    TJoyButton& jump = Button(0, 56);
    jump.Type = ButtonTypeAbsoluteMouse;
    jump.AbsX = 100.0f;
    jump.AbsY = 25.0f;
    Detect();
    js0->setButton(0, true);
    Tick();
    // 100 % of the width gives the top coordinate 65535, and 25 % gives 65536 / 4 = 16384 in the 0
    // to 65535 absolute range.
    const out::RecordedEvent expected{.kind = out::RecordedEvent::Kind::Mouse,
                                      .flags = out::MOUSEEVENTF_ABSOLUTE | out::MOUSEEVENTF_MOVE,
                                      .dx = 65535,
                                      .dy = 16384};
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.front(), expected);
}

TEST_F(EngineTest, SprungAxisSendsItsCentreOnceAfterReturning) {
    TJoyButton& spring = Button(0, 0);
    spring.Type = ButtonTypeAbsoluteMouse;
    spring.RangeX = 50;
    Detect();
    AppInfo->AnalogSaturation = 10000;
    // With no dead zone, the first tick sees the full deflection of 32767.
    DeviceConfigs[0]->AnalogDeadZone = 0;
    js0->setAxis(0, 32767);
    Tick();
    js0->setAxis(0, 0);
    Tick(3);
    std::vector<int> xs;
    for (const auto& e : recorder.events) {
        if (e.flags & out::MOUSEEVENTF_ABSOLUTE) xs.push_back(e.dx);
    }
    // 50 % minus 50 % of full deflection, then the centre once.
    EXPECT_EQ(xs, (std::vector<int>{0, 32768}));
}

TEST(ScaleMappedValues, AccelerationAndSpeed) {
    struct Setup {
        int slot;
        int type;
        float acceleration;
    };
    struct Case {
        const char* name;
        std::vector<Setup> buttons;
        float speed;
        std::map<int, int> in;
        std::map<int, int> out;
    } cases[] = {
        {"slider at full", {{12, 2, 3.0f}}, 1.0f, {{12, 1000}}, {{12, 3000}}},
        {"slider at threshold", {{12, 2, 3.0f}}, 1.0f, {{12, 950}}, {{12, 950}}},
        {"slider below threshold", {{13, 1, 3.0f}}, 1.0f, {{13, 500}}, {{13, -8499}}},
        {"stick linear, full", {{0, 2, 3.0f}}, 1.0f, {{0, 1000}}, {{0, 3000}}},
        {"stick linear, half", {{0, 2, 3.0f}}, 1.0f, {{0, 500}}, {{0, 1000}}},
        {"stick quadratic, half", {{0, 2, 9.0f}}, 1.0f, {{0, 500}}, {{0, 1500}}},
        {"acceleration only upwards",
         {{2, 2, 3.0f}},
         1.0f,
         {{0, 900}, {2, 100}},
         {{0, 1025}, {2, 113}}},
        {"acceleration only sideways",
         {{1, 2, 3.0f}},
         1.0f,
         {{1, 100}, {3, 900}},
         {{1, 113}, {3, 1025}}},
        {"keyboard halves do not accelerate", {{4, 1, 3.0f}}, 1.0f, {{4, 800}}, {{4, 800}}},
        {"speed on sticks and buttons",
         {},
         0.25f,
         {{5, 1000}, {56, 1000}, {20, 999}},
         {{5, 250}, {56, 250}, {20, 249}}},
    };
    for (const Case& c : cases) {
        TJoystick mapping;
        mapping.Init(0);
        for (const Setup& s : c.buttons) {
            mapping.Buttons[s.slot].Type = s.type;
            mapping.Buttons[s.slot].Acceleration = s.acceleration;
        }
        int mapped[NumButtons] = {};
        for (auto [slot, value] : c.in) mapped[slot] = value;
        // The speed case truncates: 999 × 0.25 = 249.75 gives 249, while 1000 gives exactly 250.
        ScaleMappedValues(&mapping, mapped, c.speed, 3.0f);
        for (int i = 0; i < NumButtons; ++i) {
            const auto it = c.out.find(i);
            EXPECT_EQ(mapped[i], it == c.out.end() ? 0 : it->second) << c.name << " slot " << i;
        }
    }
}

TEST(ScaleMappedValues, TwoAxisLevelSwitchUsesTheRadius) {
    TJoystick mapping;
    mapping.Init(0);
    for (int slot : {0, 2}) {
        mapping.Buttons[slot].Type = ButtonTypeMultiInput;
        mapping.Buttons[slot].SwitchMode = SwitchAnalogLevel;
        mapping.Buttons[slot].AnalogThreshold1 = 30;
        mapping.Buttons[slot].AnalogThreshold2 = 70;
    }
    struct Case {
        int right, down, expectedRight, expectedDown;
    } cases[] = {{600, 0, 301, 0},
                 {200, 0, 299, 0},
                 {800, 0, 701, 0},
                 {500, 600, 701, 701},
                 {600, 600, 701, 701}};
    // (500, 600) has a radius of about 781, above the 70 % threshold, so both axes take the upper
    // level 701 even though neither axis alone passes 700; (600, 0) passes only 30 % and gives
    // 301.
    for (const Case& c : cases) {
        int mapped[NumButtons] = {};
        mapped[1] = c.right;
        mapped[3] = c.down;
        ScaleMappedValues(&mapping, mapped, 1.0f, 3.0f);
        EXPECT_EQ(mapped[1], c.expectedRight) << c.right << "," << c.down;
        EXPECT_EQ(mapped[3], c.expectedDown) << c.right << "," << c.down;
    }
}

TEST(SetLargerOfPair, SetsOnlyTheLarger) {
    int a = 3, b = 5;
    SetLargerOfPair(a, b, 9);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 9);
    // With equal values, neither one is changed.
    a = 4, b = 4;
    SetLargerOfPair(a, b, 9);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 4);
}

TEST_F(EngineTest, DeviceDialogInFrontSuppressesOutputButNotTheState) {
    AssignKey(0, 56, KeyA);
    Detect();
    // With the device dialog as the foreground window, the dialog gets a monitor notice, key
    // output is held back and button state still updates.
    WindowMirror.DeviceDialog = 77;
    LastForegroundWindow = 77;
    js0->setButton(0, true);
    js0->setAxis(0, 20000);
    Tick();
    EXPECT_TRUE(TakeKeys().empty());
    EXPECT_TRUE(ButtonPressed[0][56]);
    EXPECT_EQ(host.dialogMessages, (std::vector<std::uint32_t>{WM_QXD_DEVICE_MONITOR}));
}

TEST_F(EngineTest, HeldOutputIsReleasedWhenOutputStops) {
    AssignKey(0, 56, KeyA);
    Detect();
    js0->setButton(0, true);
    Tick();
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyA}));

    // The program's own window comes to the front with processing there switched off.
    AppInfo->SkipForegroundProcessing = true;
    OwnWindowActive = true;
    Tick(3);
    EXPECT_EQ(TakeKeys(), (std::vector<int>{-KeyA}));
    // The button still reads as pressed; only its output was released.
    EXPECT_TRUE(ButtonPressed[0][56]);

    OwnWindowActive = false;
    Tick();
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyA}));

    // The controller goes away while the key is down.
    js0->detach();
    Tick(3);
    EXPECT_EQ(TakeKeys(), (std::vector<int>{-KeyA}));
}

// Key events of either kind: +vk for down, -vk for up.
std::vector<int> KeysOf(const std::vector<out::RecordedEvent>& events) {
    std::vector<int> keys;
    for (const out::RecordedEvent& e : events) {
        if (e.kind == out::RecordedEvent::Kind::Key) {
            keys.push_back(e.flags & out::KEYEVENTF_KEYUP ? -int{e.vk} : int{e.vk});
        } else if (e.kind == out::RecordedEvent::Kind::KeyMessage) {
            keys.push_back(e.message == out::WM_KEYUP ? -int(e.wParam) : int(e.wParam));
        }
    }
    return keys;
}

TEST_F(EngineTest, AHeldKeyGoesUpThroughTheOutputThatPressedIt) {
    AssignKey(0, 56, KeyA);
    Detect();
    LastForegroundWindow = 77;
    // Each mode gets its own recorder for this pass, so TakeKeys sees only mode 0's events and
    // next sees only the new mode's events.
    for (const int mode : {2, 3}) {
        out::RecordingSynthesizer next;
        GetEventImplForMode(mode)->SetSynthesizer(&next);
        profile->KeySendMode = 0;
        js0->setButton(0, true);
        Tick();
        EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyA})) << mode;

        // The mode changes while the button is held; the new output takes the key over.
        profile->KeySendMode = mode;
        Tick();
        js0->setButton(0, false);
        Tick();
        EXPECT_EQ(TakeKeys(), (std::vector<int>{-KeyA})) << mode;
        EXPECT_EQ(KeysOf(next.events), (std::vector<int>{KeyA, -KeyA})) << mode;
        // Restores the shared recorder before next goes out of scope at the end of the iteration.
        GetEventImplForMode(mode)->SetSynthesizer(&recorder);
    }
}

TEST_F(EngineTest, RemoteButtonsShareTheMappingWithThePhysicalJoystick) {
    TRecvMessage remote;
    RecvMessage = &remote;
    AssignKey(0, 56, KeyA);
    Detect();
    remote.TargetConfig = 0;
    remote.PressButton(0);
    Tick(5);
    js0->setButton(0, true);  // the physical button joins in
    Tick(2);
    remote.ReleaseButton(0);
    Tick(2);
    js0->setButton(0, false);
    Tick(2);
    // The remote press and the physical press of the same button share one mapping, so A goes down
    // once and goes up only after both let go.
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyA, -KeyA}));
}

TEST_F(EngineTest, RemoteButtonsAloneOnAReservedJoystick) {
    TRecvMessage remote;
    RecvMessage = &remote;
    AssignKey(0, 56, KeyA);
    AssignKey(0, 57, KeyB);
    Detect();
    remote.ReservedJoystick = 0;
    remote.TargetConfig = 0;
    js0->setButton(1, true);  // set aside
    remote.PressButton(0);
    Tick(3);
    remote.ReleaseButton(0);
    Tick();
    // B never appears: the reserved joystick's physical button 1 is ignored while the remote
    // buttons drive its mapping.
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyA, -KeyA}));
}

// No key may stay down that nothing holds any more: whatever takes a mapping out of play lets go
// of what it held.
TEST_F(EngineTest, SettingAJoystickAsideReleasesWhatItHolds) {
    TRecvMessage remote;
    RecvMessage = &remote;
    AssignKey(0, 57, KeyB);
    Detect();
    js0->setButton(1, true);
    Tick();
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyB}));

    remote.SetReservedJoystick(0);
    remote.SetTarget(1);
    Tick(3);
    // Reserving joystick 1 and giving it a remote target takes its physical mapping out of play,
    // so the held B goes up.
    EXPECT_EQ(TakeKeys(), (std::vector<int>{-KeyB}));

    // Remote input ends: the physical joystick is read again.
    remote.SetTarget(-1);
    Tick();
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyB}));
}

TEST_F(EngineTest, ShiftOntoAMappingWhoseJoystickHoldsTheSameKeyLetsItGo) {
    AssignShift(0, 56, 1);
    AssignKey(0, 57, KeyA);
    AssignKey(1, 57, KeyA);
    Detect(true);

    js1->setButton(1, true);  // joystick 2 holds A through its own mapping
    Tick();
    js0->setButton(0, true);  // joystick 1 takes that mapping over; joystick 2 is set aside
    Tick(2);
    js1->setButton(1, false);
    Tick();
    js0->setButton(0, false);
    Tick(2);
    // One press and one release in total, and joystick 2's slot 57 ends inactive even though its
    // own button was released while set aside.
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyA, -KeyA}));
    EXPECT_FALSE(Button(1, 57).Active);

    // Both hold A: one key down, and it goes up once the SHIFT lets go of it.
    js1->setButton(1, true);
    Tick();
    js0->setButton(1, true);
    Tick();
    js0->setButton(0, true);
    Tick(2);
    js0->setButton(1, false);
    Tick();
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyA, KeyA, -KeyA}));
    js0->setButton(0, false);
    js1->setButton(1, false);
    Tick(2);
    EXPECT_FALSE(Button(0, 57).Active);
    EXPECT_FALSE(Button(1, 57).Active);
}

TEST_F(EngineTest, EveryMappingIsReleasedAtTheFirstSuppressedTick) {
    TRecvMessage remote;
    RecvMessage = &remote;
    remote.TargetConfig = 0;
    AssignKey(0, 16, KeyA);  // hat 1 up, on the mapping the remote buttons drive
    AssignKey(0, 56, KeyB);  // button 1, pressed remotely
    AssignKey(1, 57, KeyC);
    Detect(true);
    js0->setHat(0, 1);
    js1->setButton(1, true);
    remote.PressButton(0);
    Tick();
    // One key comes from each source: hat 1 up, the remote button 1 and joystick 2's button 1.
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyA, KeyB, KeyC}));

    AppInfo->SkipForegroundProcessing = true;
    OwnWindowActive = true;
    Tick(3);
    // Remote buttons bypass the suppression; nothing else stays down.
    EXPECT_EQ(TakeKeys(), (std::vector<int>{-KeyA, -KeyC}));
    remote.ReleaseButton(0);
    Tick();
    EXPECT_EQ(TakeKeys(), (std::vector<int>{-KeyB}));
}

TEST_F(EngineTest, PressedStateNoticesAreCoalesced) {
    Detect();
    OwnWindowActive = true;
    js0->setButton(0, true);
    Tick();
    js0->setButton(1, true);
    Tick();
    // A second change while the first notice is still unhandled posts nothing new; after
    // ButtonsChangedHandled, the next change posts again.
    EXPECT_EQ(host.mainMessages.size(), 1u);
    ButtonsChangedHandled();
    js0->setButton(1, false);
    Tick();
    EXPECT_EQ(host.mainMessages, (std::vector<std::uint32_t>(2, WM_QXD_BUTTONS_CHANGED)));
}

TEST_F(EngineTest, ProfileSwitchInputRequestsTheSwitchAtTheEndOfTheTick) {
    TJoyButton& switcher = Button(0, 56);
    switcher.Type = ButtonTypeProfileSwitch;
    switcher.ProfileName = "Racing";
    Detect();
    js0->setButton(0, true);
    Tick(2);
    EXPECT_TRUE(host.loads.empty());
    js0->setButton(0, false);
    Tick();
    // The load is requested only once the switch input is released, not while it is held.
    EXPECT_EQ(host.loads, (std::vector<QString>{"Racing"}));
}

}  // namespace
