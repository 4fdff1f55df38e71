// The program: the application named for its window captions, then the menu, which is the main
// window; closing it ends the program.

#include "tank/forms/ModeSelectFm.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrobrand"));
    tank::TfmModeSelect fmModeSelect;
    fmModeSelect.show();
    return QApplication::exec();
}
