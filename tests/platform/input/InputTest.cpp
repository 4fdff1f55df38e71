/*
 * Tests the input layer's two views of controllers, the XInput-style gamepad view and the
 * DirectInput-style device view, against virtual devices created inside each test. Each test goes
 * through initialize and shutdown. Changes to a virtual device become visible only after update().
 * The pure helpers scaleAxis, hatToPov and guidText are tested directly with worked values. The
 * fixture tests cover user-index assignment, device enumeration and keys, axis scaling with dead
 * zone and saturation, re-reads after changes, object naming, and devices that have vanished.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/input/Input.h"
#include "platform/input/VirtualDevices.h"

using namespace platform::input;

namespace {

class Controllers : public ::testing::Test {
protected:
    // Each test gets a freshly initialized input layer, and TearDown shuts it down again, so
    // virtual devices and user indexes from one test cannot leak into the next.
    void SetUp() override { ASSERT_TRUE(initialize()) << lastError(); }
    void TearDown() override { shutdown(); }

    // update() runs first so the returned state includes every change made to the virtual pads
    // since the last read.
    static XInputGamepad padState(int userIndex) {
        update();
        XInputGamepad state;
        EXPECT_EQ(xinputGetState(userIndex, state), ERROR_SUCCESS);
        return state;
    }

    // Returns null when enumeration found nothing, so callers must ASSERT on the result before
    // using it; the count check only records the failure.
    static std::unique_ptr<Device> openOnly(const std::vector<DeviceInstance>& devices) {
        EXPECT_EQ(devices.size(), 1u);
        return devices.empty() ? nullptr : Device::create(devices[0]);
    }
};

}  // namespace

// Dead zone and saturation are in ten-thousandths of the half range, 32768. A dead zone of 1000 is
// therefore 10 %, or 3276.8: raw 3276 gives 0, and with saturation 1000 raw 3277 already gives
// 1000. Raw 19660 is 60 % of the half range, and (60 - 10) / (100 - 10) of 1000 gives 555. With
// saturation 5000, raw 16384 is full scale, 1000.
TEST(AxisScaling, DeadZoneAndSaturationFollowTheHalfRange) {
    struct Case {
        int raw, deadZone, saturation, expected;
    } cases[] = {
        {0, 0, 10000, 0},          {32767, 0, 10000, 1000},  {-32768, 0, 10000, -1000},
        {16384, 0, 10000, 500},    {-16384, 0, 10000, -500}, {3276, 1000, 10000, 0},
        {19660, 1000, 10000, 555}, {16384, 0, 5000, 1000},   {8192, 0, 5000, 500},
        {3277, 1000, 1000, 1000},  {3276, 1000, 1000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaleAxis(c.raw, c.deadZone, c.saturation), c.expected)
            << c.raw << " dz " << c.deadZone << " sat " << c.saturation;
    }
}

// Bits 1, 2, 4 and 8 give 0, 9000, 18000 and 27000, and two adjacent bits give the diagonal
// between them (3 gives 4500). Opposite bits, 5 or 10, cancel out to centred.
TEST(HatToPov, EightDirectionsAndCentre) {
    struct Case {
        std::uint8_t bits;
        std::uint32_t pov;
    } cases[] = {{0, POV_CENTERED}, {1, 0},      {3, 4500},  {2, 9000},  {6, 13500},
                 {4, 18000},        {12, 22500}, {8, 27000}, {9, 31500}, {5, POV_CENTERED},
                 {10, POV_CENTERED}};
    for (const Case& c : cases) EXPECT_EQ(hatToPov(c.bits), c.pov) << int(c.bits);
}

// The expected text shows that the first three groups come out byte-reversed, while the last eight
// bytes stay in order.
TEST(GuidText, ReadsTheFirstThreeGroupsLittleEndian) {
    const std::array<std::uint8_t, 16> bytes{0x03, 0x00, 0x29, 0x78, 0x5E, 0x04, 0x00, 0x00,
                                             0x8E, 0x02, 0x00, 0x00, 0x14, 0x01, 0x00, 0xAB};
    EXPECT_EQ(guidText(bytes), "{78290003-045E-0000-8E02-0000140100AB}");
}

TEST_F(Controllers, GamepadReportsAsAnXInputPad) {
    VirtualGamepad pad(0x045E, 0x028E);
    pad.setButton(VirtualGamepad::A, true);
    pad.setButton(VirtualGamepad::Guide, true);
    pad.setButton(VirtualGamepad::DpadLeft, true);
    // Y is negated for the XInput view: -32768 cannot be negated in 16 bits and is capped at
    // 32767, and 32767 on the right stick becomes -32767.
    pad.setStick(0, 1000, -32768);  // left stick pushed up
    pad.setStick(1, -32768, 32767);
    pad.setTrigger(0, 40);
    pad.setTrigger(1, 56);
    XInputGamepad state = padState(0);
    EXPECT_EQ(state.wButtons, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_GUIDE | XINPUT_GAMEPAD_DPAD_LEFT);
    EXPECT_EQ(state.sThumbLX, 1000);
    EXPECT_EQ(state.sThumbLY, 32767);
    EXPECT_EQ(state.sThumbRX, -32768);
    EXPECT_EQ(state.sThumbRY, -32767);
    EXPECT_EQ(state.bLeftTrigger, 40);
    EXPECT_EQ(state.bRightTrigger, 56);
    pad.setTrigger(0, 255);
    pad.setTrigger(1, 0);
    state = padState(0);
    EXPECT_EQ(state.bLeftTrigger, 255);
    EXPECT_EQ(state.bRightTrigger, 0);

    // Each id holds the product id in its high 16 bits and the vendor id in its low 16 bits, as in
    // 0x028E045E for product 0x028E and vendor 0x045E.
    const auto ids = xinputDeviceIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0x028E045E), ids.end());
}

// The first pad takes index 0 and the second index 1. Detaching the first frees index 0 without
// moving the second, and the next new pad fills the free slot.
TEST_F(Controllers, PadKeepsItsUserIndexAndANewPadTakesTheFreeOne) {
    auto first = std::make_unique<VirtualGamepad>();
    VirtualGamepad second;
    second.setButton(VirtualGamepad::B, true);
    EXPECT_EQ(padState(1).wButtons, XINPUT_GAMEPAD_B);

    first->detach();
    update();
    XInputGamepad state;
    EXPECT_EQ(xinputGetState(0, state), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(padState(1).wButtons, XINPUT_GAMEPAD_B);

    VirtualGamepad third;
    third.setButton(VirtualGamepad::Y, true);
    EXPECT_EQ(padState(0).wButtons, XINPUT_GAMEPAD_Y);
    // Indexes 4 and -1 report not connected, just like an empty slot.
    EXPECT_EQ(xinputGetState(4, state), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(xinputGetState(-1, state), ERROR_DEVICE_NOT_CONNECTED);
}

// Passing false leaves gamepads out of the list; passing true includes them.
TEST_F(Controllers, DirectInputViewListsPadsOnlyWhenAsked) {
    VirtualGamepad pad;
    VirtualJoystick stick(8, 32, 4, 0x1234, 0x5678, "Flight Stick");
    update();
    const auto others = enumDevices(false);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].productName, "Flight Stick");
    EXPECT_EQ(others[0].vendorId, 0x1234);
    EXPECT_EQ(others[0].productId, 0x5678);
    // 38 characters is the braced GUID text: 32 hex digits, four dashes and two braces.
    EXPECT_EQ(others[0].guid.size(), 38u);
    EXPECT_EQ(others[0].guid.front(), '{');
    EXPECT_EQ(enumDevices(true).size(), 2u);
}

// Devices whose GUIDs match get "#2", "#3" and so on after the first, so each one has a distinct
// key.
TEST_F(Controllers, IdenticalTwinsGetNumberedKeys) {
    VirtualJoystick one, two, three;
    const auto devices = enumDevices(false);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[1].guid, devices[0].guid + "#2");
    EXPECT_EQ(devices[2].guid, devices[0].guid + "#3");
}

TEST_F(Controllers, JoystickStateIsScaledInSoftware) {
    VirtualJoystick stick(8, 40, 2);
    auto device = openOnly(enumDevices(false));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->capabilities().numAxes, 8);
    EXPECT_EQ(device->capabilities().numPOVs, 2);
    EXPECT_EQ(device->capabilities().numButtons, 40);
    device->setDeadZone(1000);
    device->setSaturation(9000);

    stick.setAxis(0, 32767);
    stick.setAxis(1, -3000);   // inside the dead zone
    // With dead zone 10 % and saturation 90 %, raw 19660 is 59.997 % of the half range. (59.997 -
    // 10) / 80 gives 0.62497, which becomes -624 rather than -625.
    stick.setAxis(5, -19660);  // 60 % of the half range
    stick.setAxis(7, 29491);   // at the saturation
    stick.setHat(1, 6);
    stick.setButton(0, true);
    stick.setButton(31, true);
    stick.setButton(35, true);  // beyond the 32 the state holds
    update();
    DIJoyState state;
    ASSERT_TRUE(device->getState(state));
    EXPECT_EQ(state.axes[0], 1000);
    EXPECT_EQ(state.axes[1], 0);
    EXPECT_EQ(state.axes[5], -624);
    EXPECT_EQ(state.axes[7], 1000);
    EXPECT_EQ(state.pov[0], POV_CENTERED);
    EXPECT_EQ(state.pov[1], 13500u);
    EXPECT_EQ(state.pov[2], POV_CENTERED);
    // A pressed button reads as 0x80 and a released one as 0.
    EXPECT_EQ(state.buttons[0], 0x80);
    EXPECT_EQ(state.buttons[1], 0);
    EXPECT_EQ(state.buttons[31], 0x80);

    stick.detach();
    update();
    // Once its device is detached, an open Device reports failure instead of returning its last
    // state.
    EXPECT_FALSE(device->getState(state));
}

// A controller is read again only after it reported a change, or when its scaling changed.
TEST_F(Controllers, EachControllerReadsItsOwnChangesAndNewScaling) {
    VirtualJoystick first(8, 32, 4);
    VirtualJoystick second(8, 32, 4);
    const auto devices = enumDevices(false);
    ASSERT_EQ(devices.size(), 2u);
    const auto a = Device::create(devices[0]);
    const auto b = Device::create(devices[1]);
    ASSERT_TRUE(a && b);
    DIJoyState state;
    const auto read = [&](const Device& device) {
        EXPECT_TRUE(device.getState(state));
        return state;
    };

    first.setAxis(0, 16384);
    second.setButton(3, true);
    update();
    EXPECT_EQ(read(*a).axes[0], 500);
    EXPECT_EQ(read(*b).buttons[3], 0x80);

    first.setAxis(0, -32768);
    first.setHat(2, 1);
    update();
    EXPECT_EQ(read(*a).axes[0], -1000);
    EXPECT_EQ(read(*a).pov[2], 0u);
    EXPECT_EQ(read(*b).buttons[3], 0x80);
    EXPECT_EQ(read(*b).axes[0], 0);

    second.setButton(3, false);
    update();
    EXPECT_EQ(read(*b).buttons[3], 0);

    // This update() sees no changes, so the saturation change alone must bring about the re-read.
    // An axis already at -1000 stays there.
    update();
    a->setSaturation(5000);
    EXPECT_EQ(read(*a).axes[0], -1000);
    first.setAxis(0, 8192);
    update();
    EXPECT_EQ(read(*a).axes[0], 500);
    // A dead zone of 2500 is 25 % of the half range, which swallows raw 8192 entirely.
    a->setDeadZone(2500);
    EXPECT_EQ(read(*a).axes[0], 0);
}

TEST_F(Controllers, ObjectsNameOnlyTheAxesTheDeviceHas) {
    VirtualJoystick stick(3, 4, 0);
    auto device = openOnly(enumDevices(false));
    ASSERT_TRUE(device);
    const auto axes = device->axes();
    ASSERT_EQ(axes.size(), 3u);
    // Axes are 4 bytes apart, so the third axis sits at offset 8.
    EXPECT_EQ(axes[2].offset, 8);
    EXPECT_EQ(axes[2].name, "Z Axis");
    EXPECT_EQ(axes[2].type, DIDFT_ABSAXIS | 0x200u);
}

TEST_F(Controllers, DeviceThatWentAwayCannotBeOpened) {
    auto stick = std::make_unique<VirtualJoystick>();
    const auto devices = enumDevices(false);
    // The instance list outlives the device, so create must cope with an entry whose device is
    // already gone.
    stick.reset();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(Device::create(devices[0]), nullptr);
}
