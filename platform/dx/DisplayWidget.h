#pragma once
// The display as a widget: presenting copies the given rectangles of the back buffer to the
// window. Larger than the picture (full screen) it is scaled by the largest whole factor that
// fits (fitted when none does) and centred on black.

#include "platform/dx/Display.h"
#include "platform/dx/Timer.h"

#include <QImage>
#include <QWidget>

#include <vector>

namespace platform::dx {

class TDXDraw : public QWidget, public TCustomDXDraw {
public:
    explicit TDXDraw(QWidget* parent = nullptr);

    // Where the picture lands inside a widget of the given size.
    static QRect PresentationRect(QSize widgetSize, QSize pictureSize);
    // The part of a widget showing the picture at target that changes with the picture's
    // rectangle r.
    static QRect ScreenRect(const QRect& r, const QRect& target, QSize pictureSize);
    // A presented frame has not been painted for the X server yet (and the window is on the
    // screen, so it will be).
    bool FrameInFlight() const;
    // A presented frame was painted for the X server.
    std::function<void()> OnFrameShown;

protected:
    void Present(std::span<const QRect> rects) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool exposed() const;

    QImage front_;
    bool inFlight_ = false;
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
