/*
 * Checks that each reader of user-supplied files treats a named pipe or a folder in a file's place
 * as missing and returns promptly, rather than blocking on it. The readers covered are the INI
 * reader, openRegularFile, the wave loader and the sound player. For each reader the test creates
 * one pipe and one folder. It runs the reader on each path in a separate thread and gives it
 * EventLimit to finish. A reader still blocked after that is counted as a failure, and the pipe is
 * then opened for writing so the stuck thread can end.
 */
#include "platform/dx/Sound.h"
#include "platform/files/RegularFile.h"
#include "platform/ini/IniFile.h"
#include "platform/sound/Player.h"
#include "tests/support/EventLimit.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Profiles, settings and sounds come from folders the user or another program may fill; a pipe
// or a folder under a file's name must read as missing, never keep the reader waiting.
TEST(RegularFile, PipesAndFoldersReadAsMissingInEveryReader) {
    // The dummy SDL audio driver lets the Player start on machines with no sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::sound::Player player;
    const struct {
        const char* name;
        std::function<bool(const QString&)> readsAsMissing;
    } readers[] = {
        {"profile.ini",
         [](const QString& path) { return platform::ini::IniFile(path).readSections().isEmpty(); }},
        {"plain.txt",
         [](const QString& path) {
             QFile file;
             return !platform::files::openRegularFile(file, path);
         }},
        {"sound.wav",
         [](const QString& path) {
             return !platform::dx::TWaveCollectionItem().LoadFromFile(path);
         }},
        {"notice.wav", [&player](const QString& path) { return !player.play(path); }},
    };
    for (const auto& reader : readers) {
        // The reader's own file name is kept as a suffix, so each reader sees the extension it
        // expects on both the pipe and the folder.
        const QString pipe = dir.filePath(QStringLiteral("pipe-") + QLatin1String(reader.name));
        const QString folder = dir.filePath(QStringLiteral("folder-") + QLatin1String(reader.name));
        ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& path : {pipe, folder}) {
            // Reading runs on its own thread because opening a FIFO for reading blocks until a
            // writer appears, and a blocked reader would hang the test instead of failing it.
            auto reading = std::async(std::launch::async, reader.readsAsMissing, path);
            if (reading.wait_for(EventLimit) != std::future_status::ready) {
                // Let the stuck reader go so the test can end.
                const int writer =
                    ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                ADD_FAILURE() << reader.name << ": the reader waits on " << path.toStdString();
                if (writer >= 0) ::close(writer);
            }
            // get() waits for the reader, so it returns only once the thread has finished, whether
            // it finished on time or was released above.
            EXPECT_TRUE(reading.get()) << reader.name << " " << path.toStdString();
        }
    }
}

}  // namespace
