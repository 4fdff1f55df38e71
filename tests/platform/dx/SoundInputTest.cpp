/*
 * Exercises the sound and input layers with no real hardware. Each sound test picks its audio
 * driver through SDL_AUDIODRIVER before TDXSound::Initialize, which is the only time the choice
 * counts. It loads waves before and after the device opens, and replays one wave past the channel
 * count. Keyboard state is fed Qt key events built around an explicit device. Joystick state comes
 * from an SDL virtual game controller whose axes and buttons are set before each TDXInput::Update.
 */
#include "platform/dx/Input.h"
#include "platform/dx/Sound.h"
#include "tests/support/SilentWave.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <QInputDevice>
#include <QKeyEvent>

#include <cstdlib>

using namespace platform::dx;
using testsupport::SilentWave;

TEST(DXSound, ThirtyTwoChannelsAndTheRestIsDropped) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TDXSound sound;
    TDXWaveList waves(&sound);
    TWaveCollectionItem& early = waves.Add("S_Normal");
    // Loading works before the device exists, but the item only becomes playable when Restore runs
    // after a successful Initialize.
    ASSERT_TRUE(early.LoadFromData(SilentWave(22050 * 5)));  // before the device opens
    EXPECT_FALSE(early.Initialized());
    early.Play();  // silence, no harm

    ASSERT_TRUE(sound.Initialize());
    waves.Restore();
    EXPECT_TRUE(early.Initialized());
    // Forty plays of a long silent wave ask for more channels than exist, yet only
    // TDXSound::Channels are playing afterwards.
    for (int i = 0; i < 40; ++i) early.Play();
    EXPECT_EQ(Mix_Playing(-1), TDXSound::Channels);

    TWaveCollectionItem& broken = waves.Add("Broken");
    // A RIFF header with nothing behind it is refused, and the failed load leaves the item
    // uninitialised.
    EXPECT_FALSE(broken.LoadFromData("RIFF\x04\0\0\0WAVE"));
    EXPECT_FALSE(broken.Initialized());
    EXPECT_FALSE(broken.LoadFromFile("/nonexistent/StageWin.wav"));
    // Find ignores case. With only two items added, index 5 gives null.
    EXPECT_EQ(waves.Find("s_normal"), &early);
    EXPECT_EQ(waves.Items(5), nullptr);
}

TEST(DXSound, NoDeviceMeansSilence) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    TDXSound sound;
    EXPECT_FALSE(sound.Initialize());
    TDXWaveList waves(&sound);
    TWaveCollectionItem& item = waves.Add("HitWall");
    item.LoadFromData(SilentWave(100));
    // With no device, Restore leaves the item uninitialised and Play does nothing. The dummy
    // driver is then set back for the tests that follow.
    waves.Restore();
    EXPECT_FALSE(item.Initialized());
    item.Play();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(DXInput, KeysByPhysicalCode) {
    struct Case {
        const char* name;
        quint32 xKeycode;  // 0: a synthesised event
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        std::uint8_t vk;
    };
    // Linux input codes plus 8 give the X keycodes Qt reports. Keypad 4 without NumLock arrives as
    // Qt::Key_Left, yet must map to a different code from the real arrow, so the native keycode
    // decides when it is present.
    const Case cases[] = {
        {"letter", KEY_W + 8, Qt::Key_W, Qt::NoModifier, 0x57},
        {"keypad 4 without NumLock", KEY_KP4 + 8, Qt::Key_Left, Qt::KeypadModifier, 0x64},
        {"arrow", KEY_LEFT + 8, Qt::Key_Left, Qt::NoModifier, 0x25},
        {"right shift", KEY_RIGHTSHIFT + 8, Qt::Key_Shift, Qt::ShiftModifier, 0xA1},
        {"synthesised keypad 5", 0, Qt::Key_5, Qt::KeypadModifier, 0x65},
    };
    // The events' own keyboard: without an application, Qt's default one is never freed.
    const QInputDevice device(QStringLiteral("keyboard"), 1, QInputDevice::DeviceType::Keyboard);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The native keycode goes in as the scan code, which is where the keyboard state looks for
        // the physical key.
        const auto event = [&](QEvent::Type type, bool autoRepeat) {
            return QKeyEvent(type, c.qtKey, c.modifiers, c.xKeycode, 0, 0, QString(), autoRepeat, 1,
                             &device);
        };
        TKeyboardState keyboard;
        EXPECT_TRUE(keyboard.KeyEvent(event(QEvent::KeyPress, false)));
        EXPECT_TRUE(keyboard.Key(c.vk));
        // An auto-repeated release returns false and the key stays down. Only the plain release at
        // 215 lets it go.
        EXPECT_FALSE(keyboard.KeyEvent(event(QEvent::KeyRelease, true)));  // auto-repeat is ignored
        EXPECT_TRUE(keyboard.Key(c.vk));
        keyboard.KeyEvent(event(QEvent::KeyRelease, false));
        EXPECT_FALSE(keyboard.Key(c.vk));
    }
}

TEST(DXInput, StatesFromBoundKeysAndTheJoystick) {
    TDXInput input;
    input.KeyAssigns[isUp] = {0x57, 0, 0};
    // Button 1 has two keys bound. Pressing only the second one is enough to set it.
    input.KeyAssigns[isButton1] = {0x55, 0x20, 0};
    Keyboard().Clear();
    Keyboard().SetKey(0x20, true);
    input.Update();
    EXPECT_EQ(input.States, TDXInputStates().set(isButton1));
    Keyboard().Clear();  // the application lost the focus
    input.Update();
    EXPECT_TRUE(input.States.none());

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    // The controller has two axes, four buttons and no hats. Joystick.ID counts from one, hence
    // index + 1.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    ASSERT_GE(index, 0);
    SDL_Joystick* device = SDL_JoystickOpen(index);
    ASSERT_NE(device, nullptr);
    input.Joystick.Enabled = true;
    input.Joystick.ID = index + 1;
    struct Case {
        Sint16 x, y;
        bool b1, b2;
        TDXInputStates expected;
    };
    // An axis sets a direction only past half its range, so -16384 sets nothing while -20000 does.
    // A negative y means up.
    const Case cases[] = {
        {0, 0, false, false, TDXInputStates()},
        {-16384, 16384, false, false, TDXInputStates()},  // exactly half: not yet
        {-20000, 0, false, false, TDXInputStates().set(isLeft)},
        {32767, -32768, false, false, TDXInputStates().set(isRight).set(isUp)},
        {0, 20000, true, true, TDXInputStates().set(isDown).set(isButton1).set(isButton2)},
    };
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(device, 0, c.x);
        SDL_JoystickSetVirtualAxis(device, 1, c.y);
        SDL_JoystickSetVirtualButton(device, 0, c.b1);
        SDL_JoystickSetVirtualButton(device, 1, c.b2);
        input.Update();
        EXPECT_EQ(input.States, c.expected) << c.x << "," << c.y;
    }
    // An ID with no joystick behind it leaves only the cleared keyboard, so no state is set.
    input.Joystick.ID = 99;  // no such joystick: keyboard only
    input.Update();
    EXPECT_TRUE(input.States.none());
    SDL_JoystickClose(device);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
