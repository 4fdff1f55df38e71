// The program: the application named for its window captions, then the menu, which is the main
// window; closing it ends the program. Without its pictures in the working folder it says so
// and ends.

#include "tank/forms/MessageBoxes.h"
#include "tank/forms/ModeSelectFm.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrobrand"));
    tank::InstallChineseButtons();
    if (!tank::GamePicturesFound()) return 1;
    tank::TfmModeSelect fmModeSelect;
    fmModeSelect.show();
    return QApplication::exec();
}
