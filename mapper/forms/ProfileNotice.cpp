/*
 * Gives the notices for a change of the current profile and converts between stored notice file
 * names and real paths. Run copies the current profile under csTimer and then, outside the lock,
 * shows or hides its picture, shows a balloon with its name and plays a sound. The sound is the
 * profile's own, or the one from the settings when the profile has none. NoticeFilePath turns a
 * stored name into a path, and NoticeFileName turns a picked path back into a stored name.
 */
#include "ProfileNotice.h"

#include "AppInfo.h"
#include "ConfigFile.h"
#include "ConfigFileManager.h"
#include "ImageFrm.h"
#include "Timer.h"
#include "Utils/LogFile.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

// The log places these lines in the handler that runs the notices.
constexpr const char* kUnit = "Main";
constexpr const char* kFunction = "TMainForm::OnConfigFileChanged";

struct TCurrentProfile {
    QString Name;
    QString ImageFile;
    QString SoundFile;
};

// The timer thread may switch the profile meanwhile: taken under the lock, used after it.
TCurrentProfile ReadCurrentProfile() {
    const std::lock_guard lock(csTimer);
    TCurrentProfile current;
    // With no manager or no current profile every field stays empty. Run then hides the picture,
    // shows an empty name and uses only the settings' sound.
    if (ConfigFileManager == nullptr || ConfigFileManager->CurrentConfig == nullptr) return current;
    const int index = ConfigFileManager->CurrentIndex;
    // An index out of range leaves Name empty, while the picture and sound are still taken from
    // CurrentConfig.
    if (index >= 0 && index < ConfigFileManager->ConfigNames.size()) {
        current.Name = ConfigFileManager->ConfigNames[index];
    }
    current.ImageFile = ConfigFileManager->CurrentConfig->ImageFile;
    current.SoundFile = ConfigFileManager->CurrentConfig->SoundFile;
    return current;
}

bool IsFile(const QString& path) {
    return QFileInfo(path).isFile();
}

}  // namespace

QString NoticeFilePath(const QString& configDir, const QString& name) {
    // For example, "snd\\a.wav" becomes "snd/a.wav" and is then appended to configDir, while
    // "/snd/a.wav" stays as it is.
    const QString cleaned = QString(name).replace(u'\\', u'/');
    return QDir::isAbsolutePath(cleaned) ? cleaned : configDir + cleaned;
}

QString NoticeFileName(const QString& configDir, const QString& path) {
    // For example, "/cfg/snd/a.wav" seen from "/cfg" gives "snd/a.wav". "/other/a.wav" gives
    // "../other/a.wav", which starts with "../", so the full cleaned path is returned. An absolute
    // result, where no relative path exists, is kept whole as well.
    const QString cleaned = QDir::cleanPath(path);
    const QString relative = QDir(configDir).relativeFilePath(cleaned);
    const bool outside = relative == QLatin1String("..") ||
                         relative.startsWith(QLatin1String("../")) ||
                         QDir::isAbsolutePath(relative);
    return outside ? cleaned : relative;
}

TProfileNotice::TProfileNotice(BalloonFunction balloon, PictureErrorFunction pictureError)
    : Balloon(std::move(balloon)), PictureError(std::move(pictureError)) {}

void TProfileNotice::Run(TImageForm* imageForm) {
    const TCurrentProfile current = ReadCurrentProfile();

    if (AppInfo->NotifyProfileImage && imageForm != nullptr) {
        // A profile without a picture hides any picture left from the previous profile.
        if (current.ImageFile.isEmpty()) {
            imageForm->HideImage();
        } else {
            const QString path = NoticeFilePath(AppInfo->ConfigDir, current.ImageFile);
            if (IsFile(path)) {
                LogFile.Info(kUnit, __LINE__, kFunction,
                             ("Displaying an image file: " + path).toStdString());
                if (!imageForm->ShowImage(path, AppInfo->ProfileImagePosition,
                                          AppInfo->ProfileImageDuration)) {
                    LogFile.Error(kUnit, __LINE__, kFunction,
                                  ("Failed to read an image file: " + path).toStdString());
                    // The balloon and the sound of this change are still given.
                    if (PictureError) PictureError(path);
                }
            } else {
                // A missing file is logged and the previous picture is hidden, so it does not
                // stand for the new profile.
                LogFile.Error(kUnit, __LINE__, kFunction,
                              ("Warning: failed to find an image file: " + path).toStdString());
                imageForm->HideImage();
            }
        }
    }

    if (AppInfo->NotifyBalloon && Balloon) {
        Balloon(QStringLiteral("Marvokin"), QStringLiteral("Profile: ") + current.Name);
    }

    // The profile's own sound comes before the settings' sound. When both are empty, nothing is
    // played and nothing is stopped.
    const QString sound =
        !current.SoundFile.isEmpty() ? current.SoundFile : AppInfo->NotifySoundFile;
    if (sound.isEmpty()) return;
    const QString path = NoticeFilePath(AppInfo->ConfigDir, sound);
    if (IsFile(path)) {
        LogFile.Info(kUnit, __LINE__, kFunction, ("Playing a sound file: " + path).toStdString());
        Sound.play(path);
    } else {
        LogFile.Error(kUnit, __LINE__, kFunction,
                      ("Warning: failed to find a sound file: " + path).toStdString());
        // A missing file stops whatever is still playing, such as the previous profile's sound.
        Sound.stopAll();
    }
}
