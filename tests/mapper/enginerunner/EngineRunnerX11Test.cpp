// An application-link switch through the display's own answers: X windows of this process come
// to the front, the real window query finds this test's executable behind them.

#include "AppInfo.h"
#include "AppLink/AppLinkManager.h"
#include "ConfigFile.h"
#include "ConfigFileManager.h"
#include "EngineRunner.h"
#include "Timer.h"
#include "Utils/Utils.h"
#include "platform/desktop/DisplayQuery.h"
#include "tests/mapper/ConfigFolderTest.h"
#include "tests/mapper/enginerunner/RunnerSupport.h"

#include <QFileInfo>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// GoogleTest before Xlib, which defines None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// X requests in a wait are repeated no more often than this.
constexpr auto kXPoll = 5ms;

class EngineRunnerX11Test : public ConfigFolderTest {
protected:
    void SetUp() override {
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "needs DISPLAY";
        ConfigFolderTest::SetUp();
    }
    void TearDown() override {
        runner_.reset();
        ConfigFolderTest::TearDown();
        if (display_) XCloseDisplay(display_);
    }

    // A top-level window; with a process id, it names this process, else its _NET_WM_PID names
    // none (without the property the X server would tell that this process made it).
    Window CreateWindow(const char* title, bool withProcessId) {
        const Window window =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 50, 50, 200, 100, 0, 0, 0);
        XStoreName(display_, window, title);
        {
            const unsigned long pid = withProcessId ? getpid() : 0;
            XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False),
                            XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&pid), 1);
        }
        // A window manager that is still starting may miss the first map request.
        int tries = 0;
        EXPECT_TRUE(WaitUntil(
            [&] {
                if (tries++ % 100 == 0) XMapRaised(display_, window);
                XWindowAttributes attributes;
                XGetWindowAttributes(display_, window, &attributes);
                return attributes.map_state == IsViewable;
            },
            EventLimit, kXPoll));
        return window;
    }
    // Focuses the window until the window manager names it the active one.
    bool BringToFront(Window window) {
        platform::desktop::DisplayQuery query;
        return WaitUntil(
            [&] {
                XSetInputFocus(display_, window, RevertToParent, CurrentTime);
                XSync(display_, False);
                return query.foregroundWindow() == window;
            },
            EventLimit, kXPoll);
    }

    Display* display_ = nullptr;
    TNoPrompts prompts_;
    std::unique_ptr<TEngineRunner> runner_;
};

TEST_F(EngineRunnerX11Test, ApplicationLinkSwitchesWhenTheLinkedProgramComesToTheFront) {
    for (const char* name : {"Default", "Linked"}) {
        TConfigFile profile;
        ASSERT_TRUE(profile.Save(Dir() + QString::fromLatin1(name) + QStringLiteral(".cfg")));
    }
    info_->FileName = QStringLiteral("Default");
    const std::optional<QString> self = platform::desktop::processImagePath(getpid());
    ASSERT_TRUE(self);
    const Window unnamed = CreateWindow("No process", false);
    const Window linked = CreateWindow("This test", true);
    ASSERT_TRUE(BringToFront(unnamed));

    runner_ = std::make_unique<TEngineRunner>(&prompts_, nullptr, nullptr);
    ASSERT_TRUE(runner_->Start());
    {
        const std::lock_guard lock(csTimer);
        AppLinkManager->Items.emplace_back(QStringLiteral("This test"), QStringLiteral("Linked"),
                                           QFileInfo(*self).fileName());
    }
    runner_->StartTimer();
    ASSERT_TRUE(BringToFront(linked));
    EXPECT_TRUE(WaitUntil([&] { return CurrentName() == QStringLiteral("Linked"); }));
    // A window that names no process counts as the desktop: no link, back to the hand's choice.
    ASSERT_TRUE(BringToFront(unnamed));
    EXPECT_TRUE(WaitUntil([&] { return CurrentName() == QStringLiteral("Default"); }));
}

}  // namespace
