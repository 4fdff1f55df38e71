// What loading costs for settings and profile files far larger than any user makes: reading
// must stay linear in the size of the file. Run: build/bench/settings/settings_bench
#include "AppInfo.h"
#include "ConfigFile.h"
#include "Deviceconfigmanager.h"
#include "platform/ini/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

// Runs work once and returns the time it took on the steady clock, in milliseconds, so a first
// call's one-time costs count in the figure.
template <typename Work>
double millisecondsFor(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count();
}

QString settingsText(int records) {
    // Records are numbered from 1 after a header that gives their count; the GUID's first group is
    // k in hexadecimal padded to 8 digits (k=26 gives 0000001a), so no two records share a GUID.
    QString text = QStringLiteral("[DeviceConfig]\r\nCount=%1\r\n").arg(records);
    for (int k = 1; k <= records; ++k) {
        text += QStringLiteral(
                    "[DeviceConfig-%1]\r\nGUID={%2-0000-0000-0000-000000000000}\r\nName=Pad %1\r\n"
                    "PreferredNumber=-1\r\nAnalogDeadZone=1000\r\nAxisMapping=0:1:2:3:4:5:6:7\r\n")
                    .arg(k)
                    .arg(k, 8, 16, QChar(u'0'));
    }
    return text;
}

// Every input of 32 joysticks assigned, and as many keys again that the profile does not know.
QString profileText(int extraKeys) {
    QString text = QStringLiteral("[General]\r\nFileVersion=57\r\nNumberOfJoysticks=32\r\n");
    for (int j = 1; j <= 32; ++j) {
        text += QStringLiteral("[Joystick %1]\r\n").arg(j);
        for (int n = 1; n <= 32; ++n) {
            // Buttons are named with two digits (n=7 gives Button07), each carrying a trailing
            // note.
            text += QStringLiteral("Button%1=1, 41:00:00:00, 0.000, 0, 0  ##note %2\r\n")
                        .arg(n, 2, 10, QChar(u'0'))
                        .arg(n);
        }
        // The unknown keys follow the buttons in every section, so M=10000 adds 320000 lines to
        // the file.
        for (int k = 0; k < extraKeys; ++k) text += QStringLiteral("Unknown%1=x\r\n").arg(k);
    }
    return text;
}

}  // namespace

int main() {
    QTemporaryDir dir;
    std::printf("settings file with N device records: load and save (in memory)\n");
    for (const int records : {1000, 10000, 40000}) {
        // The text is parsed into the ini before timing starts, so the figures cover only the
        // manager's own load and save, not parsing.
        platform::ini::IniFile ini;
        ini.loadFromText(settingsText(records));
        TDeviceConfigManager manager;
        const double load = millisecondsFor([&] { manager.LoadFromIni(ini); });
        // Save runs on the manager the load just filled and writes back into the same ini.
        const double save = millisecondsFor([&] { manager.SaveToIni(ini); });
        std::printf("  N=%6d  load %8.1f ms  save %8.1f ms  (%zu records)\n", records, load, save,
                    manager.GetList().size());
    }
    std::printf(
        "profile of 32 joysticks, every button assigned, M unknown keys per section: "
        "Load and Save from and to a file\n");
    for (const int extra : {0, 1000, 10000}) {
        // Each profile is written to disk before timing, so load and save include file input and
        // output.
        const QString path = dir.filePath(QStringLiteral("p%1.cfg").arg(extra));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(profileText(extra).toUtf8());
        file.close();
        TConfigFile profile;
        const double load = millisecondsFor([&] { profile.Load(path); });
        const double save = millisecondsFor([&] { profile.Save(path); });
        std::printf("  M=%6d  load %8.1f ms  save %8.1f ms  (%lld bytes)\n", extra, load, save,
                    static_cast<long long>(QFile(path).size()));
    }
    return 0;
}
