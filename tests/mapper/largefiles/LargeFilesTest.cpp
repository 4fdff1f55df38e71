// A settings file, profile or link file padded past any real size must not stall the start, nor
// may one that cannot be read cost the user its content: it is not read, the defaults hold, and no
// later save replaces what the user has there. No save makes a file the next start would refuse.

#include "AppInfo.h"
#include "AppLink/AppLinkManager.h"
#include "ConfigFile.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Text.h"

#include "Utils/Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <sys/stat.h>

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class LargeFiles : public ::testing::Test {
public:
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

// What the program reads and saves of each file, as it does it. load tells whether the head's value
// was read; save changes something, saves, and returns what the user is told of a failed save.
struct Kind {
    const char* name;
    QByteArray head;
    qint64 limit;
    std::function<bool(const QString& path)> load;
    std::function<QString(const QString& path)> save;
    // The log line of a refused file; %1 stands for its path, %2 for why.
    QString refused;
    // A line that the program keeps as it is, and the start of one to fill up to the limit.
    QString filler;
    QString lastFiller;
};

QString toldFailure() {
    const std::vector<TWriteFailure> told = TakeWriteFailures();
    return told.empty() ? QString() : told.front().Why;
}

std::vector<Kind> kinds(LargeFiles& test) {
    return {
        {"p.cfg", "[General]\r\nFileVersion=57\r\nThreshold=55\r\n",
         platform::ini::IniFile::MaxFileSize,
         [](const QString& path) {
             TConfigFile profile;
             profile.Load(path);
             EXPECT_TRUE(profile.Threshold == 55 || (profile.Threshold == 20 && !profile.Modified));
             return profile.Threshold == 55;
         },
         [](const QString& path) {
             TConfigFile profile;
             profile.Load(path);
             profile.Threshold = 60;
             profile.Modified = true;
             TakeWriteFailures();
             const bool saved = profile.Save(path);
             EXPECT_NE(saved, profile.Modified);
             return toldFailure();
         },
         u"Failed to read ConfigFile \"%1\": %2"_qs, u";filler kept as written"_qs, u";"_qs},
        {"AppLink.dat",
         platform::text::encodeUtf16LEWithBom(u"AppLinkData\r\n46\r\n2\r\nDesk\r\nA|B|/x\r\n"_qs),
         TAppLinkManager::MaxFileSize,
         [&test](const QString&) {
             TAppLinkManager links;
             links.Load(test.dir);
             const bool read = !links.Items.empty() && links.Items.front().Path == u"/x"_qs &&
                               links.DefaultBehavior == 2;
             EXPECT_TRUE(read || (links.Items.empty() && links.DefaultBehavior == 1));
             return read;
         },
         [&test](const QString&) {
             TAppLinkManager links;
             links.Load(test.dir);
             links.Items.emplace_back(u"New"_qs, u"C"_qs, u"/y"_qs);
             QString why;
             const bool saved = links.Save(test.dir, &why);
             EXPECT_EQ(saved, why.isEmpty());
             return why;
         },
         u"Failed to open \"AppLink.dat\": %2"_qs, u"Filler|Prof|/usr/bin/filler"_qs, u"L|P|/"_qs},
        {"Marvokin.ini", "[LastStatus]\r\nWindowWidth=800\r\n", platform::ini::IniFile::MaxFileSize,
         [&test](const QString&) {
             test.start();
             EXPECT_EQ(test.info->LoadIniFile(), 0);
             EXPECT_TRUE(test.info->WindowWidth == 800 || test.info->WindowWidth == 710);
             return test.info->WindowWidth == 800;
         },
         [&test](const QString&) {
             test.start();
             EXPECT_EQ(test.info->LoadIniFile(), 0);
             test.info->WindowWidth = 900;
             TakeWriteFailures();
             test.info->SaveIniFile();
             return toldFailure();
         },
         u"Failed to read \"%1\": %2. The defaults are used."_qs, u";filler kept as written"_qs,
         u";"_qs},
    };
}

// A save replaces the file: the name then leads to another one.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(LargeFiles, PastTheLimitOrUnreadableTheDefaultsHoldAndASaveLeavesTheFile) {
    const struct Way {
        const char* name;
        bool read;
        QString reason;
        // Makes the file of the kind at path.
        std::function<void(LargeFiles&, const Kind&, const QString& path)> make;
    } ways[] = {
        {"at the limit",
         true,
         {},
         [](LargeFiles& test, const Kind& kind, const QString&) {
             test.write(QString::fromLatin1(kind.name), kind.head, kind.limit);
         }},
        {"past the limit", false, u"The file is larger than 4 MB"_qs,
         [](LargeFiles& test, const Kind& kind, const QString&) {
             test.write(QString::fromLatin1(kind.name), kind.head, kind.limit + 1);
         }},
        // There, but it cannot be read.
        {"a loop of links", false, QString::fromLocal8Bit(std::strerror(ELOOP)),
         [](LargeFiles&, const Kind& kind, const QString& path) {
             QFile::remove(path);
             ASSERT_TRUE(QFile::link(QString::fromLatin1(kind.name), path));
         }},
    };
    for (const Kind& kind : kinds(*this)) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(kind.name) + ", " + way.name);
            const QString path = dir + QString::fromLatin1(kind.name);
            way.make(*this, kind, path);
            const QByteArray before = readFile(path);
            const bool link = QFileInfo(path).isSymLink();
            const ino_t inode = inodeOf(path);
            EXPECT_EQ(kind.load(path), way.read);
            kind.save(path);
            EXPECT_EQ(inodeOf(path) != inode, way.read) << "whether the file was written";
            if (way.read) continue;
            EXPECT_TRUE(readFile(path) == before) << "the file was replaced";
            EXPECT_EQ(QFileInfo(path).isSymLink(), link) << "the link was replaced";
            const QByteArray line = QString(kind.refused)
                                        .replace(u"%1"_qs, path)
                                        .replace(u"%2"_qs, way.reason)
                                        .toUtf8();
            EXPECT_TRUE(readFile(dir + QStringLiteral("Marvokin.log")).contains(line))
                << line.toStdString();
        }
    }
}

// A file at the limit that a save would make larger: the next start would refuse it and fall back
// to the defaults for good, so the save is refused as any failed save is, the file kept.
TEST_F(LargeFiles, ASaveThatWouldPassTheLimitIsRefusedAndTheFileKept) {
    for (const Kind& kind : kinds(*this)) {
        SCOPED_TRACE(kind.name);
        const QString path = dir + QString::fromLatin1(kind.name);
        // Short lines that the program keeps as they are fill the file to its limit.
        const bool utf16 = kind.head.startsWith("\xFF\xFE");
        const auto encoded = [utf16](const QString& text) {
            return utf16 ? QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)
                         : text.toLatin1();
        };
        const qsizetype unit = utf16 ? 2 : 1;
        const QByteArray line = encoded(kind.filler + u"\r\n"_qs);
        QByteArray full = kind.head;
        while (full.size() + line.size() + 80 * unit <= kind.limit) full += line;
        const qsizetype rest = (kind.limit - full.size()) / unit - kind.lastFiller.size() - 2;
        full += encoded(kind.lastFiller + QString(rest, u'x') + u"\r\n"_qs);
        ASSERT_EQ(full.size(), kind.limit);
        writeFile(path, full);

        EXPECT_TRUE(kind.load(path));
        EXPECT_EQ(kind.save(path), u"The file would be larger than 4 MB"_qs);
        EXPECT_TRUE(readFile(path) == full) << "the file was replaced";
        EXPECT_TRUE(kind.load(path)) << "the file is read at the next start";
    }
}

}  // namespace
