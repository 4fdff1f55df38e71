#pragma once
// Application links: a piece of an executable's path tied to a profile. When the window in
// front changes, the first link whose piece occurs in the path of the application in front
// chooses the profile; when none does, the default behaviour applies. Kept in "AppLink.dat" in
// the configuration folder.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TAppLinkItem {
public:
    TAppLinkItem(const QString& appName, const QString& config, const QString& path);

    QString AppName;  // shown to the user and logged only
    QString Config;   // the profile to switch to
    QString Path;     // looked for in the executable's path, ignoring case; "_DESKTOP_" the desktop
};

class TAppLinkManager {
public:
    static constexpr const char* FileName = "AppLink.dat";
    static constexpr const char* DesktopPath = "_DESKTOP_";
    static constexpr std::int32_t FormatNumber = 46;
    // A real link file is a few KB; a larger one than this is neither read nor replaced.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    // What happens when no link matches the window in front.
    static constexpr std::int32_t BehaviorNothing = 0;
    static constexpr std::int32_t BehaviorLastSelected = 1;
    static constexpr std::int32_t BehaviorDefaultConfig = 2;

    std::int32_t DefaultBehavior = BehaviorLastSelected;
    QString DefaultConfig;
    std::vector<TAppLinkItem> Items;

    // Fills the freshly made manager from configDir's "AppLink.dat" (configDir ends with "/").
    void Load(const QString& configDir);
    // Writes the whole file in the header form, UTF-16 LE. False with errorText when it cannot,
    // when the file would pass MaxFileSize, or when Load refused the file (too large, not a file,
    // there but unreadable): that file stays as it is.
    bool Save(const QString& configDir, QString* errorText = nullptr) const;
    // The file's lines for the members, and the members for the lines (an empty list is a file
    // without content). Load and Save are these around the file.
    QStringList ToLines() const;
    // False with errorText when the content breaks off; what was read before it stays.
    bool FromLines(const QStringList& lines, QString& errorText);
    // The file's bytes as lines: byte-order mark detected, CR LF, LF or CR ending a line.
    static QStringList ReadLines(QByteArrayView bytes);

    // Index of the first link whose Path occurs in path, ignoring case; -1 none. The desktop
    // arrives here already as "_DESKTOP_" (the window query names it so).
    int FindMatch(const QString& path) const;

private:
    QString refusal_;  // why Load did not read the file; empty when it did
};

extern TAppLinkManager* AppLinkManager;
