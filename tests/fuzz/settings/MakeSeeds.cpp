// Writes settings files with the program's own writer into the folder given: every setting away
// from its default and device records, each with its own axis mapping, preferred number, dead zone
// and a name in another script. Each is small: the fuzzer's inputs grow only to the largest seed,
// and a small input runs many times a second.
#include "AppInfo.h"
#include "Deviceconfigmanager.h"

#include "tests/fuzz/SeedFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <numeric>

namespace {

bool write(const QString& path, const QString& exeFile, int devices) {
    qputenv("MARVOKIN_INIFILEPATH", QFile::encodeName(path));
    QFile::remove(path);
    // The program's folder keeps its log: not the seeds' folder.
    TApplicationInfo info(exeFile, {});
    AppInfo = &info;
    info.AllowMultipleRunning = true;
    info.StartIconified = true;
    info.ExitMeansMinimize = false;
    info.HideWhenMinimized = true;
    info.AnalogDeadZone = 2500;
    info.AnalogSaturation = 9000;
    info.WindowPositionTop = 120;
    info.WindowPositionLeft = 1930;
    info.WindowWidth = 1024;
    info.WindowHeight = 768;
    info.SplitterPosition = 300;
    info.ListColumnWidthButton = 90;
    info.ListColumnWidthKeyboard = 200;
    info.ListColumnWidthAuto = 60;
    info.ListColumnWidthComment = 400;
    info.FileName = QStringLiteral("赛车 2");
    info.HighlightButtons = false;
    info.HighlightButtonsForAllTabs = true;
    info.SkipForegroundProcessing = false;
    info.IgnoreInputAfterShiftSwitch = 250;
    info.IgnoreInputAfterProfileSwitch = 500;
    info.NotifyBalloon = true;
    info.NotifySoundFile = QStringLiteral("C:\\sounds\\switch.wav");
    info.NotifyProfileImage = true;
    info.ProfileImageDuration = 3500;
    info.ProfileImagePosition = 4;
    info.TurboMode = 4;
    info.ShowDebugLog = true;
    info.XInputSupport = 1;
    info.AccelerationSharpness = 1.75f;
    info.FontSizeProfileList = 14;
    info.FontSizeButtonList = 9;
    info.ProfileImageFullScreenRatio = 0.5f;
    for (int d = 0; d < devices; ++d) {
        TDeviceConfig* record =
            DeviceConfigManager->FindOrAdd(QStringLiteral("03000000%1%2")
                                               .arg(0x045e + d, 8, 16, QLatin1Char('0'))
                                               .arg(d, 16, 16, QLatin1Char('0')));
        record->Name =
            d % 3 ? QStringLiteral("Pad %1").arg(d) : QStringLiteral("手柄 %1 [USB]").arg(d);
        record->PreferredNumber = d % 33 - 1;
        record->AnalogDeadZone = d * 997 % 10001;
        std::iota(record->AxisMapping.begin(), record->AxisMapping.end(), 0);
        std::rotate(record->AxisMapping.begin(), record->AxisMapping.begin() + d % 8,
                    record->AxisMapping.end());
        if (d % 5 == 0) record->AxisMapping[0] = -1;
    }
    info.SaveIniFile();
    AppInfo = nullptr;
    return QFileInfo(path).size() > 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = SeedFolder(argc, argv);
    if (!folder) return 1;
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    // The settings object looks for its instance folder and log under these.
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    chmod(QFile::encodeName(home.filePath(QStringLiteral("run"))).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(QStringLiteral("run"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    const QString exeFile = home.filePath(QStringLiteral("Marvokin"));
    bool ok = true;
    for (const int devices : {1, 4, 12}) {
        ok = ok && write(folder->filePath(QStringLiteral("%1-devices.ini").arg(devices)), exeFile,
                         devices);
    }
    return ok ? 0 : 1;
}
