// Writes link files with the program's own writer into the folder given: links to profiles and
// paths in other scripts, the desktop's link, and each behaviour when no link matches.
#include "AppLink/AppLinkManager.h"

#include "tests/fuzz/SeedFolder.h"

#include <QTemporaryDir>

int main(int argc, char** argv) {
    const auto folder = SeedFolder(argc, argv);
    QTemporaryDir work;
    if (!folder || !work.isValid()) return 1;
    const QString written = work.filePath(QLatin1String(TAppLinkManager::FileName));
    for (const std::int32_t behavior :
         {TAppLinkManager::BehaviorNothing, TAppLinkManager::BehaviorLastSelected,
          TAppLinkManager::BehaviorDefaultConfig}) {
        TAppLinkManager links;
        links.DefaultBehavior = behavior;
        links.DefaultConfig = QStringLiteral("赛车 2");
        for (int i = 0; i < behavior * 3; ++i) {
            links.Items.emplace_back(QStringLiteral("Notepad %1").arg(i),
                                     i % 2 ? QStringLiteral("Racing") : QStringLiteral("飞行"),
                                     QStringLiteral("/usr/bin/notepad%1").arg(i));
        }
        links.Items.emplace_back(QStringLiteral("桌面"), QStringLiteral("Default"),
                                 QLatin1String(TAppLinkManager::DesktopPath));
        QString error;
        if (!links.Save(work.path() + QLatin1Char('/'), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QFile file(written);
        if (!file.open(QIODevice::ReadOnly) ||
            !WriteSeed(*folder, QStringLiteral("links-%1.dat").arg(behavior), file.readAll()))
            return 1;
    }
    return 0;
}
