#pragma once
// The one settings object: where the program, its configuration and its settings file are,
// the single-instance lock, and every program-wide setting of "Marvokin.ini".

#include "platform/desktop/MessageChannel.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/ini/IniFile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TDeviceConfigManager;

class TApplicationInfo {
public:
    static constexpr std::int32_t DefaultAnalogDeadZone = 1000;

    // exeFile: the running executable; arguments: the command line after it.
    TApplicationInfo(const QString& exeFile, const QStringList& arguments);
    ~TApplicationInfo();
    TApplicationInfo(const TApplicationInfo&) = delete;
    TApplicationInfo& operator=(const TApplicationInfo&) = delete;

    // 1 when another instance runs and has been handed this one's profile: end at once.
    int LoadIniFile();
    void SaveIniFile();

    QString BuildHomeUrl(const QString& page) const;
    // Opens an address or a file with the desktop's preferred application (needs Qt Gui).
    void OpenWithShell(const QString& target) const;

    // The private folder of the instance lock and the message channel; empty (why tells why)
    // when there is none.
    static QString InstanceFolder(QString* why = nullptr);
    // Serves the messages other programs send the main window. False when another instance
    // already serves them or the channel cannot be opened (logged).
    bool StartMessageServer(platform::desktop::MessageServer::Handler handler);

    // Shows a modal box (text, caption); the program entry sets it before LoadIniFile.
    std::function<void(const QString& text, const QString& caption)> MessageBox;

    std::unique_ptr<platform::desktop::InstanceLock> InstanceMutex;
    QString ExeDir;     // with a trailing "/"
    QString ConfigDir;  // with a trailing "/"
    QString IniFile;
    bool FirstStart = false;

    // Every setting of the file; the constructor gives each its default from the settings table
    // (AppInfo.cpp), which also holds the ranges a read accepts.
    bool AllowMultipleRunning{};
    bool StartIconified{};
    bool ExitMeansMinimize{};
    bool HideWhenMinimized{};
    std::int32_t AnalogDeadZone{};
    std::int32_t AnalogSaturation{};
    std::int32_t WindowPositionTop{};
    std::int32_t WindowPositionLeft{};
    std::int32_t WindowWidth{};
    std::int32_t WindowHeight{};
    std::int32_t SplitterPosition{};
    std::int32_t ListColumnWidthButton{};
    std::int32_t ListColumnWidthKeyboard{};
    std::int32_t ListColumnWidthAuto{};
    std::int32_t ListColumnWidthComment{};
    QString FileName;
    bool HighlightButtons{};
    bool HighlightButtonsForAllTabs{};
    bool SkipForegroundProcessing{};
    std::int32_t IgnoreInputAfterShiftSwitch{};    // ms
    std::int32_t IgnoreInputAfterProfileSwitch{};  // ms
    bool NotifyBalloon{};
    QString NotifySoundFile;
    bool NotifyProfileImage{};
    std::int32_t ProfileImageDuration{};  // ms
    std::int32_t ProfileImagePosition{};
    std::int32_t TurboMode{};
    bool ShowDebugLog{};
    std::int32_t XInputSupport{};
    float AccelerationSharpness{};
    std::int32_t FontSizeProfileList{};
    std::int32_t FontSizeButtonList{};
    float ProfileImageFullScreenRatio{};

private:
    // False when the start told the user the folder or file is read-only.
    bool MakeWritable();
    void ReadSettings(const platform::ini::IniFile& ini);
    int HandOverToRunningInstance(const QString& folder);

    QString ExeFile;
    // Why the settings file is left as it is at exit; empty when it is written.
    QString IniFileKept;
    std::unique_ptr<platform::desktop::InstanceLock> LogLock;
    std::unique_ptr<TDeviceConfigManager> DeviceConfigs;
    std::unique_ptr<platform::desktop::MessageServer> Channel;
};

extern TApplicationInfo* AppInfo;

// Reading settings that may have been edited by hand: a value of the wrong type, outside its
// range or too long to be a setting reads as the fallback.
constexpr qsizetype MaxSettingTextLength = 4096;
QString ReadIniText(const platform::ini::IniFile& ini, const QString& section, const QString& key,
                    const QString& fallback);
std::int32_t ReadIniInteger(const platform::ini::IniFile& ini, const QString& section,
                            const QString& key, std::int32_t fallback, std::int32_t min,
                            std::int32_t max);
float ReadIniFloat(const platform::ini::IniFile& ini, const QString& section, const QString& key,
                   float fallback);
// A file whose overlong lines were cut when read gets an Info line naming it.
void LogCutLines(const platform::ini::IniFile& ini, const char* source, int line,
                 const char* function);
// Line breaks and other control characters become blanks, so a value cannot end its line;
// blanks at either end go, as reading drops them.
QString SingleLineText(const QString& text);
