#pragma once
// A settings object, a log and a profile list over a folder of their own, as the program
// entry and the main window make them, without the main window.

#include "AppInfo.h"
#include "ConfigFile.h"
#include "ConfigFileManager.h"
#include "Utils/LogFile.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <cstdlib>
#include <functional>
#include <memory>

// Processes events until the condition holds or the time is up; whether it holds.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "dialogs_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        App();
        ASSERT_TRUE(dir_.isValid());
        info_ =
            std::make_unique<TApplicationInfo>(Dir() + QStringLiteral("Marvokin"), QStringList());
        info_->ConfigDir = Dir();
        info_->IniFile = Dir() + QStringLiteral("Marvokin.ini");
        AppInfo = info_.get();
    }
    void TearDown() override {
        delete ConfigFileManager;
        ConfigFileManager = nullptr;
        AppInfo = nullptr;
    }

    QString Dir() const { return dir_.path() + QLatin1Char('/'); }
    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(Dir() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void WriteProfile(const QString& name, const TConfigFile& profile) {
        TConfigFile copy = profile;
        ASSERT_TRUE(copy.Save(Dir() + name + QStringLiteral(".cfg")));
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

    QTemporaryDir dir_;
    std::unique_ptr<TApplicationInfo> info_;
};
