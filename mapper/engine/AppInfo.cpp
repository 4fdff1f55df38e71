/*
 * Finds where the program's settings file lives, and loads and saves the program-wide settings in
 * it. A table binds each setting to a TApplicationInfo member through a member pointer, with its
 * default and accepted range. The same table drives the defaults in the constructor, the reads in
 * ReadSettings and the writes in SaveIniFile, so the three cannot drift apart. The constructor
 * settles ConfigDir and IniFile, opens the log and creates the device configuration manager.
 * LoadIniFile must run next: it reads AllowMultipleRunning first, then takes the instance lock or
 * hands this start to the running instance. SaveIniFile writes nothing once IniFileKept holds a
 * reason.
 */
#include "AppInfo.h"

#include "Deviceconfigmanager.h"
#include "Overloaded.h"
#include "Utils/LogFile.h"
#include "Utils/Utils.h"
#include "WindowMessages.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string_view>
#include <variant>
#include <vector>

TApplicationInfo* AppInfo = nullptr;

namespace {

const QString kIniFileName = QStringLiteral("Marvokin.ini");
const QString kLogFileName = QStringLiteral("Marvokin.log");
const QString kProgramName = QStringLiteral("Marvokin");
const QString kMutexName = QStringLiteral("Mutex_Marvokin");
const char* const kStartLine = "Starting Marvokin Ver5.9";
const QString kHomeUrl = QStringLiteral("https://marvokin.example.org/");
constexpr int kHandOverTimeoutMs = 5000;

const QString kDirectInput = QStringLiteral("DirectInput");
const QString kLastStatus = QStringLiteral("LastStatus");
// Records that a start took place, so later starts are not first starts.
const QString kStartup = QStringLiteral("Startup");
const QString kStarted = QStringLiteral("Started");

// These serve as the default Min and Max of a number setting, so an entry that gives no range
// accepts any 32-bit value.
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// An empty folder comes back as "/", and "/opt/x" comes back as "/opt/x/".
QString withSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// $XDG_CONFIG_HOME, else ~/.config: where the system keeps application data of this user.
QString commonAppDataDir() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require, and the home
    // fallback is used.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return withSlash(xdg);
    return withSlash(QDir::homePath()) + QStringLiteral(".config/");
}

bool isWritableFolder(const QString& folder) {
    // access() checks write permission for this process, so a folder that does not exist also
    // counts as not writable.
    return access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

// The profile name of a command-line argument: its file-name part without ".cfg".
QString profileNameOf(const QString& argument) {
    // Both separators are searched because an argument may use either. With neither present,
    // max(-1, -1) + 1 is 0 and the whole argument is kept, so "C:\\cfg\\Race.CFG" gives "Race" and
    // "Race" stays "Race".
    QString name =
        argument.mid(std::max(argument.lastIndexOf(u'/'), argument.lastIndexOf(u'\\')) + 1);
    if (name.endsWith(QStringLiteral(".cfg"), Qt::CaseInsensitive)) name.chop(4);
    return name;
}

QString folderOf(const QString& argument) {
    // The trailing separator is kept, so "a/b.cfg" gives "a/" and a bare "b.cfg" gives "".
    return argument.left(std::max(argument.lastIndexOf(u'/'), argument.lastIndexOf(u'\\')) + 1);
}

// One entry per key of the settings file, with its default and the range a read accepts. Saving
// writes them in this order (a new file lists them so); reading walks the same list, so no key is
// read and then forgotten at save.
struct TFlagSetting {
    // A pointer to the bool member that this entry reads into and writes from.
    bool TApplicationInfo::*Member;
    bool Fallback;
    // When set, the default is this setting's value, read before.
    bool TApplicationInfo::*FallbackFrom = nullptr;
};
// Min and Max are inclusive. A stored value outside them is replaced by Fallback rather than
// clamped.
struct TNumberSetting {
    std::int32_t TApplicationInfo::*Member;
    std::int32_t Fallback;
    std::int32_t Min = kIntMin;
    std::int32_t Max = kIntMax;
};
// No range applies here; ReadIniFloat rejects only values beyond the float range.
struct TFloatSetting {
    float TApplicationInfo::*Member;
    float Fallback;
};
// Text defaults to empty. A file path is kept with "/", whichever separator the file holds.
struct TTextSetting {
    QString TApplicationInfo::*Member;
    // When set, the value is read and written with backslashes turned into "/".
    bool IsPath = false;
};
struct TSetting {
    // A reference to one of the section constants above, which are defined earlier in this unit
    // and therefore exist before the table is built.
    const QString& Section;
    // Plain Latin-1 text; settingOf compares it by content and the readers convert it with
    // fromLatin1.
    const char* Key;
    std::variant<TFlagSetting, TNumberSetting, TFloatSetting, TTextSetting> Value;
};

using App = TApplicationInfo;
// Order matters. SkipForegroundProcessing takes its default from HighlightButtons, so
// HighlightButtons must stay earlier in the list, because defaults and reads both walk it top to
// bottom.
const TSetting kSettings[] = {
    {kDirectInput, "AnalogDeadZone",
     TNumberSetting{&App::AnalogDeadZone, App::DefaultAnalogDeadZone, 0, 10000}},
    {kDirectInput, "AnalogSaturation", TNumberSetting{&App::AnalogSaturation, 10000, 0, 10000}},
    {kLastStatus, "AllowMultipleRunning", TFlagSetting{&App::AllowMultipleRunning, false}},
    {kLastStatus, "StartIconified", TFlagSetting{&App::StartIconified, false}},
    {kLastStatus, "ExitMeansMinimize", TFlagSetting{&App::ExitMeansMinimize, true}},
    {kLastStatus, "HideWhenMinimized", TFlagSetting{&App::HideWhenMinimized, false}},
    {kLastStatus, "WindowPositionTop", TNumberSetting{&App::WindowPositionTop, -1}},
    {kLastStatus, "WindowPositionLeft", TNumberSetting{&App::WindowPositionLeft, -1}},
    {kLastStatus, "WindowWidth", TNumberSetting{&App::WindowWidth, 710}},
    {kLastStatus, "WindowHeight", TNumberSetting{&App::WindowHeight, 500}},
    {kLastStatus, "SplitterPosition", TNumberSetting{&App::SplitterPosition, 248}},
    {kLastStatus, "ListColumnWidthButton", TNumberSetting{&App::ListColumnWidthButton, 75}},
    {kLastStatus, "ListColumnWidthKeyboard", TNumberSetting{&App::ListColumnWidthKeyboard, 144}},
    {kLastStatus, "ListColumnWidthAuto", TNumberSetting{&App::ListColumnWidthAuto, 44}},
    {kLastStatus, "ListColumnWidthComment", TNumberSetting{&App::ListColumnWidthComment, 140}},
    {kLastStatus, "FileName", TTextSetting{&App::FileName}},
    {kLastStatus, "HighlightButtons", TFlagSetting{&App::HighlightButtons, true}},
    {kLastStatus, "HighlightButtonsForAllTabs",
     TFlagSetting{&App::HighlightButtonsForAllTabs, false}},
    {kLastStatus, "SkipForegroundProcessing",
     TFlagSetting{&App::SkipForegroundProcessing, true, &App::HighlightButtons}},
    {kLastStatus, "NotifyBalloon", TFlagSetting{&App::NotifyBalloon, false}},
    {kLastStatus, "NotifySoundFile", TTextSetting{&App::NotifySoundFile, true}},
    {kLastStatus, "NotifyProfileImage", TFlagSetting{&App::NotifyProfileImage, false}},
    {kLastStatus, "ProfileImageDuration", TNumberSetting{&App::ProfileImageDuration, 2000, 0}},
    {kLastStatus, "ProfileImagePosition", TNumberSetting{&App::ProfileImagePosition, 3, 0, 4}},
    {kLastStatus, "IgnoreInputAfterProfileSwitch",
     TNumberSetting{&App::IgnoreInputAfterProfileSwitch, 0, 0}},
    {kLastStatus, "IgnoreInputAfterShiftSwitch",
     TNumberSetting{&App::IgnoreInputAfterShiftSwitch, 0, 0}},
    {kLastStatus, "ShowDebugLog", TFlagSetting{&App::ShowDebugLog, false}},
    {kLastStatus, "TurboMode", TNumberSetting{&App::TurboMode, 0, 0, 4}},
    {kLastStatus, "XInputSupport", TNumberSetting{&App::XInputSupport, 2, 0, 2}},
    {kLastStatus, "AccelerationSharpness", TFloatSetting{&App::AccelerationSharpness, 3.0f}},
    {kLastStatus, "FontSizeProfileList", TNumberSetting{&App::FontSizeProfileList, 0, 0}},
    {kLastStatus, "FontSizeButtonList", TNumberSetting{&App::FontSizeButtonList, 0, 0}},
    {kLastStatus, "ProfileImageFullScreenRatio",
     TFloatSetting{&App::ProfileImageFullScreenRatio, 0.0f}},
};

// The key must name an entry in kSettings. The string_view comparison matches by characters, not
// by pointer.
const TSetting& settingOf(std::string_view key) {
    return *std::find_if(std::begin(kSettings), std::end(kSettings),
                         [&](const TSetting& setting) { return setting.Key == key; });
}

bool fallbackOf(const TFlagSetting& flag, const TApplicationInfo& info) {
    // This reads the other member's current value. During a read that is what the file just gave,
    // so HighlightButtons=false with no SkipForegroundProcessing key leaves Skip false. In the
    // constructor it is that setting's table default.
    return flag.FallbackFrom != nullptr ? info.*flag.FallbackFrom : flag.Fallback;
}

QString withForwardSlashes(QString path) {
    // The parameter is a copy, so the caller's string is left unchanged.
    return path.replace(u'\\', u'/');
}

// Text settings are cleared. Since the constructor runs this first, FileName is empty until the
// command line sets it.
void applyDefault(const TSetting& setting, TApplicationInfo& info) {
    std::visit(overloaded{
                   [&](const TFlagSetting& flag) { info.*flag.Member = fallbackOf(flag, info); },
                   [&](const TNumberSetting& number) { info.*number.Member = number.Fallback; },
                   [&](const TFloatSetting& real) { info.*real.Member = real.Fallback; },
                   [&](const TTextSetting& text) { (info.*text.Member).clear(); },
               },
               setting.Value);
}

void readSetting(const platform::ini::IniFile& ini, const TSetting& setting,
                 TApplicationInfo& info) {
    const QString key = QString::fromLatin1(setting.Key);
    std::visit(overloaded{
                   [&](const TFlagSetting& flag) {
                       // A missing key, or one that does not read as a bool, takes the same
                       // fallback that applyDefault would give.
                       info.*flag.Member =
                           ini.readBool(setting.Section, key, fallbackOf(flag, info));
                   },
                   [&](const TNumberSetting& number) {
                       // The value is checked against the entry's range. AnalogDeadZone=12000
                       // exceeds 10000, so it reads as DefaultAnalogDeadZone.
                       info.*number.Member = ReadIniInteger(
                           ini, setting.Section, key, number.Fallback, number.Min, number.Max);
                   },
                   [&](const TFloatSetting& real) {
                       info.*real.Member = ReadIniFloat(ini, setting.Section, key, real.Fallback);
                   },
                   [&](const TTextSetting& text) {
                       // The fallback is empty, so text longer than MaxSettingTextLength reads as
                       // empty.
                       const QString value = ReadIniText(ini, setting.Section, key, {});
                       info.*text.Member = text.IsPath ? withForwardSlashes(value) : value;
                   },
               },
               setting.Value);
}

void writeSetting(platform::ini::IniFile& ini, const TSetting& setting,
                  const TApplicationInfo& info) {
    const QString key = QString::fromLatin1(setting.Key);
    std::visit(overloaded{
                   [&](const TFlagSetting& flag) {
                       // Every entry is written, including those still at their default, so a
                       // saved file lists all keys in table order.
                       ini.writeBool(setting.Section, key, info.*flag.Member);
                   },
                   [&](const TNumberSetting& number) {
                       ini.writeInteger(setting.Section, key, info.*number.Member);
                   },
                   [&](const TFloatSetting& real) {
                       ini.writeFloat(setting.Section, key, info.*real.Member);
                   },
                   [&](const TTextSetting& text) {
                       const QString& value = info.*text.Member;
                       // The value is flattened to one trimmed line so that it reads back as it
                       // was written.
                       ini.writeString(
                           setting.Section, key,
                           SingleLineText(text.IsPath ? withForwardSlashes(value) : value));
                   },
               },
               setting.Value);
}

// Clears a read-only state of the file or folder; the error text when that cannot be done.
std::optional<QString> makeWritable(const QString& path, const char* readOnlyMessage) {
    // Paths are converted to the file system's byte encoding for the POSIX calls that follow.
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // A path that cannot be examined, for example one that does not exist, is an error and returns
    // the system's text for it.
    if (stat(native.constData(), &st) != 0) return QString::fromStdString(GetLastErrorText());
    // A path counts as writable only when the owner write bit is set and access() also allows this
    // process to write.
    if ((st.st_mode & S_IWUSR) && access(native.constData(), W_OK) == 0) return std::nullopt;
    // The function name logged is LoadIniFile, because this runs from LoadIniFile through
    // MakeWritable.
    LogFile.Error("AppInfo", __LINE__, "TApplicationInfo::LoadIniFile", readOnlyMessage);
    // Only the owner write bit is added; the 07777 mask keeps the other permission bits and the
    // setuid, setgid and sticky bits. Success is judged by access() afterwards, not by chmod's
    // return value alone.
    if (chmod(native.constData(), (st.st_mode & 07777) | S_IWUSR) != 0 ||
        access(native.constData(), W_OK) != 0) {
        return QString::fromStdString(GetLastErrorText());
    }
    return std::nullopt;
}

}  // namespace

QString ReadIniText(const platform::ini::IniFile& ini, const QString& section, const QString& key,
                    const QString& fallback) {
    const QString value = ini.readString(section, key, fallback);
    // Length is counted in UTF-16 units, so a value of 4097 units returns the fallback.
    return value.size() > MaxSettingTextLength ? fallback : value;
}

std::int32_t ReadIniInteger(const platform::ini::IniFile& ini, const QString& section,
                            const QString& key, std::int32_t fallback, std::int32_t min,
                            std::int32_t max) {
    const std::int32_t value = ini.readInteger(section, key, fallback);
    // Both ends are inclusive: with min 0 and max 4, a value of 4 is kept and 5 returns the
    // fallback.
    return value < min || value > max ? fallback : value;
}

float ReadIniFloat(const platform::ini::IniFile& ini, const QString& section, const QString& key,
                   float fallback) {
    // The value is read as a double so that values too large for a float, including infinity, can
    // be detected and replaced by the fallback.
    const double value = ini.readFloat(section, key, fallback);
    return std::abs(value) > std::numeric_limits<float>::max() ? fallback
                                                               : static_cast<float>(value);
}

void LogCutLines(const platform::ini::IniFile& ini, const char* source, int line,
                 const char* function) {
    // Nothing is logged when no lines were cut.
    if (ini.cutLines() == 0) return;
    LogFile.Info(source, line, function,
                 QStringLiteral("Lines longer than %1 characters were cut: \"%2\"")
                     .arg(platform::ini::IniFile::MaxLineLength)
                     .arg(ini.fileName())
                     .toStdString());
}

QString SingleLineText(const QString& text) {
    // Blanks at either end would not read back.
    return platform::ini::IniFile::oneLine(text).trimmed();
}

// The order matters: table defaults first, then the command-line profile, then the folder search.
TApplicationInfo::TApplicationInfo(const QString& exeFile, const QStringList& arguments)
    : ExeFile(exeFile) {
    for (const TSetting& setting : kSettings) applyDefault(setting, *this);
    ExeDir = withSlash(QFileInfo(exeFile).absolutePath());
    ConfigDir = ExeDir;
    // Only the first argument is used; any further ones are ignored.
    if (!arguments.isEmpty()) {
        const QString folder = folderOf(arguments.front());
        // A folder part of one character, such as "/" from "/x.cfg", is not used, and ConfigDir
        // stays ExeDir.
        if (folder.size() >= 2) {
            // Backslashes become "/" before absolutePath, which resolves a relative folder against
            // the current directory.
            ConfigDir = withSlash(QDir(QString(folder).replace(u'\\', u'/')).absolutePath());
        }
        // The profile name is set even when the argument has no folder part.
        FileName = profileNameOf(arguments.front());
    }
    // Example: if ConfigDir has no settings file but the per-user folder has one, the per-user
    // folder is used. If neither has one and ConfigDir is not writable, the per-user folder is
    // created and used. Otherwise ConfigDir stays, and the first save creates the file there.
    if (!QFileInfo::exists(ConfigDir + kIniFileName)) {
        const QString common = commonAppDataDir() + QStringLiteral("Marvokin/");
        if (QFileInfo::exists(common + kIniFileName)) {
            ConfigDir = common;
        } else if (!isWritableFolder(ConfigDir)) {
            // A program folder the user cannot write to (an installed program) keeps nothing.
            QDir().mkpath(common);
            // mkpath's result is not checked; an uncreatable folder shows up later as a load or
            // save failure.
            ConfigDir = common;
        }
    }
    IniFile = ConfigDir + kIniFileName;
    // An environment variable can move only the settings file; the log still goes in ConfigDir.
    if (const QString moved = qEnvironmentVariable("MARVOKIN_INIFILEPATH"); !moved.isEmpty()) {
        IniFile = moved;
    }

    // A running instance keeps its log: this one then runs without one.
    LogLock = std::make_unique<platform::desktop::InstanceLock>(ConfigDir, kLogFileName);
    // The lock is named after the log file. If another instance holds it, no log is opened. Of the
    // open results, only Refused is reported here.
    if (LogLock->state() != platform::desktop::InstanceLock::State::HeldElsewhere &&
        LogFile.Open(ConfigDir + kLogFileName) == TLogFile::OpenResult::Refused) {
        std::fprintf(stderr,
                     "Marvokin: \"%s\" is a link or not a plain file: it is left as it is and "
                     "this run keeps no log\n",
                     QFile::encodeName(ConfigDir + kLogFileName).constData());
    }
    // These lines are written before LoadIniFile, so they also appear when this instance goes on
    // to hand over and end.
    LogFile.InfoW(QString::fromLatin1(kStartLine));
    LogFile.InfoW(QStringLiteral("ExeFile=") + ExeFile);
    LogFile.InfoW(QStringLiteral("ConfigDir=") + ConfigDir);
    LogFile.InfoW(QStringLiteral("IniFile=") + IniFile);

    InitializeDLL();
    // The global DeviceConfigManager points into the object owned here, and the destructor clears
    // it.
    DeviceConfigs = std::make_unique<TDeviceConfigManager>();
    DeviceConfigManager = DeviceConfigs.get();
}

// The explicit resets close the message channel and release the instance lock before the device
// configurations and the log lock are destroyed.
TApplicationInfo::~TApplicationInfo() {
    Channel.reset();
    InstanceMutex.reset();
    DeviceConfigManager = nullptr;
}

// The folder is checked first, and the file only if it exists. The first error stops the checks,
// is logged, and is shown through MessageBox when one is set.
bool TApplicationInfo::MakeWritable() {
    std::optional<QString> error =
        makeWritable(ConfigDir, "ConfigDir is read-only. Trying to make it writable...");
    if (!error && QFileInfo::exists(IniFile)) {
        error = makeWritable(IniFile, "INI file is read-only. Trying to make it writable...");
    }
    if (!error) return true;
    LogFile.Error("AppInfo", __LINE__, "TApplicationInfo::LoadIniFile",
                  ("Failed to turn off read-only attribute: " + *error).toStdString());
    const QString text = QStringLiteral(
                             "Failed to write to the directory \"%1\" or a configuration "
                             "file \"%2\". Please check the file property and make sure "
                             "read-only flag is not set.")
                             .arg(ConfigDir, IniFile);
    // MessageBox may be empty, for example when the program entry has not set it yet; the failure
    // is then only logged.
    if (MessageBox) MessageBox(text, QStringLiteral("ERROR"));
    return false;
}

// Returns 0 to continue running, or 1 from HandOverToRunningInstance when this start has handed
// over to another instance.
int TApplicationInfo::LoadIniFile() {
    // The user was told the file cannot be written: it is not replaced behind their back.
    if (!MakeWritable()) IniFileKept = QStringLiteral("it was found read-only at start");
    {
        // The scope closes the file before returning, once the device configurations have read it
        // too.
        const platform::ini::IniFile ini(IniFile);
        LogCutLines(ini, "AppInfo", __LINE__, "TApplicationInfo::LoadIniFile");
        // An unreadable file leaves every setting at its default. IniFileKept keeps the file from
        // being replaced at save.
        if (ini.refusal() != platform::ini::IniFile::Refusal::NotRefused) {
            LogFile.Error("AppInfo", __LINE__, "TApplicationInfo::LoadIniFile",
                          ("Failed to read \"" + IniFile + "\": " + ini.refusalReason() +
                           ". The defaults are used.")
                              .toStdString());
            IniFileKept = ini.refusalReason();
        }
        // Needed before the rest: a second instance ends without reading them.
        readSetting(ini, settingOf("AllowMultipleRunning"), *this);
        // The instance lock is taken only when multiple instances are not allowed.
        if (!AllowMultipleRunning) {
            QString why;
            const QString folder = InstanceFolder(&why);
            // Without a private folder the program runs unlocked, so a second instance is not
            // detected.
            if (folder.isEmpty()) {
                LogFile.Error("AppInfo", __LINE__, "TApplicationInfo::LoadIniFile",
                              ("No private folder for the instance lock: " + why).toStdString());
            } else {
                auto lock = std::make_unique<platform::desktop::InstanceLock>(folder, kMutexName);
                using State = platform::desktop::InstanceLock::State;
                // This returns before ReadSettings and before the device configurations load, so a
                // handing-over instance reads nothing else.
                if (lock->state() == State::HeldElsewhere) return HandOverToRunningInstance(folder);
                // An acquired lock is held in InstanceMutex until the destructor. Any other state
                // is logged, and the program runs without the lock.
                if (lock->state() == State::Acquired) {
                    InstanceMutex = std::move(lock);
                } else {
                    LogFile.Error(
                        "AppInfo", __LINE__, "TApplicationInfo::LoadIniFile",
                        ("Failed to create Mutex_Marvokin: " + lock->errorText()).toStdString());
                }
            }
        }
        ReadSettings(ini);
        // Debug logging follows the setting just read, so debug lines written earlier in the start
        // follow the log's default.
        LogFile.DebugEnabled = ShowDebugLog;
        DeviceConfigs->LoadFromIni(ini);
    }
    return 0;
}

int TApplicationInfo::HandOverToRunningInstance(const QString& folder) {
    using platform::desktop::WindowMessage;
    std::vector<WindowMessage> messages;
    if (!FileName.isEmpty()) {
        // The profile name is sent first as UTF-8 bytes, and only when the command line gave one.
        messages.push_back({WM_COPYDATA, 0, 0, FileName.toUtf8()});
    }
    messages.push_back({WM_QXD_RESTORE, 0, 0, {}});
    // Each message waits for an answer, with kHandOverTimeoutMs (5000 ms) as the time limit.
    const auto answers =
        platform::desktop::sendMessages(folder, MessageSocketName, messages, kHandOverTimeoutMs);
    // This instance has no log of its own: the running one keeps it.
    if (!answers || answers->size() < messages.size()) {
        std::fprintf(stderr,
                     "Marvokin: another instance runs, but it did not take this start's %s\n",
                     FileName.isEmpty() ? "request to show its window"
                                        : "profile and request to show its window");
    }
    // The result is 1 whether or not the hand-over was answered, so this instance ends either way.
    return 1;
}

void TApplicationInfo::ReadSettings(const platform::ini::IniFile& ini) {
    // FirstStart is true when the Startup section lacks Started or holds false there. SaveIniFile
    // writes it as true.
    FirstStart = !ini.readBool(kStartup, kStarted, false);
    // A profile named on the command line wins over the one the file remembers.
    const QString given = FileName;
    for (const TSetting& setting : kSettings) readSetting(ini, setting, *this);
    if (!given.isEmpty()) FileName = given;
}

void TApplicationInfo::SaveIniFile() {
    if (!IniFileKept.isEmpty()) {
        LogFile.Info(
            "AppInfo", __LINE__, "TApplicationInfo::SaveIniFile",
            ("The settings are not written to \"" + IniFile + "\": " + IniFileKept).toStdString());
        return;
    }
    platform::ini::IniFile ini(IniFile);
    // Written on every save, so a later start reads FirstStart as false.
    ini.writeBool(kStartup, kStarted, true);
    for (const TSetting& setting : kSettings) writeSetting(ini, setting, *this);
    DeviceConfigs->SaveToIni(ini);
    QString why;
    // Errors are logged and reported through ReportWriteFailure, and success through
    // ReportWriteSuccess.
    if (!ini.updateFile(&why)) {
        LogFile.Error("AppInfo", __LINE__, "TApplicationInfo::SaveIniFile",
                      ("Failed to write \"" + IniFile + "\": " + why).toStdString());
        ReportWriteFailure(IniFile, why);
        return;
    }
    ReportWriteSuccess(IniFile);
}

QString TApplicationInfo::BuildHomeUrl(const QString& page) const {
    // No separator is added, so page should not start with "/".
    return kHomeUrl + page;
}

QString TApplicationInfo::InstanceFolder(QString* why) {
    QString passedOver;
    const QString folder = platform::desktop::instanceFolder(kProgramName, why, &passedOver);
    // The static flag makes the notice appear once per process, even though both LoadIniFile and
    // StartMessageServer call this.
    static std::atomic<bool> told{false};
    // The notice is given only when the usual folder was refused and another folder was found
    // instead.
    if (!passedOver.isEmpty() && !folder.isEmpty() && !told.exchange(true)) {
        const QString text =
            QStringLiteral("The usual folder of the instance lock is refused (%1): using %2")
                .arg(passedOver, folder);
        LogFile.Error("AppInfo", __LINE__, "TApplicationInfo::InstanceFolder", text.toStdString());
        std::fprintf(stderr, "Marvokin: %s\n", text.toLocal8Bit().constData());
    }
    return folder;
}

bool TApplicationInfo::StartMessageServer(platform::desktop::MessageServer::Handler handler) {
    QString why;
    const QString folder = InstanceFolder(&why);
    // A socket path too long for a socket address is still used; it is only logged as Info and
    // reached another way.
    if (!folder.isEmpty() && !platform::desktop::messageSocketPathFits(folder, MessageSocketName)) {
        LogFile.Info("AppInfo", __LINE__, "TApplicationInfo::StartMessageServer",
                     ("The message channel's socket \"" +
                      platform::desktop::messageSocketPath(folder, MessageSocketName) +
                      "\" is longer than a socket address holds: it is reached through "
                      "/proc/self/fd")
                         .toStdString());
    }
    auto server =
        std::make_unique<platform::desktop::MessageServer>(std::move(handler), MessageNames);
    // If there is no folder, why holds InstanceFolder's reason. If listening fails, why holds the
    // server's error, or says another instance serves the channel when the server gives no error
    // text.
    if (folder.isEmpty() || !server->listen(folder, MessageSocketName)) {
        if (!folder.isEmpty()) {
            why = server->errorString().isEmpty() ? QStringLiteral("another instance serves it")
                                                  : server->errorString();
        }
        LogFile.Error(
            "AppInfo", __LINE__, "TApplicationInfo::StartMessageServer",
            ("Failed to open the message channel, which stays off: " + why).toStdString());
        return false;
    }
    // Errors after a successful listen go to the log.
    server->setErrorReporter([](const QString& text) {
        LogFile.Error("AppInfo", __LINE__, "TApplicationInfo::StartMessageServer",
                      text.toStdString());
    });
    // Channel keeps the server listening until the destructor resets it.
    Channel = std::move(server);
    return true;
}
