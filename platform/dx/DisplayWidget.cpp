#include "platform/dx/DisplayWidget.h"

#include "platform/dx/Input.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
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
    QRect bounds;
    qint64 area = 0;
    int count = 0;
    for (const QRect& r : rects) {
        const QRect clipped = r.intersected(front_.rect());
        if (clipped.isEmpty()) continue;
        p.drawImage(clipped.topLeft(), surface->Image(), clipped);
        bounds |= clipped;
        area += qint64(clipped.width()) * clipped.height();
        ++count;
    }
    if (count == 0) return;
    if (target.size() != front_.size()) {
        update(target);
        return;
    }
    // Every rectangle costs the painter and the X server about as much as this many pixels
    // do; where the rectangles cost more than the one around them, that one goes instead
    // (front_ holds the whole picture, so the pixels between them are right too).
    constexpr qint64 kRectCost = 8192;
    if (count * kRectCost + area >= kRectCost + qint64(bounds.width()) * bounds.height()) {
        update(bounds.translated(target.topLeft()));
        return;
    }
    for (const QRect& r : rects) {
        const QRect clipped = r.intersected(front_.rect());
        if (!clipped.isEmpty()) update(clipped.translated(target.topLeft()));
    }
}

void TDXDraw::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect target = PresentationRect(size(), front_.size());
    if (target != rect()) {
        QRegion border(rect());
        border -= target;
        for (const QRect& r : border) p.fillRect(r, Qt::black);
    }
    // A rectangle at a time: inside a clip of many rectangles the painter blends line by line
    // and hands the lines to threads, which costs far more than the plain copies.
    for (const QRect& r : event->region()) {
        p.setClipRect(r);
        p.drawImage(target, front_);
    }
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
