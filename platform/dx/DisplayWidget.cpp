#include "platform/dx/DisplayWidget.h"

#include "platform/dx/Input.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace platform::dx {

TDXDraw::TDXDraw(QWidget* parent)
    : QWidget(parent), front_(SurfaceWidth(), SurfaceHeight(), QImage::Format_RGB32) {
    front_.fill(Qt::black);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(SurfaceWidth(), SurfaceHeight());
    setFocusPolicy(Qt::StrongFocus);
}

QRect TDXDraw::PresentationRect(QSize widgetSize, QSize pictureSize) {
    if (pictureSize.isEmpty()) return {};
    const int factor = std::min(widgetSize.width() / pictureSize.width(),
                                widgetSize.height() / pictureSize.height());
    QSize size = pictureSize * factor;
    if (factor < 1) size = pictureSize.scaled(widgetSize, Qt::KeepAspectRatio);
    return QRect((widgetSize.width() - size.width()) / 2, (widgetSize.height() - size.height()) / 2,
                 size.width(), size.height());
}

void TDXDraw::Present(std::span<const QRect> rects) {
    TDirectDrawSurface* surface = Surface();
    if (!surface) return;
    const QRect target = PresentationRect(size(), front_.size());
    QPainter p(&front_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : rects) {
        const QRect clipped = r.intersected(front_.rect());
        if (clipped.isEmpty()) continue;
        p.drawImage(clipped.topLeft(), surface->Image(), clipped);
        if (target.size() == front_.size()) {
            update(clipped.translated(target.topLeft()));
        } else {
            update(target);
        }
    }
}

void TDXDraw::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect target = PresentationRect(size(), front_.size());
    if (target != rect()) {
        QRegion border(rect());
        border -= target;
        for (const QRect& r : border) p.fillRect(r, Qt::black);
    }
    p.drawImage(target, front_);
}

namespace {

class KeyboardFeed : public QObject {
public:
    explicit KeyboardFeed(QWidget* window) : QObject(window), window_(window) {
        qGuiApp->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [](Qt::ApplicationState state) {
                    if (state != Qt::ApplicationActive) Keyboard().Clear();
                });
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (widget && (widget == window_ || window_->isAncestorOf(widget))) {
            Keyboard().KeyEvent(*static_cast<QKeyEvent*>(event));
        }
        return false;
    }

private:
    QWidget* window_;
};

}  // namespace

void FeedKeyboard(QWidget* window) {
    new KeyboardFeed(window);
}

}  // namespace platform::dx
