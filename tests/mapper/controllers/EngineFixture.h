/*
 * Test scaffolding for the controller engine. ControllerFixture gives each test a TApplicationInfo
 * rooted in a temporary folder, an empty profile and initialised input devices. EngineFixture adds
 * a TTestHost as the engine host and points all four event-output modes at one
 * RecordingSynthesizer. Tests drive virtual devices, call Tick to run ProcessJoysticks, and read
 * the recorder through TakeKeys. SetUp clears the engine's global press state, and TearDown
 * releases held output before unhooking the host and synthesizers, so global state does not carry
 * from one test into the next.
 */
#pragma once
// A settings object in a private folder, controllers through virtual devices, every output
// back-end recording into one list, and a host that stands in for the program's windows and
// profile manager.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

#include "AppInfo.h"
#include "ConfigFile.h"
#include "Engine.h"
#include "Eventimpl.h"
#include "JoystickDI.h"
#include "platform/input/Input.h"
#include "platform/input/VirtualDevices.h"
#include "platform/output/RecordingSynthesizer.h"

// Records every request the engine makes of its host instead of acting on it; CurrentProfile
// returns whatever the test stores in current.
class TTestHost final : public TEngineHost {
public:
    TConfigFile* CurrentProfile() override { return current; }
    void LoadConfigFile(const QString& name) override { loads.push_back(name); }
    void OnTargetWindowChanged(const QString& path, const QString& title) override {
        targets.emplace_back(path, title);
    }
    void PostToMainWindow(std::uint32_t message) override { mainMessages.push_back(message); }
    void PostToDeviceDialog(std::uint32_t message) override { dialogMessages.push_back(message); }

    TConfigFile* current = nullptr;
    std::vector<QString> loads;
    std::vector<std::pair<QString, QString>> targets;
    std::vector<std::uint32_t> mainMessages;
    std::vector<std::uint32_t> dialogMessages;
};

// A settings object in a private folder, a default profile and the controller subsystem.
class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The settings live under the temporary folder, so each test starts from defaults and the
        // log file is written there too.
        appInfo = std::make_unique<TApplicationInfo>(dir.filePath("Marvokin"), QStringList{});
        // AppInfo is a global the engine reads; TearDown sets it back to null only after the
        // devices are shut down.
        AppInfo = appInfo.get();
        profile = std::make_unique<TConfigFile>();
        ASSERT_TRUE(InitInputDevices());
    }
    void TearDown() override {
        DeinitInputDevices();
        AppInfo = nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<TApplicationInfo> appInfo;
    std::unique_ptr<TConfigFile> profile;
};

class EngineFixture : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        host.current = profile.get();
        SetEngineHost(&host);
        // Modes 0 to 3 all write to the same recorder, so a test sees the output whichever key
        // send mode the profile selects.
        for (int mode = 0; mode < 4; ++mode) GetEventImplForMode(mode)->SetSynthesizer(&recorder);
        CurrentEvent = GetSendEventEventImpl();
        TickCount = 0;
        LastConfig = nullptr;
        SpringActive = false;
        // These arrays are globals and would keep the previous test's values unless they are
        // cleared here.
        for (int u = 0; u < MaxJoysticks; ++u) {
            AnyButtonPressed[u] = 0;
            for (int i = 0; i < NumButtons; ++i) {
                ButtonPressed[u][i] = 0;
                ButtonPressTick[u][i] = 0;
            }
        }
        ResetActiveJoysticks();
    }

    void TearDown() override {
        // Held keys are released while the recorder and host are still attached, so no key stays
        // down into the next test.
        ReleaseAllOutput();
        SetEngineHost(nullptr);
        for (int mode = 0; mode < 4; ++mode) GetEventImplForMode(mode)->SetSynthesizer(nullptr);
        ControllerFixture::TearDown();
    }
    // One tick of the engine, as the timer runs it.
    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            // The counter rises before processing, so the first Tick runs with TickCount 1.
            ++TickCount;
            ProcessJoysticks();
        }
    }

    TJoyButton& Button(int joystick, int slot) {
        return profile->Joysticks[joystick].Buttons[slot];
    }
    void AssignShift(int joystick, int slot, int target) {
        TJoyButton& button = Button(joystick, slot);
        button.Type = ButtonTypeShift;
        button.JoystickIndex = target;
    }
    void AssignKey(int joystick, int slot, std::int32_t key) {
        TJoyButton& button = Button(joystick, slot);
        button.Type = ButtonTypeKeyboard;
        button.Keys[0][0] = key;
        button.Prepare();
    }

    // Key events recorded since the last call: +vk for down, -vk for up.
    std::vector<int> TakeKeys() {
        std::vector<int> keys;
        for (const auto& e : recorder.events) {
            if (e.kind != platform::output::RecordedEvent::Kind::Key) continue;
            keys.push_back(e.flags & platform::output::KEYEVENTF_KEYUP ? -int{e.vk} : int{e.vk});
        }
        // This clears mouse and every other recorded event too, not only key events.
        recorder.events.clear();
        return keys;
    }

    TTestHost host;
    platform::output::RecordingSynthesizer recorder;
};
