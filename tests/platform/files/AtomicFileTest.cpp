/*
 * Checks writeAtomically from the outside. A write either fully replaces the file or leaves the
 * old one whole with nothing beside it. Files their owner may not write are refused with EACCES,
 * and links are written through. Names up to 255 bytes save and read back. Temporaries left by a
 * killed writer are removed by the next write only if they are regular, unlocked files named to
 * the exact pattern. The helpers read contents, list every directory entry and take lstat modes,
 * so that strays and changed permissions show up.
 */
#include "platform/files/AtomicFile.h"

#include "tests/support/WriteLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

using platform::files::writeAtomically;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // "(missing)" makes a vanished file compare unequal to any expected content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QStringList Entries(const QTemporaryDir& dir) {
    // Hidden and system entries are listed too, so a leftover temporary cannot escape the count;
    // sorting by name keeps list comparisons stable.
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                   QDir::Name);
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    // lstat reports a link itself rather than its target; 0 means the path could not be examined.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

TEST(WriteAtomically, ReplacesTheFileOrLeavesItWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("table.dat");
    ASSERT_TRUE(writeAtomically(path, "old content"));
    EXPECT_EQ(ReadAll(path), "old content");

    // Cut after 16 bytes: the old file stays, and nothing is left beside it.
    const QByteArray longer(4096, 'x');
    // With the file size capped at 16 bytes, the 4096-byte write fails part way, while the old
    // content and a lone directory entry remain.
    testsupport::RunWithFileSizeLimit([&] { writeAtomically(path, longer); }, 16);
    EXPECT_EQ(ReadAll(path), "old content");
    EXPECT_EQ(Entries(dir), QStringList{"table.dat"});

    ASSERT_TRUE(writeAtomically(path, longer));
    EXPECT_EQ(ReadAll(path), longer);

    QString error;
    // A missing parent directory fails and fills in the error text.
    EXPECT_FALSE(writeAtomically(dir.filePath("missing/table.dat"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

// A file that its owner may not write stays as it is, for root as well; a link is followed to the
// file it names and stays a link.
TEST(WriteAtomically, LeavesReadOnlyFilesAsTheyAre) {
    // Only the owner's write bit counts, so 0466 is refused even though others may write. Through
    // a link, the target's mode decides, and the link survives either way.
    const struct {
        const char* what;
        mode_t mode;
        bool throughLink;
        bool replaced;
    } cases[] = {
        {"read-only for all", 0444, false, false},
        {"read-only for its owner", 0400, false, false},
        {"only others may write", 0466, false, false},
        {"read-only behind a link", 0444, true, false},
        {"writable behind a link", 0644, true, true},
        {"writable", 0600, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath("scores.dat");
        const QString link = dir.filePath("link.dat");
        ASSERT_TRUE(writeAtomically(file, "kept"));
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.mode), 0);
        ASSERT_TRUE(!c.throughLink || QFile::link(file, link));

        QString error;
        EXPECT_EQ(writeAtomically(c.throughLink ? link : file, "new", &error), c.replaced);
        EXPECT_EQ(ReadAll(file), c.replaced ? "new" : "kept");
        // A replaced file keeps the mode it had before, and a refused one is not touched.
        EXPECT_EQ(ModeOf(file), S_IFREG | c.mode);
        EXPECT_EQ(error, c.replaced ? QString() : QString::fromLocal8Bit(std::strerror(EACCES)));
        EXPECT_EQ(QFileInfo(link).isSymLink(), c.throughLink);
        EXPECT_EQ(Entries(dir).size(), c.throughLink ? 2 : 1)
            << Entries(dir).join(u' ').toStdString();
    }
}

// Names up to the file system's limit save and read back, the longest too, whose temporary name
// has to be shorter than theirs.
TEST(WriteAtomically, SavesNamesOfEveryLength) {
    const QString wide = QString(85, QChar(0x699C));  // 255 bytes in UTF-8
    // Temporaries add a dot, eight hex digits and ".tmp", 13 bytes in all. So 242 bytes is the
    // longest name whose temporary fits in 255, and every longer name needs a shortened one. The
    // last two names are 254 and 253 bytes made mostly of three-byte characters.
    const QString names[] = {
        QString(1, u'n'),
        QString(200, u'n'),
        QString(242, u'n'),
        QString(243, u'n'),
        QString(250, u'n'),
        QString(254, u'n'),
        QString(255, u'n'),
        wide,
        QStringLiteral("xx") + wide.left(84),
        QStringLiteral("x") + wide.left(84),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(name);
        // The first write creates the file and the second replaces it, which exercises both paths.
        for (const QByteArray content : {"first", "second"}) {
            QString error;
            EXPECT_TRUE(writeAtomically(path, content, &error)) << error.toStdString();
            EXPECT_EQ(ReadAll(path), content);
        }
        EXPECT_EQ(Entries(dir), QStringList{name});
    }
}

// A writer ended half way leaves its temporary file; the next write of the same file takes it
// away, whatever the length of the name.
TEST(WriteAtomically, TheNextWriteRemovesWhatAKilledWriterLeft) {
    for (const QString& name : {QStringLiteral("table.dat"), QStringLiteral("table.tmp"),
                                QString(255, u'n'), QString(85, QChar(0x699C))}) {
        SCOPED_TRACE(name.left(12).toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(name);
        ASSERT_TRUE(writeAtomically(path, "old"));
        // ProcessEnds kills the writer at the limit, so its temporary stays behind as the second
        // entry.
        testsupport::RunWithFileSizeLimit([&] { writeAtomically(path, QByteArray(64, 'x')); }, 16,
                                          testsupport::TPastTheLimit::ProcessEnds);
        ASSERT_EQ(Entries(dir).size(), 2) << "the writer was ended half way";
        EXPECT_EQ(ReadAll(path), "old");

        ASSERT_TRUE(writeAtomically(path, "new"));
        EXPECT_EQ(ReadAll(path), "new");
        EXPECT_EQ(Entries(dir), QStringList{name});
    }
}

// Only regular files named as this file's temporaries, and not in use by a live writer, are
// taken; what merely looks like one stays.
TEST(WriteAtomically, TakesOnlyItsOwnDeadTemporaries) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const char* name) { return dir.filePath(QLatin1String(name)); };
    // Held stands for a live writer: the file is created exclusively and kept under an exclusive
    // flock until the test ends.
    enum Kind { File, Link, Folder, Held };
    const struct {
        const char* name;
        Kind kind;
        bool taken;
    } entries[] = {
        {"table.dat.0badf00d.tmp", File, true},
        {"table.dat.00000001.tmp", File, true},
        {"table.dat.cafe0000.tmp", Held, false},
        {"table.dat.abcd0000.tmp", Link, false},
        {"table.dat.beef0000.tmp", Folder, false},
        // A user's own files that only look alike.
        {"table.dat.1.tmp", File, false},
        {"table.dat.cafe.tmp", File, false},
        {"table.dat.1a2b3c4.tmp", File, false},
        {"table.dat.1a2b3c4d.tmp.bak", File, false},
        {"table.dat.1a2b3c4d5.tmp", File, false},
        {"table.dat.ABCD0000.tmp", File, false},
        {"table.dat..tmp", File, false},
        {"table.dat.12g40000.tmp", File, false},
        {"table.dat.tmp", File, false},
        {"table.dat-1a2b3c4d.tmp", File, false},
        {"table.da.1a2b3c4d.tmp", File, false},
        {"other.dat.1a2b3c4d.tmp", File, false},
        {"xtable.dat.1a2b3c4d.tmp", File, false},
    };
    ASSERT_TRUE(writeAtomically(at("table.dat"), "old"));
    ASSERT_TRUE(writeAtomically(at("other.dat"), "linked"));
    int held = -1;
    for (const auto& e : entries) {
        switch (e.kind) {
            case File:
                ASSERT_TRUE(writeAtomically(at(e.name), "left"));
                break;
            case Link:
                ASSERT_TRUE(QFile::link(at("other.dat"), at(e.name)));
                break;
            case Folder:
                ASSERT_TRUE(QDir().mkdir(at(e.name)));
                break;
            case Held:
                held = ::open(QFile::encodeName(at(e.name)).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                ASSERT_GE(held, 0);
                ASSERT_EQ(::flock(held, LOCK_EX), 0);
                break;
        }
    }
    ASSERT_TRUE(writeAtomically(at("table.dat"), "new"));
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        // isSymLink catches a link whose target is gone, which exists() alone would miss.
        EXPECT_NE(QFileInfo(at(e.name)).exists() || QFileInfo(at(e.name)).isSymLink(), e.taken);
    }
    EXPECT_EQ(ReadAll(at("table.dat")), "new");
    // Removing nothing through the link leaves its target as it was.
    EXPECT_EQ(ReadAll(at("other.dat")), "linked");
    ::close(held);
}

}  // namespace
