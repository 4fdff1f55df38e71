// Feeds arbitrary bytes as "Marvokin.ini" to the settings object, checks that every setting
// and device record is in range, and that what it saves reads back the same.
#include "AppInfo.h"
#include "Deviceconfigmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir* folder = nullptr;

QString path(const char* name) {
    return folder->filePath(QString::fromLatin1(name));
}

void check(bool condition) {
    if (!condition) std::abort();
}

void checkRanges(const TApplicationInfo& info) {
    check(info.AnalogDeadZone >= 0 && info.AnalogDeadZone <= 10000);
    check(info.AnalogSaturation >= 0 && info.AnalogSaturation <= 10000);
    check(info.TurboMode >= 0 && info.TurboMode <= 4);
    check(info.XInputSupport >= 0 && info.XInputSupport <= 2);
    check(info.ProfileImagePosition >= 0 && info.ProfileImagePosition <= 4);
    check(info.FileName.size() <= MaxSettingTextLength);
    for (const TDeviceConfig* config : DeviceConfigManager->GetList()) {
        check(!config->GUID.isEmpty());
        check(config->PreferredNumber >= -1 && config->PreferredNumber <= 31);
        check(config->AnalogDeadZone >= 0 && config->AnalogDeadZone <= 10000);
        for (std::size_t k = 0; k < config->AxisMapping.size(); ++k) {
            check(config->AxisMapping[k] <= 7 && config->AxisMapping[k] >= (k == 0 ? -1 : 0));
        }
    }
}

struct Snapshot {
    QString text;  // everything the settings object writes, as it writes it

    static Snapshot of(TApplicationInfo& info) {
        info.SaveIniFile();
        platform::ini::IniFile ini(info.IniFile);
        ini.eraseSection(QStringLiteral("Startup"));
        return {ini.toText()};
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every run replaces the file on disk; on a memory file system its flush to disk costs
    // nothing.
    const QString shm = QStringLiteral("/dev/shm");
    folder = new QTemporaryDir((QFileInfo(shm).isWritable() ? shm : QDir::tempPath()) +
                               QStringLiteral("/fuzz_settings-XXXXXX"));
    // Nothing deletes the folder otherwise; without this every run left one behind.
    std::atexit([] { delete folder; });
    QDir().mkpath(path("run"));
    chmod(QFile::encodeName(path("run")).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path("run")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
    qputenv("MARVOKIN_INIFILEPATH", QFile::encodeName(path("Marvokin.ini")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        QFile file(path("Marvokin.ini"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    Snapshot first;
    {
        TApplicationInfo info(path("Marvokin"), {});
        AppInfo = &info;
        if (info.LoadIniFile() != 0) std::abort();
        checkRanges(info);
        first = Snapshot::of(info);
    }
    TApplicationInfo again(path("Marvokin"), {});
    AppInfo = &again;
    if (again.LoadIniFile() != 0) std::abort();
    checkRanges(again);
    check(Snapshot::of(again).text == first.text);
    AppInfo = nullptr;
    return 0;
}
