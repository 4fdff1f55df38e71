#pragma once

#include "tank/forms/Main.h"
#include "tank/forms/OptionFm.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <vector>

namespace tank {

struct SeenBox {
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    bool OptionsShown = true;
};

// Every message box that shows while it lives is noted and closed.
class BoxWatcher {
public:
    // The options dialog looked for is the game's, when there is one.
    explicit BoxWatcher(const TfmMain* game = nullptr) {
        QObject::connect(&poll_, &QTimer::timeout, [this, game] {
            if (auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
                box && box->isVisible()) {
                boxes_.push_back({box->windowTitle(), box->text(), box->icon(),
                                  game && game->OptionDialog && game->OptionDialog->isVisible()});
                box->accept();
            }
        });
        poll_.start(10);
    }
    const std::vector<SeenBox>& Boxes() const { return boxes_; }

private:
    std::vector<SeenBox> boxes_;
    QTimer poll_;  // goes first, so no poll runs on a watcher being taken down
};

}  // namespace tank
