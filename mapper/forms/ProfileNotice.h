#pragma once
// What the user is told when the current profile changes: the profile's picture, a balloon of
// the tray icon and a sound, each as the settings and the profile ask. Runs on the main thread
// after the main window has shown the new profile in its lists.

#include "platform/sound/Player.h"

#include <QString>

#include <functional>

class TImageForm;

// A name from a profile or the settings, "\" read as "/": a relative one is taken inside the
// configuration folder, an absolute one stays.
QString NoticeFilePath(const QString& configDir, const QString& name);
// The name stored for a file the user picked: relative when the file is inside the configuration
// folder, so that it moves with the folder; the full path otherwise.
QString NoticeFileName(const QString& configDir, const QString& path);

class TProfileNotice {
public:
    using BalloonFunction = std::function<void(const QString& title, const QString& text)>;
    // Told when a picture file exists but cannot be read.
    using PictureErrorFunction = std::function<void(const QString& path)>;

    TProfileNotice(BalloonFunction balloon, PictureErrorFunction pictureError);

    // The notices for the current profile, shown through imageForm (may be null).
    void Run(TImageForm* imageForm);

    platform::sound::Player Sound;

private:
    BalloonFunction Balloon;
    PictureErrorFunction PictureError;
};
