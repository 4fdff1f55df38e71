#include "platform/dx/DisplayWidget.h"

#include "platform/dx/Input.h"
#include "platform/dx/SharedImages.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::dx {

TDXDraw::TDXDraw(QWidget* parent, TDXDrawPath path)
    : QWidget(parent),
      front_(SurfaceWidth(), SurfaceHeight(), QImage::Format_RGB32),
      tryImages_(path == TDXDrawPath::SharedImages &&
                 QGuiApplication::platformName() == QLatin1String("xcb")) {
    front_.fill(Qt::black);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(SurfaceWidth(), SurfaceHeight());
    setFocusPolicy(Qt::StrongFocus);
}

TDXDraw::~TDXDraw() = default;

bool TDXDraw::OwnImages() const {
    return images_ && images_->Working();
}

void TDXDraw::placeImages() {
    if (images_ && (!images_->Working() || images_->Parent() != window()->internalWinId())) {
        // Failed for good, or the window was made anew (its old children went with the old
        // one): Qt shows the whole picture until new images are placed.
        tryImages_ = images_->Working() || images_->ParentGone();
        images_.reset();
        update();
    }
    if (!tryImages_ || !isVisible() || !window()->internalWinId()) return;
    if (!images_) {
        if (devicePixelRatio() != 1) return;
        images_ = TSharedImages::Create(std::uint32_t(window()->internalWinId()), front_);
        if (!images_) {
            tryImages_ = false;
            return;
        }
        images_->OnImageFree = [this] { imageFree(); };
        images_->OnSent = [this](std::span<const QRect> rects) {
            if (OnFrameSent) OnFrameSent(rects);
        };
    }
    images_->Place(QRect(mapTo(window(), QPoint()), size()),
                   PresentationRect(size(), front_.size()), isVisible());
}

void TDXDraw::imageFree() {
    // Not from here when they failed: this may run inside their own call.
    if (!images_->Working()) QTimer::singleShot(0, this, [this] { placeImages(); });
    if (OnFrameShown) OnFrameShown();
}

void TDXDraw::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeImages();
}

void TDXDraw::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (images_)
        images_->Place(QRect(mapTo(window(), QPoint()), size()),
                       PresentationRect(size(), front_.size()), false);
}

void TDXDraw::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (images_) placeImages();
}

void TDXDraw::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (images_) placeImages();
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

QRect TDXDraw::ScreenRect(const QRect& r, const QRect& target, QSize pictureSize) {
    if (target.size() == pictureSize) return r.translated(target.topLeft());
    // A scaled picture: every screen pixel whose nearest picture pixel lies in r, and a pixel
    // around them for the rounding of a factor that is not whole.
    const double sx = double(target.width()) / pictureSize.width();
    const double sy = double(target.height()) / pictureSize.height();
    const bool whole =
        target.width() % pictureSize.width() == 0 && target.height() % pictureSize.height() == 0;
    const int margin = whole ? 0 : 1;
    const int left = int(std::floor(r.left() * sx)) - margin;
    const int top = int(std::floor(r.top() * sy)) - margin;
    const int right = int(std::ceil((r.right() + 1) * sx)) + margin;
    const int bottom = int(std::ceil((r.bottom() + 1) * sy)) + margin;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))
        .translated(target.topLeft())
        .intersected(target);
}

void TDXDraw::Present(std::span<const QRect> rects) {
    TDirectDrawSurface* surface = Surface();
    if (!surface) return;
    const QRect target = PresentationRect(size(), front_.size());
    QPainter p(&front_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    std::vector<QRect>& screen = screenRects_;
    screen.clear();
    QRect bounds;
    qint64 area = 0;
    for (const QRect& r : rects) {
        const QRect clipped = r.intersected(front_.rect());
        if (clipped.isEmpty()) continue;
        p.drawImage(clipped.topLeft(), surface->Image(), clipped);
        screen.push_back(ScreenRect(clipped, target, front_.size()));
        bounds |= screen.back();
        area += qint64(screen.back().width()) * screen.back().height();
    }
    if (screen.empty()) return;
    if (tryImages_ && !OwnImages()) placeImages();
    // Every rectangle costs the painter and the X server about as much as this many pixels
    // do; where the rectangles cost more than the one around them, that one goes instead
    // (front_ holds the whole picture, so the pixels between them are right too).
    constexpr qint64 kRectCost = 8192;
    const bool whole = qint64(screen.size()) * kRectCost + area >=
                       kRectCost + qint64(bounds.width()) * bounds.height();
    if (OwnImages()) {
        images_->Put(whole ? std::span<const QRect>(&bounds, 1) : std::span<const QRect>(screen));
        return;
    }
    if (whole) {
        update(bounds);
    } else {
        for (const QRect& r : screen) update(r);
    }
    inFlight_ = exposed();
}

bool TDXDraw::exposed() const {
    const QWindow* handle = window()->windowHandle();
    return isVisible() && handle && handle->isExposed();
}

bool TDXDraw::FrameInFlight() const {
    // A window that went off the screen meanwhile never gets its paint.
    if (OwnImages()) return images_->Busy() && exposed();
    return inFlight_ && exposed();
}

bool TDXDraw::FramesShown() const {
    if (OwnImages()) return images_->Idle();
    return !inFlight_ || !exposed();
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
    if (OwnImages()) return;  // painted for a grab, or under the own images' window
    if (OnFrameSent) {
        screenRects_.assign(event->region().begin(), event->region().end());
        OnFrameSent(screenRects_);
    }
    if (std::exchange(inFlight_, false) && OnFrameShown) OnFrameShown();
}

void PaceByDisplay(TDXTimer& timer, TDXDraw& display) {
    timer.FrameInFlight = [&display] { return display.FrameInFlight(); };
    display.OnFrameShown = [&timer] { timer.FrameShown(); };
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
