// A settings file, profile or link file padded past any real size must not stall the start: it is
// not read, the defaults hold, and no later save replaces what the user has there.

#include "AppInfo.h"
#include "AppLink/AppLinkManager.h"
#include "ConfigFile.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LargeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        dir = root.filePath(QStringLiteral("bin/"));
        const QString run = root.filePath(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkpath(dir) && QDir().mkpath(run));
        chmod(QFile::encodeName(run).constData(), 0700);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
        qunsetenv("MARVOKIN_INIFILEPATH");
        start();
    }
    // A fresh start; the settings object opens the log of the folder.
    void start() {
        info.reset();
        info = std::make_unique<TApplicationInfo>(dir + QStringLiteral("Marvokin"), QStringList());
        AppInfo = info.get();
    }
    void TearDown() override { AppInfo = nullptr; }

    // The head, then zero bytes (a hole, so the test writes little) up to size.
    QString write(const QString& name, const QByteArray& head, qint64 size) const {
        const QString path = dir + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(head), head.size());
        EXPECT_TRUE(file.resize(size));
        return path;
    }

    QTemporaryDir root;
    QString dir;
    std::unique_ptr<TApplicationInfo> info;
};

TEST_F(LargeFiles, PastTheLimitTheDefaultsHoldAndASaveLeavesTheFile) {
    struct Kind {
        const char* name;
        QByteArray head;
        qint64 limit;
        // Loads the file as the program does and tells whether the head's value was read; then
        // changes something and saves as the program would.
        std::function<bool(const QString& path)> loadAndSave;
        // The log line of a refused file; %1 stands for its path.
        QString logged;
    };
    const Kind kinds[] = {
        {"p.cfg", "[General]\r\nFileVersion=57\r\nThreshold=55\r\n",
         platform::ini::IniFile::MaxFileSize,
         [](const QString& path) {
             TConfigFile profile;
             profile.Load(path);
             const bool read = profile.Threshold == 55;
             EXPECT_TRUE(read || (profile.Threshold == 20 && !profile.Modified));
             profile.Threshold = 60;
             profile.Modified = true;
             EXPECT_EQ(profile.Save(path), read);
             EXPECT_NE(profile.Modified, read);
             return read;
         },
         u"Failed to read ConfigFile \"%1\": The file is larger than 4 MB"_qs},
        {"AppLink.dat",
         platform::text::encodeUtf16LEWithBom(u"AppLinkData\r\n46\r\n2\r\nDesk\r\nA|B|/x\r\n"_qs),
         TAppLinkManager::MaxFileSize,
         [this](const QString&) {
             TAppLinkManager links;
             links.Load(dir);
             const bool read = links.Items.size() == 1 && links.DefaultBehavior == 2;
             EXPECT_TRUE(read || (links.Items.empty() && links.DefaultBehavior == 1));
             links.Items.emplace_back(u"New"_qs, u"C"_qs, u"/y"_qs);
             QString why;
             EXPECT_EQ(links.Save(dir, &why), read) << why.toStdString();
             return read;
         },
         u"Failed to open \"AppLink.dat\": The file is larger than 4 MB"_qs},
        {"Marvokin.ini", "[LastStatus]\r\nWindowWidth=800\r\n", platform::ini::IniFile::MaxFileSize,
         [this](const QString&) {
             start();
             EXPECT_EQ(info->LoadIniFile(), 0);
             const bool read = info->WindowWidth == 800;
             EXPECT_TRUE(read || info->WindowWidth == 710);
             info->WindowWidth = 900;
             info->SaveIniFile();
             return read;
         },
         u"Failed to read \"%1\": The file is larger than 4 MB. The defaults are used."_qs},
    };
    for (const Kind& kind : kinds) {
        for (const qint64 size : {kind.limit, kind.limit + 1}) {
            SCOPED_TRACE(std::string(kind.name) + " of " + std::to_string(size) + " bytes");
            const QString path = write(QString::fromLatin1(kind.name), kind.head, size);
            const QByteArray before = readFile(path);
            const bool past = size > kind.limit;
            EXPECT_EQ(kind.loadAndSave(path), !past);
            if (!past) continue;
            EXPECT_TRUE(readFile(path) == before) << "the file was replaced";
            const QByteArray line = QString(kind.logged).replace(u"%1"_qs, path).toUtf8();
            EXPECT_TRUE(readFile(dir + QStringLiteral("Marvokin.log")).contains(line))
                << line.toStdString();
        }
    }
}

}  // namespace
