// The generator must write the same bytes on every run, so the data never changes unless its code
// does.

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Maps each file and folder under root, by relative path, to the hex SHA-256 of its contents.
// Folders get the marker "folder", so an empty folder still has to appear in both runs.
std::map<QString, QByteArray> digests(const QString& root) {
    std::map<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QByteArray digest = "folder";
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        out[QDir(root).relativeFilePath(path)] = digest;
    }
    return out;
}

bool generate(const QString& folder) {
    QProcess process;
    // TANKDATA_EXE is a string literal macro giving the generator's path. The output folder is its
    // only argument.
    process.start(QStringLiteral(TANKDATA_EXE), {folder});
    // The run counts as successful only if the generator finishes within two minutes, exits
    // normally and returns code 0. A hang or crash fails the test.
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

}  // namespace

TEST(Determinism, TwoRunsWriteIdenticalFiles) {
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    ASSERT_TRUE(generate(first.path()));
    ASSERT_TRUE(generate(second.path()));
    const auto a = digests(first.path()), b = digests(second.path());
    // These checks confirm that the generator really produced its output tree, including the empty
    // "Save" folder, before the two runs are compared.
    EXPECT_GT(a.size(), 60u);
    EXPECT_EQ(a.count(QStringLiteral("Save")), 1u);
    EXPECT_EQ(a.count(QStringLiteral("Map/StageWin.BMP")), 1u);
    EXPECT_EQ(a.count(QStringLiteral("Wave/StageLose.wav")), 1u);
    EXPECT_EQ(a.count(QStringLiteral("Res/ImageList.txt")), 1u);
    for (const auto& [name, digest] : a) {
        ASSERT_TRUE(b.count(name)) << name.toStdString();
        EXPECT_EQ(digest, b.at(name)) << name.toStdString();
    }
    // The loop checks only that every name in a is also in b, so the size comparison catches files
    // that exist only in b.
    EXPECT_EQ(a.size(), b.size());
}
