#pragma once
// A settings object, a log and a profile list over a folder of their own, as the program
// entry and the main window make them, without the main window.

#include "ConfigFileManager.h"
#include "Utils/LogFile.h"
#include "tests/mapper/ConfigFolderTest.h"
#include "tests/support/EventLimit.h"
#include "tests/support/QtApplication.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cstdlib>
#include <functional>

// Processes events until the condition holds or the time is up; whether it holds.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = EventLimitMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class DialogFixture : public ConfigFolderTest {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        App();
        ConfigFolderTest::SetUp();
    }
    void TearDown() override {
        delete ConfigFileManager;
        ConfigFileManager = nullptr;
        ConfigFolderTest::TearDown();
    }

    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(Dir() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The profile list of the folder, the first profile current.
    void OpenProfiles() {
        ConfigFileManager = new TConfigFileManager();
        ConfigFileManager->Init();
    }
    QByteArray Log() const {
        QFile log(Dir() + QStringLiteral("Marvokin.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
};
