#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

namespace tank {

// Runs body on the modal window of type W once it is shown.
template <typename W>
void whenModal(std::function<void(W&)> body) {
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, body] {
        if (auto* w = dynamic_cast<W*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            body(*w);
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

}  // namespace tank
