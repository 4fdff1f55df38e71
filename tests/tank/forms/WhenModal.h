#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

namespace tank {

// Runs body on the modal window of type W once it is shown. Each poll schedules the next one
// itself, so nothing keeps the body alive once it has run.
template <typename W>
void whenModal(std::function<void(W&)> body, int delayMs = 0) {
    QTimer::singleShot(delayMs, [body] {
        if (auto* w = dynamic_cast<W*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            body(*w);
            return;
        }
        whenModal<W>(body, 10);
    });
}

}  // namespace tank
