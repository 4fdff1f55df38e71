/*
 * Tests TProfileNotice, which after a profile change shows the current profile's picture in a
 * TImageForm, plays a sound and sends a balloon, each following the AppInfo settings. It reports a
 * picture that cannot be read through a callback. The fixture fills the folder with a picture, two
 * long silent waves and a broken picture, writes one profile "Alpha", and opens the profile list
 * so CurrentConfig exists. Each case reads only the log lines its own Run added. The last test
 * checks NoticeFileName, the rule for storing a picked file relative to the configuration folder.
 */
#include "DialogFixture.h"
#include "ImageFrm.h"
#include "ProfileNotice.h"
#include "tests/support/SilentWave.h"

#include <QDir>
#include <QImage>

#include <vector>

namespace {

using testsupport::SilentWave;

// Long enough to be still playing when the test looks.
const int kLongWave = 22050 * 30;

class ProfileNoticeTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        ASSERT_TRUE(QDir(Dir()).mkpath(QStringLiteral("pics")));
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(Dir() + QStringLiteral("pics/alpha.png")));
        WriteFile(QStringLiteral("alpha.wav"), SilentWave(kLongWave));
        WriteFile(QStringLiteral("global.wav"), SilentWave(kLongWave));
        WriteFile(QStringLiteral("broken.png"), QByteArray("not a picture"));
        WriteProfile(QStringLiteral("Alpha"), TConfigFile());
        // The profile list is opened only after the profile file exists, so that profile becomes
        // the current one.
        OpenProfiles();
    }
    // What the log gained since the last call.
    QByteArray NewLogLines() {
        const QByteArray all = Log();
        // This assumes the log only grows, so everything after the last seen length is new.
        const QByteArray added = all.mid(logSeen_);
        logSeen_ = all.size();
        return added;
    }

    qsizetype logSeen_ = 0;
};

// Cases worth tracing: a backslash in "pics\\alpha.png" is logged as "pics/alpha.png". A missing
// profile sound stops the playing one and does not fall back to global.wav. An empty sound name
// leaves the earlier sound playing. With picture notices off, the picture shown before stays and
// missing.png is never looked for.
TEST_F(ProfileNoticeTest, PictureBalloonAndSoundFollowTheSettingsAndTheProfile) {
    const struct {
        const char* name;
        bool notifyImage;
        bool notifyBalloon;
        QString imageFile;
        QString soundFile;
        QString notifySoundFile;
        std::vector<QByteArray> logged;
        bool pictureShown;
        bool soundPlays;
    } cases[] = {
        {"picture and sound of the profile",
         true,
         true,
         "pics\\alpha.png",
         "alpha.wav",
         "",
         {"Info   Displaying an image file: " + Dir().toUtf8() + "pics/alpha.png",
          "Info   Playing a sound file: " + Dir().toUtf8() + "alpha.wav"},
         true,
         true},
        {"missing picture and sound",
         true,
         false,
         "missing.png",
         "missing.wav",
         "global.wav",
         {"Error  Warning: failed to find an image file: " + Dir().toUtf8() + "missing.png",
          "Error  Warning: failed to find a sound file: " + Dir().toUtf8() + "missing.wav"},
         false,
         false},
        {"the program's sound when the profile has none",
         true,
         false,
         "pics/alpha.png",
         "",
         "global.wav",
         {"Info   Playing a sound file: " + Dir().toUtf8() + "global.wav"},
         true,
         true},
        {"no picture in the profile hides the last one, no sound leaves the last one",
         true,
         false,
         "",
         "",
         "",
         {},
         false,
         true},
        {"picture notices off: the profile's picture has no effect",
         false,
         false,
         "missing.png",
         "",
         "",
         {},
         true,
         true},
        {"absolute names stay",
         true,
         false,
         "",
         Dir() + "alpha.wav",
         "",
         {"Info   Playing a sound file: " + Dir().toUtf8() + "alpha.wav"},
         false,
         true},
    };
    TImageForm image;
    std::vector<QString> balloons;
    std::vector<QString> pictureErrors;
    TProfileNotice notice(
        [&](const QString& title, const QString& text) { balloons.push_back(title + '/' + text); },
        [&](const QString& path) { pictureErrors.push_back(path); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppInfo->NotifyProfileImage = c.notifyImage;
        AppInfo->NotifyBalloon = c.notifyBalloon;
        AppInfo->NotifySoundFile = c.notifySoundFile;
        ConfigFileManager->CurrentConfig->ImageFile = c.imageFile;
        ConfigFileManager->CurrentConfig->SoundFile = c.soundFile;
        // Something shown and playing before each change, as after an earlier one.
        ASSERT_TRUE(image.ShowImage(Dir() + QStringLiteral("pics/alpha.png"), 0, 0));
        ASSERT_TRUE(notice.Sound.play(Dir() + QStringLiteral("global.wav")));
        balloons.clear();
        // The lines that setup wrote are dropped here, so the case's log holds only what Run
        // wrote.
        NewLogLines();

        notice.Run(&image);

        const QByteArray log = NewLogLines();
        for (const QByteArray& line : c.logged) EXPECT_TRUE(log.contains(line)) << log.constData();
        // When no lines are expected, the check covers picture lines only.
        if (c.logged.empty()) {
            EXPECT_FALSE(log.contains("image file")) << log.constData();
        }
        EXPECT_EQ(image.isVisible(), c.pictureShown);
        EXPECT_EQ(notice.Sound.playing(), c.soundPlays);
        // The balloon callback records the title and text joined by a slash; with balloons off it
        // must not be called at all.
        EXPECT_EQ(balloons, c.notifyBalloon ? std::vector<QString>{"Marvokin/Profile: Alpha"}
                                            : std::vector<QString>{});
    }
    // Missing files are only logged as warnings; the picture callback is kept for a file that
    // exists but cannot be read.
    EXPECT_TRUE(pictureErrors.empty());
}

// The broken picture hides the window and is reported once with its full path, while the balloon
// and the sound still follow.
TEST_F(ProfileNoticeTest, AnUnreadablePictureIsReportedAndTheOtherNoticesStillCome) {
    TImageForm image;
    std::vector<QString> balloons;
    std::vector<QString> pictureErrors;
    TProfileNotice notice([&](const QString&, const QString& text) { balloons.push_back(text); },
                          [&](const QString& path) { pictureErrors.push_back(path); });
    AppInfo->NotifyProfileImage = true;
    AppInfo->NotifyBalloon = true;
    ConfigFileManager->CurrentConfig->ImageFile = QStringLiteral("broken.png");
    ConfigFileManager->CurrentConfig->SoundFile = QStringLiteral("alpha.wav");
    notice.Run(&image);
    EXPECT_EQ(pictureErrors, std::vector<QString>{Dir() + QStringLiteral("broken.png")});
    EXPECT_FALSE(image.isVisible());
    EXPECT_EQ(balloons, std::vector<QString>{"Profile: Alpha"});
    EXPECT_TRUE(notice.Sound.playing());
    EXPECT_TRUE(Log().contains("Failed to read an image file: " + Dir().toUtf8() + "broken.png"));
}

}  // namespace

namespace {

// Both the options page and the preferences store a picked file by one rule: relative only
// inside the configuration folder.
TEST(NoticeFileName, RelativeInsideTheConfigurationFolderOnly) {
    // The folder ends in a slash. "..ding.wav" is a file name, not a parent step, so it stays
    // relative. "snd/../ding.wav" reduces to "ding.wav". A path that leaves the folder, even
    // through "Marvokin2", which shares the folder's text as a prefix, is stored as a cleaned
    // absolute path.
    const QString folder = QStringLiteral("/home/u/.config/Marvokin/");
    const struct {
        const char* picked;
        const char* stored;
    } cases[] = {
        {"/home/u/.config/Marvokin/ding.wav", "ding.wav"},
        {"/home/u/.config/Marvokin/snd/go.wav", "snd/go.wav"},
        {"/home/u/.config/Marvokin/..ding.wav", "..ding.wav"},
        {"/home/u/.config/Marvokin/snd/../ding.wav", "ding.wav"},
        {"/home/u/Music/ding.wav", "/home/u/Music/ding.wav"},
        {"/home/u/.config/Marvokin2/ding.wav", "/home/u/.config/Marvokin2/ding.wav"},
        {"/home/u/.config/Marvokin/../x/../ding.wav", "/home/u/.config/ding.wav"},
        {"/ding.wav", "/ding.wav"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoticeFileName(folder, QString::fromUtf8(c.picked)), QString::fromUtf8(c.stored))
            << c.picked;
    }
}

}  // namespace
