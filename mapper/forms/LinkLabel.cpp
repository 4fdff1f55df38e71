/*
 * Gives a QLabel the look and click of a web link: StyleAsLink sets underlined blue text and a
 * hand cursor, and OnClick attaches a watcher, parented to the label, that filters the label's
 * events.
 */
#include "LinkLabel.h"

#include <QEvent>
#include <QMouseEvent>

namespace {

class TClickWatcher : public QObject {
public:
    TClickWatcher(QLabel* label, std::function<void()> handler)
        : QObject(label), Handler(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only a left-button release runs the handler, and that release is then consumed so the
        // label never sees it; every other event passes on unchanged.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            Handler();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> Handler;
};

}  // namespace

void StyleAsLink(QLabel* label) {
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
}

void OnClick(QLabel* label, std::function<void()> handler) {
    label->installEventFilter(new TClickWatcher(label, std::move(handler)));
}
