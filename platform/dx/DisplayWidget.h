#pragma once
// The display as a widget: presenting copies the given rectangles of the back buffer to the
// window. Larger than the picture (full screen) it is scaled by the largest whole factor that
// fits (fitted when none does) and centred on black.
//
// On an X server the frames go through images of the display's own (TSharedImages), so that no
// frame waits for the server; Qt's backing store, which waits for the server before it paints
// again what it sent last, shows them elsewhere (offscreen, scaled for a high-density screen,
// other colour layouts) and from the moment the own way fails.

#include "platform/dx/Display.h"
#include "platform/dx/Timer.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <vector>

namespace platform::dx {

class TSharedImages;

enum class TDXDrawPath { SharedImages, Qt };

class TDXDraw : public QWidget, public TCustomDXDraw {
public:
    explicit TDXDraw(QWidget* parent = nullptr, TDXDrawPath path = TDXDrawPath::SharedImages);
    ~TDXDraw() override;

    // Where the picture lands inside a widget of the given size.
    static QRect PresentationRect(QSize widgetSize, QSize pictureSize);
    // The part of a widget showing the picture at target that changes with the picture's
    // rectangle r.
    static QRect ScreenRect(const QRect& r, const QRect& target, QSize pictureSize);
    // The next frame would have to wait for one presented before: through Qt, until that one
    // is painted; through the own images, until the X server gives one of them back. Never
    // while the window is off the screen.
    bool FrameInFlight() const;
    // Every presented frame has reached the X server.
    bool FramesShown() const;
    // The frames go through the display's own images.
    bool OwnImages() const;
    // A frame that was in flight is not any more.
    std::function<void()> OnFrameShown;
    // The parts of the widget each frame sent to the X server; for measurements.
    std::function<void(std::span<const QRect>)> OnFrameSent;

protected:
    void Present(std::span<const QRect> rects) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool exposed() const;
    // Makes or places the own images' window over the widget, where they can be had.
    void placeImages();
    void imageFree();

    QImage front_;
    bool inFlight_ = false;
    bool tryImages_;
    std::unique_ptr<TSharedImages> images_;
    std::vector<QRect> screenRects_;  // kept for its capacity
};

// Paces the timer by the display: a call waits while a frame is in flight and runs once it is
// shown. Each keeps a reference to the other, so both must live as long as either runs.
void PaceByDisplay(TDXTimer& timer, TDXDraw& display);

// Feeds the key events of a window and its children into Keyboard() without taking them away
// from the window, and releases every key when the application loses the focus. Lives as long
// as the window.
void FeedKeyboard(QWidget* window);

}  // namespace platform::dx
