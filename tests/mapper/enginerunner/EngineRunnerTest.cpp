// The engine's life without any window or display: the window in front is scripted, the
// windows' posts are recorded, the timer and the controllers are the real ones.

#include "AppInfo.h"
#include "AppLink/AppLinkManager.h"
#include "ConfigFile.h"
#include "ConfigFileManager.h"
#include "EngineRunner.h"
#include "JoystickDI.h"
#include "RecvMessage.h"
#include "Timer.h"
#include "Utils/Utils.h"
#include "WindowMessages.h"
#include "platform/desktop/ScriptedForeground.h"
#include "platform/input/VirtualDevices.h"
#include "tests/mapper/ConfigFolderTest.h"
#include "tests/mapper/enginerunner/RunnerSupport.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using platform::desktop::ScriptedForeground;

// Notes TickCount and waits until at least three more ticks have been counted, so true means the
// timer really fires; it is false when WaitUntil gives up first.
bool TicksRun() {
    const std::int32_t before = TickCount.load();
    return WaitUntil([&] { return TickCount.load() - before >= 3; });
}

// Each test gets a fresh config folder from ConfigFolderTest, the scripted foreground as the
// window query, and a runner whose post callback records every message it is given.
class EngineRunnerTest : public ConfigFolderTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ConfigFolderTest::SetUp());
        // Installed before the runner exists, so the first tick already asks the scripted windows;
        // TearDown removes it again because foreground_ dies with the fixture.
        SetForegroundQuery(&foreground_);
        // The post callback can run from the tick while the test reads posts_, so both sides take
        // postsMutex_; a null last argument is accepted by the constructor as used here.
        runner_ = std::make_unique<TEngineRunner>(
            &prompts_,
            [this](std::uint32_t message) {
                const std::lock_guard lock(postsMutex_);
                posts_.push_back(message);
            },
            nullptr);
    }
    void TearDown() override {
        // The runner goes first, so its shutdown still finds the foreground query and the config
        // folder in place.
        runner_.reset();
        TimerEnable();  // the timer's suspension outlives a runner; the next test starts without
        SetForegroundQuery(nullptr);
        ConfigFolderTest::TearDown();
    }

    // Linear search under the same lock the callback takes; any earlier post of the message counts
    // until ClearPosts.
    bool Posted(std::uint32_t message) {
        const std::lock_guard lock(postsMutex_);
        return std::find(posts_.begin(), posts_.end(), message) != posts_.end();
    }
    void ClearPosts() {
        const std::lock_guard lock(postsMutex_);
        posts_.clear();
    }

    ScriptedForeground foreground_;
    TNoPrompts prompts_;
    std::mutex postsMutex_;
    std::vector<std::uint32_t> posts_;
    std::unique_ptr<TEngineRunner> runner_;
};

TEST_F(EngineRunnerTest, StartPublishesTheEngineAndShutdownTakesItDownSavingTheProfile) {
    WriteProfile(QStringLiteral("Alpha"));
    WriteProfile(QStringLiteral("Beta"));
    // Selects which written profile Start makes current; the names list below still holds both, in
    // the order Alpha, Beta.
    info_->FileName = QStringLiteral("Beta");
    ASSERT_TRUE(runner_->Start());
    ASSERT_NE(ConfigFileManager, nullptr);
    EXPECT_EQ(ConfigFileManager->ConfigNames, (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(CurrentName(), QStringLiteral("Beta"));
    EXPECT_NE(RecvMessage, nullptr);
    EXPECT_NE(AppLinkManager, nullptr);
    EXPECT_EQ(GetEngineHost(), runner_.get());
    EXPECT_EQ(runner_->CurrentProfile(), ConfigFileManager->CurrentConfig);
    // Start alone leaves the timer off; only StartTimer starts it.
    EXPECT_FALSE(TimerRunning());

    runner_->StartTimer();
    EXPECT_TRUE(TimerRunning());
    EXPECT_TRUE(TicksRun());

    {
        // The tick may read the current profile at the same moment, so the change is made under
        // csTimer; Modified makes Shutdown save it.
        const std::lock_guard lock(csTimer);
        ConfigFileManager->CurrentConfig->NumberOfButtons = 7;
        ConfigFileManager->CurrentConfig->Modified = true;
    }
    runner_->Shutdown();
    EXPECT_FALSE(TimerRunning());
    EXPECT_EQ(GetEngineHost(), nullptr);
    EXPECT_EQ(ConfigFileManager, nullptr);
    EXPECT_EQ(RecvMessage, nullptr);
    EXPECT_EQ(AppLinkManager, nullptr);
    EXPECT_FALSE(runner_->InputDevicesReady());
    // Loading Beta.cfg from disk shows Shutdown wrote the current profile, including
    // NumberOfButtons 7.
    TConfigFile saved;
    saved.Load(Dir() + QStringLiteral("Beta.cfg"));
    EXPECT_EQ(saved.NumberOfButtons, 7);
    runner_->Shutdown();  // a second shutdown does nothing
}

TEST_F(EngineRunnerTest, SuspendAndResumeKeepOneTimerAndTheUsersSuspension) {
    ASSERT_TRUE(runner_->Start());
    runner_->StartTimer();
    // The user's suspension sets TimerDisabled, a flag separate from Suspend and Resume, which
    // stop and restart the timer itself.
    runner_->SuspendJoystickProcessing(true);
    EXPECT_TRUE(TimerDisabled.load());

    runner_->Suspend();
    EXPECT_FALSE(TimerRunning());
    EXPECT_FALSE(runner_->InputDevicesReady());
    runner_->Resume();
    // The extra Resume must leave one running timer and must not clear the user's suspension.
    runner_->Resume();  // a resume without a suspend before it
    EXPECT_TRUE(TimerRunning());
    EXPECT_TRUE(runner_->InputDevicesReady());
    EXPECT_TRUE(TimerDisabled.load());  // the user's suspension holds

    runner_->SuspendJoystickProcessing(false);
    EXPECT_FALSE(TimerDisabled.load());
    EXPECT_TRUE(TicksRun());
    runner_->Suspend();
    EXPECT_FALSE(TimerRunning());
    runner_->Resume();
    EXPECT_FALSE(TimerDisabled.load());
    EXPECT_TRUE(TicksRun());
}

TEST_F(EngineRunnerTest, RedetectFindsNewControllersAndKeepsTheUsersSuspension) {
    ASSERT_TRUE(runner_->Start());
    runner_->StartTimer();
    // The machine may already have controllers, so the test counts only the one the virtual
    // joystick adds.
    const int before = JoystickCount.load();
    platform::input::VirtualJoystick joystick;
    ASSERT_TRUE(joystick.attached());
    runner_->Redetect();
    EXPECT_EQ(JoystickCount.load(), before + 1);
    EXPECT_FALSE(TimerDisabled.load());

    runner_->SuspendJoystickProcessing(true);
    // Redetecting rebuilds the controllers but must keep TimerDisabled as the user set it.
    runner_->Redetect();
    EXPECT_TRUE(TimerDisabled.load());
    EXPECT_TRUE(runner_->JoystickProcessingSuspended());
}

// The whole path of an application link: the timer's tick asks the window in front, the runner
// hands the change to the profile manager, the link switches the profile and the main window is
// told.
TEST_F(EngineRunnerTest, ApplicationLinkSwitchesWithTheScriptedWindowInFront) {
    WriteProfile(QStringLiteral("Default"));
    WriteProfile(QStringLiteral("Racing"));
    info_->FileName = QStringLiteral("Default");
    // Each scripted window has a title, a process id and an executable path; 0x200 is put in front
    // first, so no link applies at start.
    foreground_.addWindow(0x100,
                          {QStringLiteral("Racer"), 4242, QStringLiteral("/opt/Racer/racer")});
    foreground_.addWindow(0x200, {QStringLiteral("Notes"), 4343, QStringLiteral("/usr/bin/notes")});
    foreground_.bringToFront(0x200);
    ASSERT_TRUE(runner_->Start());
    {
        const std::lock_guard lock(csTimer);
        // Items is read by the tick, so the link is added under csTimer after Start has created
        // AppLinkManager.
        AppLinkManager->Items.emplace_back(QStringLiteral("Racer"), QStringLiteral("Racing"),
                                           QStringLiteral("racer/RACER"));
    }
    runner_->StartTimer();
    // Two queries since the last front change prove the tick has seen Notes, so the Default check
    // below cannot pass only because no tick has run yet.
    ASSERT_TRUE(WaitUntil([&] { return foreground_.askedSinceChange() >= 2; }));
    EXPECT_EQ(CurrentName(), QStringLiteral("Default"));

    foreground_.bringToFront(0x100);
    EXPECT_TRUE(WaitUntil([&] { return CurrentName() == QStringLiteral("Racing"); }));
    EXPECT_TRUE(WaitUntil([&] { return Posted(WM_QXD_PROFILE_CHANGED); }));

    // No link for the next window: back to the profile chosen by hand.
    foreground_.bringToFront(0x200);
    EXPECT_TRUE(WaitUntil([&] { return CurrentName() == QStringLiteral("Default"); }));

    // Suspended links switch nothing, however long the linked window stays in front.
    runner_->SuspendAppLinks(true);
    // Drops the profile-changed post from the earlier switch, so only a post made while links are
    // suspended would count.
    ClearPosts();
    foreground_.bringToFront(0x100);
    ASSERT_TRUE(WaitUntil([&] { return foreground_.askedSinceChange() >= 2; }));
    EXPECT_EQ(CurrentName(), QStringLiteral("Default"));
    EXPECT_FALSE(Posted(WM_QXD_PROFILE_CHANGED));

    runner_->SuspendAppLinks(false);
    // Notes comes to the front first so that bringing Racer back is a new change the unsuspended
    // links must act on.
    foreground_.bringToFront(0x200);
    ASSERT_TRUE(WaitUntil([&] { return foreground_.askedSinceChange() >= 2; }));
    foreground_.bringToFront(0x100);
    EXPECT_TRUE(WaitUntil([&] { return CurrentName() == QStringLiteral("Racing"); }));
}

}  // namespace
