#pragma once
// A test over a folder of its own for the program's files: the settings object over it,
// installed as AppInfo, as the program entry makes it.

#include "AppInfo.h"
#include "ConfigFile.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

class ConfigFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        info_ =
            std::make_unique<TApplicationInfo>(Dir() + QStringLiteral("Marvokin"), QStringList());
        info_->ConfigDir = Dir();
        info_->IniFile = Dir() + QStringLiteral("Marvokin.ini");
        AppInfo = info_.get();
    }
    void TearDown() override { AppInfo = nullptr; }

    QString Dir() const { return dir_.path() + QLatin1Char('/'); }
    void WriteProfile(const QString& name, const TConfigFile& profile = TConfigFile()) {
        TConfigFile copy = profile;
        ASSERT_TRUE(copy.Save(Dir() + name + QStringLiteral(".cfg")));
    }

    QTemporaryDir dir_;
    std::unique_ptr<TApplicationInfo> info_;
};
