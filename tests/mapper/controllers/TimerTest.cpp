/*
 * Drives the engine's timer directly: starting it at a speed mode, skipping ticks while its lock
 * is busy, retrying controller detection, releasing held output when disabled, and changing a
 * remote target. SetUp and TearDown bracket each test so that it starts with the timer enabled and
 * unsuspended, whatever the previous test left. Most tests call TimerCallback by hand and read the
 * output through the fixture's TakeKeys.
 */
#include <QFile>

#include <chrono>
#include <thread>

#include "EngineFixture.h"
#include "RecvMessage.h"
#include "Timer.h"
#include "Utils/LogFile.h"
#include "WindowMessages.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::input::VirtualJoystick;
using namespace std::chrono_literals;

constexpr int KeyA = 0x41;
constexpr int KeyB = 0x42;

class TimerTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        WindowMirror.JoystickSuspended = false;
        TimerEnable();
    }
    void TearDown() override {
        // The thread stops first. TimerEnable then undoes the disables that several tests leave
        // behind, and RecvMessage is cleared because one test points it at a local object.
        TimerTerminate();
        TimerEnable();
        RecvMessage = nullptr;
        WindowMirror.JoystickSuspended = false;
        EngineFixture::TearDown();
    }
    QByteArray Log() {
        QFile log(dir.filePath("Marvokin.log"));
        // A missing log yields an empty array, so the contains checks fail instead of throwing.
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
};

TEST_F(TimerTest, StartsWithTheSpeedModesIntervalTicksAndKeepsASuspension) {
    // TurboMode 3 gives the x8 mode, with an interval of 16 >> 3 = 2 ms.
    AppInfo->TurboMode = 3;
    TimerDisable();  // suspended before a speed change restarts the timer
    TimerInit();
    EXPECT_TRUE(
        Log().contains("TimerInit: Initializing timer with x8 speed mode (interval = 2 msec)"));
    EXPECT_EQ(TimerInterval(), 2);
    EXPECT_TRUE(TimerDisabled);

    TimerEnable();
    const std::int32_t start = TickCount;
    EXPECT_TRUE(WaitUntil([&] { return TickCount - start >= 5; }));
    TimerTerminate();
    EXPECT_TRUE(TimerDisabled);
    TimerTerminate();  // a second stop does nothing more
}

TEST_F(TimerTest, DisableAndEnableWriteTheirDebugLines) {
    LogFile.DebugEnabled = true;
    TimerDisable();
    TimerEnable();
    LogFile.DebugEnabled = false;
    const QByteArray log = Log();
    // The lines are matched verbatim, including their bracketed tags, so any change to the wording
    // breaks this test.
    for (const char* line : {"Debug  TimerDisable: SafeEnterCriticalSection (Joystick#858)",
                             "Debug  TimerDisable: LeaveCriticalSection (Joystick#862)",
                             "Debug  TimerDisable: Timer is disabled (Joystick#863)",
                             "Debug  TimerEnable: SafeEnterCriticalSection (Joystick#869)",
                             "Debug  TimerEnable: LeaveCriticalSection (Joystick#873)",
                             "Debug  TimerEnable: Timer is enabled (Joystick#874)"}) {
        EXPECT_TRUE(log.contains(line)) << line;
    }
}

TEST_F(TimerTest, BusyLockSkipsTheTickButTheCounterRuns) {
    VirtualJoystick stick;
    AssignKey(0, 56, KeyA);
    ASSERT_EQ(DetectJoysticks(), 1);
    ResetActiveJoysticks();
    stick.setButton(0, true);
    {
        std::mutex held;
        // While held stays locked, the helper thread keeps csTimer, standing in for a busy main
        // thread.
        held.lock();
        std::thread mainThread([&] {
            const std::lock_guard lock(csTimer);
            held.lock();
        });
        // Spins until try_lock fails, which means the helper really owns csTimer before the
        // callbacks run.
        while (csTimer.try_lock()) {
            csTimer.unlock();
            std::this_thread::yield();
        }
        // Each of the five callbacks finds the lock taken and sends nothing, yet TickCount still
        // reaches 5.
        for (int i = 0; i < 5; ++i) TimerCallback();
        held.unlock();
        mainThread.join();
    }
    EXPECT_EQ(TickCount, 5);
    EXPECT_TRUE(TakeKeys().empty());
    TimerCallback();
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyA}));
    // Held since tick 6: the next tick measures 16 ms.
    EXPECT_EQ(ButtonPressTick[0][56], 6);
}

TEST_F(TimerTest, DetectionIsRetriedEvery64thTickWhileNoControllerExists) {
    ASSERT_EQ(JoystickCount, 0);
    // Starting at 60, the third callback is tick 63, where detection runs again. The 70 ticks
    // after that post only the single status message.
    TickCount = 60;
    VirtualJoystick stick;
    TimerCallback();
    TimerCallback();
    EXPECT_EQ(JoystickCount, 0);
    TimerCallback();  // tick 63
    EXPECT_EQ(JoystickCount, 1);
    for (int i = 0; i < 70; ++i) TimerCallback();
    EXPECT_EQ(host.mainMessages,
              (std::vector<std::uint32_t>{WM_QXD_STATUS_CHANGED}));
}

TEST_F(TimerTest, DisablingReleasesHeldOutput) {
    VirtualJoystick stick;
    AssignKey(0, 56, KeyA);
    ASSERT_EQ(DetectJoysticks(), 1);
    ResetActiveJoysticks();
    stick.setButton(0, true);
    TimerCallback();
    // The tick after the disable releases KeyA instead of holding it, and enabling again presses
    // it anew.
    TimerDisable();
    TimerCallback();
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyA, -KeyA}));
    TimerEnable();
    TimerCallback();
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyA}));
}

TEST_F(TimerTest, RemoteTargetChangeReleasesTheOldTargetAndLeavesSuspensionsAlone) {
    TRecvMessage remote;
    RecvMessage = &remote;
    AssignKey(0, 56, KeyA);
    AssignKey(1, 56, KeyB);
    remote.SetTarget(1);
    // With target 1, the remote press triggers joystick 1's button 56, which sends KeyB. The
    // SendKeys call below then adds KeyA from joystick 0.
    remote.PressButton(0);
    TickCount = 10;
    ProcessJoysticks();
    Button(0, 56).SendKeys(Button(0, 56).Keys[0], Button(0, 56).ScanCodes[0], 1000, false, true, 4);
    EXPECT_EQ(TakeKeys(), (std::vector<int>{KeyB, KeyA}));

    // Only the old target lets go.
    remote.SetTarget(2);
    EXPECT_EQ(TakeKeys(), (std::vector<int>{-KeyB}));
    EXPECT_FALSE(remote.IsButtonPressed(0));
    EXPECT_EQ(remote.TargetConfig, 2);
    EXPECT_FALSE(TimerDisabled);

    // The user's suspension stays in force.
    WindowMirror.JoystickSuspended = true;
    TimerDisable();
    remote.SetTarget(1);
    EXPECT_TRUE(TimerDisabled);
    WindowMirror.JoystickSuspended = false;
    TimerEnable();

    // So does a stop that something else asked for.
    TimerDisable();
    remote.SetTarget(0);
    EXPECT_TRUE(TimerDisabled);
    TimerEnable();

    {
        // Ending the inner pause leaves the timer disabled while the outer pause still lives. Only
        // the outer pause's end enables it again.
        const TTimerPause outer;
        { const TTimerPause inner; }
        EXPECT_TRUE(TimerDisabled);
    }
    EXPECT_FALSE(TimerDisabled);
}

}  // namespace
