// tankdata: writes the game's pictures, fonts, sounds and stages into its working folder.
//   tankdata OUTPUT-FOLDER [--contact-sheet FILE.png]

#include "tools/tankdata/Generator.h"

#include <QGuiApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    // Text is rendered offscreen, whatever display the build runs under.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString folder, sheet;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--contact-sheet" && i + 1 < args.size())
            sheet = args[++i];
        else if (folder.isEmpty() && !args[i].startsWith(u"--"))
            folder = args[i];
        else {
            std::fprintf(stderr, "usage: tankdata OUTPUT-FOLDER [--contact-sheet FILE.png]\n");
            return 2;
        }
    }
    if (folder.isEmpty() && sheet.isEmpty()) {
        std::fprintf(stderr, "usage: tankdata OUTPUT-FOLDER [--contact-sheet FILE.png]\n");
        return 2;
    }
    try {
        if (!folder.isEmpty()) tankdata::writeGameData(folder);
        if (!sheet.isEmpty() &&
            !tankdata::contactSheet().convertToFormat(QImage::Format_ARGB32).save(sheet, "png")) {
            std::fprintf(stderr, "tankdata: cannot write %s\n", qPrintable(sheet));
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tankdata: %s\n", e.what());
        return 1;
    }
    return 0;
}
