#include "platform/files/AtomicFile.h"

#include "tests/support/WriteLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

TEST(WriteAtomically, ReplacesTheFileOrLeavesItWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("table.dat");
    ASSERT_TRUE(platform::files::writeAtomically(path, "old content"));
    EXPECT_EQ(ReadAll(path), "old content");

    // Cut after 16 bytes: the old file stays, and nothing is left beside it.
    const QByteArray longer(4096, 'x');
    testsupport::RunWithFileSizeLimit([&] { platform::files::writeAtomically(path, longer); }, 16);
    EXPECT_EQ(ReadAll(path), "old content");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"table.dat"});

    ASSERT_TRUE(platform::files::writeAtomically(path, longer));
    EXPECT_EQ(ReadAll(path), longer);

    QString error;
    EXPECT_FALSE(platform::files::writeAtomically(dir.filePath("missing/table.dat"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
