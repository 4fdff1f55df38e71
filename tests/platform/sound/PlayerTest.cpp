#include "platform/sound/Player.h"
#include "tests/support/EventLimit.h"
#include "tests/support/SilentWave.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

using platform::sound::Player;
using testsupport::SilentWave;

namespace {

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(dir_.isValid());
    }
    QString Write(const char* name, const QByteArray& bytes) {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir_;
};

TEST_F(PlayerTest, ANewSoundReplacesTheOneThatPlaysAndStopEndsIt) {
    Player player;
    const QString first = Write("long one.wav", SilentWave(22050 * 30));
    const QString second = Write("second.wav", SilentWave(22050 * 30));
    ASSERT_TRUE(player.play(first));
    EXPECT_TRUE(player.playing());
    ASSERT_TRUE(player.play(second));
    EXPECT_TRUE(player.playing());
    player.stopAll();
    EXPECT_FALSE(player.playing());
    player.stopAll();
    EXPECT_FALSE(player.playing());
}

TEST_F(PlayerTest, AShortSoundEndsByItself) {
    Player player;
    ASSERT_TRUE(player.play(Write("short.wav", SilentWave(2205))));
    const QDeadlineTimer deadline(EventLimit);
    while (player.playing() && !deadline.hasExpired()) QThread::msleep(10);
    EXPECT_FALSE(player.playing());
}

TEST_F(PlayerTest, WhatCannotBePlayedStopsTheOldSoundAndPlaysNothing) {
    const QString playing = Write("playing.wav", SilentWave(22050 * 30));
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"missing", dir_.filePath(QStringLiteral("missing.wav"))},
        {"empty", Write("empty.wav", {})},
        {"garbage", Write("garbage.mp3", QByteArray(4096, '\x5a'))},
        {"cut header", Write("cut.wav", SilentWave(22050).left(20))},
        {"folder", dir_.path()},
    };
    Player player;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(player.play(playing));
        EXPECT_FALSE(player.play(c.path));
        EXPECT_FALSE(player.playing());
    }
}

}  // namespace
