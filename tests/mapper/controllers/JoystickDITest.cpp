/*
 * Unit and device tests for the controller input layer: ProcessStick splitting a stick into
 * direction slots, ProcessPov turning hat angles into slots, the pad and generic polling
 * functions, and DetectJoysticks numbering devices. Table cases run the pure functions on fresh
 * values. The Detection fixture creates virtual pads and joysticks, refreshes them with
 * platform::input::update and polls the device configs that detection filled in. SetSlots reduces
 * a value array to its non-zero slots, so each expectation lists only the slots that fired.
 */
#include <QFile>

#include <map>

#include "Deviceconfigmanager.h"
#include "EngineFixture.h"
#include "Utils/LogFile.h"

namespace {

using platform::input::VirtualGamepad;
using platform::input::VirtualJoystick;
using Slots = std::map<int, int>;

Slots SetSlots(const TInputValues& values) {
    Slots set;
    for (int i = 0; i < NumButtons; ++i) {
        if (values[i] != 0) set[i] = values[i];
    }
    return set;
}

TEST(ProcessStick, SplitsDirectionsAndDiagonals) {
    struct Case {
        const char* name;
        bool diagonal;
        int threshold, minimum, stick, x, y;
        Slots expected;
        int rawX, rawY;  // the pair afterwards
    } cases[] = {
        {"up-left diagonal", true, 200, 0, 0, -600, -400, {{49, 600}}, -600, -400},
        {"steep enough for left", true, 200, 0, 0, -600, -240, {{0, 600}}, -600, -240},
        {"y within threshold", true, 200, 0, 0, -600, -200, {{0, 600}}, -600, -200},
        {"not diagonal, mostly up", true, 200, 0, 0, 150, -500, {{2, 500}}, 150, -500},
        {"diagonal, x within threshold", true, 200, 0, 0, 200, -450, {}, 200, -450},
        {"down-right", true, 200, 0, 0, 600, 400, {{51, 600}}, 600, 400},
        {"down-left on stick 2", true, 200, 0, 1, -400, 600, {{54, 600}}, -400, 600},
        {"centre", true, 200, 0, 0, 0, 0, {}, 0, 0},
        {"rescaled right", false, 100, 0, 0, 600, 0, {{1, 600}}, 333, 0},
        {"inside the radius", false, 100, 0, 0, 50, 50, {}, 0, 0},
        {"both axes, beyond full", false, 100, 0, 0, -800, 900, {{0, 800}, {3, 900}}, -800, 900},
        {"stick 2 up", false, 20, 0, 1, 0, -1000, {{6, 1000}}, 0, -1000},
        {"threshold capped at 999", false, 1000, 0, 0, 1000, 0, {{1, 1000}}, 1000, 0},
        {"dead zone above threshold", false, 20, 300, 0, 250, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        TConfigFile profile;
        profile.UseDiagonalInput = c.diagonal;
        // Only the threshold of the stick under test is set; the other threshold stays 0.
        profile.Threshold = c.stick == 0 ? c.threshold : 0;
        profile.Threshold2 = c.stick == 1 ? c.threshold : 0;
        TInputValues values{};
        // raw is passed in and may be rewritten; the last two columns are its expected content
        // after the call, such as 600 becoming 333 in the rescaled case.
        int raw[2] = {c.x, c.y};
        ProcessStick(c.stick, raw, c.minimum, profile, values);
        EXPECT_EQ(SetSlots(values), c.expected) << c.name;
        EXPECT_EQ(raw[0], c.rawX) << c.name;
        EXPECT_EQ(raw[1], c.rawY) << c.name;
    }
}

TEST(ProcessPov, SectorBoundsSetBothNeighbours) {
    struct Case {
        bool eightWay;
        int hat;
        std::uint32_t pov;
        Slots expected;
    } cases[] = {
        {false, 0, 0, {{16, 1000}}},
        {false, 0, 4500, {{16, 1000}, {18, 1000}}},
        {false, 0, 4501, {{18, 1000}}},
        {false, 0, 13500, {{18, 1000}, {20, 1000}}},
        {false, 0, 22500, {{20, 1000}, {22, 1000}}},
        {false, 0, 31500, {{22, 1000}, {16, 1000}}},
        {false, 0, 36000, {{16, 1000}}},
        {false, 0, 36001, {}},
        {false, 0, 0xFFFFFFFF, {}},
        {false, 2, 27000, {{38, 1000}}},
        {true, 0, 2250, {{16, 1000}, {17, 1000}}},
        {true, 0, 2251, {{17, 1000}}},
        {true, 0, 9000, {{18, 1000}}},
        {true, 0, 11250, {{18, 1000}, {19, 1000}}},
        {true, 0, 33750, {{23, 1000}, {16, 1000}}},
        {true, 3, 20250, {{44, 1000}, {45, 1000}}},
        {true, 0, 0xFFFFFFFF, {}},
    };
    // pov is in hundredths of a degree. Hat n starts at slot 16 + 8 × n, so hat 2 at 27000 (left)
    // is 16 + 16 + 6 = 38. Hat 3 at 20250 sits on the bound between 180 and 225 degrees and sets
    // 44 and 45. 4-way input uses only the even slots, and a value exactly on a sector bound sets
    // both neighbours.
    for (const Case& c : cases) {
        TInputValues values{};
        ProcessPov(c.hat, c.pov, c.eightWay, values);
        EXPECT_EQ(SetSlots(values), c.expected) << c.pov << (c.eightWay ? " 8-way" : " 4-way");
    }
}

class Detection : public ControllerFixture {
protected:
    // Sets the 8-way option, refreshes the virtual devices, polls the first config expecting 0,
    // and returns the slots that fired.
    Slots PollPad(int device, bool eightWay = false) {
        profile->UsePOV8Way = eightWay;
        platform::input::update();
        TInputValues values{};
        TRawAxes raw{};
        bool changed = false;
        EXPECT_EQ(PollXInputDevice(DeviceConfigs[device], *profile, values, raw, changed), 0);
        return SetSlots(values);
    }
};

TEST_F(Detection, PadTriggersButtonsAndDpad) {
    VirtualGamepad pad;
    ASSERT_EQ(DetectJoysticks(), 1);
    struct Case {
        std::uint8_t left, right;
        Slots expected;
    } triggers[] = {
        {40, 0, {{66, 1000}}},
        {56, 0, {{66, 1000}, {9, 5}}},
        {0, 255, {{67, 1000}, {8, 1000}}},
        {30, 31, {{67, 1000}}},
    };
    // In these cases, the larger trigger value decides between slot 66 and slot 67.
    for (const auto& c : triggers) {
        pad.setTrigger(0, c.left);
        pad.setTrigger(1, c.right);
        EXPECT_EQ(PollPad(0), c.expected) << int{c.left} << "/" << int{c.right};
    }
    pad.setTrigger(1, 0);
    pad.setButton(VirtualGamepad::A, true);
    pad.setButton(VirtualGamepad::Guide, true);
    pad.setButton(VirtualGamepad::DpadUp, true);
    pad.setButton(VirtualGamepad::DpadRight, true);
    EXPECT_EQ(PollPad(0), (Slots{{56, 1000}, {68, 1000}, {16, 1000}, {18, 1000}}));
    // With 8-way hats, Up and Right together become the single up-right slot 17 instead of slots
    // 16 and 18.
    EXPECT_EQ(PollPad(0, true), (Slots{{56, 1000}, {68, 1000}, {17, 1000}}));
}

TEST_F(Detection, PadSticksReportYPositiveDown) {
    VirtualGamepad pad;
    ASSERT_EQ(DetectJoysticks(), 1);
    DeviceConfigs[0]->AnalogDeadZone = 0;
    pad.setStick(0, 0, -32768);  // pushed up
    pad.setStick(1, 32767, 0);
    platform::input::update();
    TInputValues values{};
    TRawAxes raw{};
    bool changed = false;
    ASSERT_EQ(PollXInputDevice(DeviceConfigs[0], *profile, values, raw, changed), 0);
    EXPECT_EQ(SetSlots(values), (Slots{{2, 1000}, {5, 1000}}));
    EXPECT_EQ(raw[1], -1000);
    EXPECT_EQ(raw[2], 1000);
    EXPECT_TRUE(changed);
    EXPECT_EQ(DeviceConfigs[0]->AxisMonitor[1], -50);

    // A second poll of unchanged devices leaves changed false, so the poll compares against the
    // state of the previous poll.
    changed = false;
    values.fill(0);
    raw.fill(0);
    ASSERT_EQ(PollXInputDevice(DeviceConfigs[0], *profile, values, raw, changed), 0);
    EXPECT_FALSE(changed);
}

TEST_F(Detection, JoystickAxesHatsAndButtons) {
    VirtualJoystick stick(8, 40, 4);
    ASSERT_EQ(DetectJoysticks(), 1);
    TDeviceConfig* config = DeviceConfigs[0];
    // All eight axes present: the second stick sits on Z and Rz.
    EXPECT_EQ(config->AxisMapping, (std::array<std::int32_t, 8>{0, 1, 2, 5, 3, 4, 6, 7}));
    stick.setAxis(0, 32767);
    stick.setAxis(5, -32768);  // Rz: stick 2 up
    stick.setAxis(3, -16384);  // Rx: axis 5, negative half
    stick.setAxis(7, 32767);   // slider 2, positive half
    stick.setHat(1, 2);
    // Button 0 lands in slot 56, and button 31 in slot 87.
    stick.setButton(0, true);
    stick.setButton(31, true);
    stick.setButton(35, true);
    platform::input::update();
    TInputValues values{};
    TRawAxes raw{};
    bool changed = false;
    ASSERT_EQ(PollDirectInputDevice(config, *profile, values, raw, changed), 0);
    // The default dead zone of 10 % shrinks a half deflection to 444.
    EXPECT_EQ(
        SetSlots(values),
        (Slots{{1, 1000}, {6, 1000}, {8, 444}, {15, 1000}, {26, 1000}, {56, 1000}, {87, 1000}}));
    EXPECT_EQ(config->AxisMonitor[5], -50);  // kept by source axis

    stick.detach();
    platform::input::update();
    EXPECT_EQ(PollDirectInputDevice(config, *profile, values, raw, changed), -1);
}

TEST_F(Detection, PreferredNumbersFirstThenTheLowestFree) {
    VirtualGamepad pad0, pad1;
    VirtualJoystick stick(3, 8, 1);
    DeviceConfigManager->FindOrAdd("XInput-0")->PreferredNumber = 1;
    DeviceConfigManager->FindOrAdd("XInput-1")->PreferredNumber = 1;
    const auto generic = platform::input::enumDevices(false);
    ASSERT_EQ(generic.size(), 1u);
    DeviceConfigManager->FindOrAdd(QString::fromStdString(generic[0].guid))->PreferredNumber = 0;

    // Both pads ask for number 1 and the generic joystick asks for 0. The generic one gets 0 and
    // the first pad gets 1; the second pad finds 1 taken and gets the lowest free number, 2.
    ASSERT_EQ(DetectJoysticks(), 3);
    EXPECT_EQ(JoystickCount.load(), 3);
    EXPECT_EQ(JoystickMap[0], 2);
    EXPECT_EQ(JoystickMap[1], 0);
    EXPECT_EQ(JoystickMap[2], 1);
    EXPECT_EQ(JoystickMap[3], -1);
    EXPECT_EQ(DeviceConfigs[1]->JoystickNumber, 2);
    EXPECT_EQ(DeviceConfigs[2]->Name, "Virtual Joystick");
    // Only X and Y and Z: the identity map.
    EXPECT_EQ(DeviceConfigs[2]->AxisMapping, (std::array<std::int32_t, 8>{0, 1, 2, 3, 4, 5, 6, 7}));

    QFile log(dir.filePath("Marvokin.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The log numbers joysticks from 1, so index 1 appears as #2 and the first pad as XInput
    // Device #1.
    EXPECT_TRUE(text.contains("Info   Joystick #2: XInput Device #1"));
    EXPECT_TRUE(text.contains("Info   Joystick #1: Virtual Joystick"));
}

TEST_F(Detection, DeviceTypesFollowTheSetting) {
    VirtualGamepad pad;
    VirtualJoystick stick;
    // A joystick with the pad's ids counts as the pad itself and is skipped.
    VirtualJoystick twin(8, 32, 4, 0x045E, 0x028E);

    // Setting 2 finds the pad and the plain joystick but skips the twin; setting 1 finds only the
    // pad; setting 0 treats all three as generic joysticks.
    AppInfo->XInputSupport = 2;
    EXPECT_EQ(DetectJoysticks(), 2);
    EXPECT_EQ(XInputCount, 1);
    EXPECT_EQ(DeviceConfigs[0]->GUID, "XInput-0");

    AppInfo->XInputSupport = 1;
    EXPECT_EQ(DetectJoysticks(), 1);
    EXPECT_EQ(DirectInputCount, 0);

    AppInfo->XInputSupport = 0;
    EXPECT_EQ(DetectJoysticks(), 3);
    EXPECT_EQ(XInputCount, 0);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(DeviceConfigs[i]->IsXInput);
}

TEST_F(Detection, NoControllerKeepsTheOldNumbering) {
    {
        VirtualJoystick stick;
        ASSERT_EQ(DetectJoysticks(), 1);
    }
    // The virtual stick is gone once its scope ends; detection then finds nothing but leaves the
    // map and the config entry in place, marked not present.
    EXPECT_EQ(DetectJoysticks(), 0);
    EXPECT_EQ(JoystickCount.load(), 0);
    EXPECT_EQ(JoystickMap[0], 0);
    EXPECT_FALSE(DeviceConfigs[0]->Present);
}

}  // namespace
