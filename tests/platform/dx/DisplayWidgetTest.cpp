#include "platform/dx/DisplayWidget.h"
#include "platform/dx/Input.h"
#include "tests/support/EventLimit.h"
#include "tests/support/QtApplication.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <memory>
#include <vector>

using namespace platform::dx;

namespace {

void paintTestPicture(TDirectDrawSurface& surface) {
    for (int y = 0; y < 480; y += 16)
        for (int x = 0; x < 640; x += 16)
            surface.Fill(QRect(x, y, 16, 16), qRgb(x * 255 / 640, y * 255 / 480, 128));
}

// Shows the display at that size with the test picture on its surface, not yet presented.
bool showWithTestPicture(TDXDraw& display, QSize size) {
    display.resize(size);
    display.show();
    if (!QTest::qWaitForWindowExposed(&display, EventLimitMs)) return false;
    display.Initialize();
    paintTestPicture(*display.Surface());
    return true;
}

}  // namespace

TEST(DXDrawWidget, PresentsOnlyTheFlippedRectangles) {
    App();
    TDXDraw display;
    ASSERT_TRUE(showWithTestPicture(display, QSize(640, 480)));
    const QRect part(100, 100, 64, 48);
    display.Flip(std::span<const QRect>(&part, 1));
    QImage shown = display.grab().toImage();
    EXPECT_EQ(shown.pixel(120, 120), display.Surface()->Image().pixel(120, 120));
    EXPECT_EQ(shown.pixel(20, 20), qRgb(0, 0, 0));  // not presented yet
    display.Flip();
    shown = display.grab().toImage();
    EXPECT_EQ(shown.pixel(20, 20), display.Surface()->Image().pixel(20, 20));
    EXPECT_EQ(shown.pixel(639, 479), display.Surface()->Image().pixel(639, 479));
}

// Many small rectangles may reach the window as the one around them; what lies between them
// must still show the picture presented before.
TEST(DXDrawWidget, ManyScatteredRectanglesShowOnlyTheirOwnPixels) {
    App();
    TDXDraw display;
    ASSERT_TRUE(showWithTestPicture(display, QSize(640, 480)));
    std::vector<QRect> parts;
    for (int i = 0; i < 40; ++i) parts.emplace_back((i * 97) % 600, (i * 53) % 440, 8, 8);
    display.Flip(parts);
    QCoreApplication::processEvents();
    const QImage shown = display.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage& picture = display.Surface()->Image();
    for (const QRect& r : parts)
        EXPECT_EQ(shown.pixel(r.center()), picture.pixel(r.center()) | 0xFF000000u);
    EXPECT_EQ(shown.pixel(630, 470), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(320, 250), qRgb(0, 0, 0));
}

TEST(DXDrawWidget, LargerWindowsScaleByWholeFactorsOnBlack) {
    App();
    TDXDraw display;
    ASSERT_TRUE(showWithTestPicture(display, QSize(1280, 1024)));
    display.Flip();
    const QImage shown = display.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(1280, 1024));
    const QImage& picture = display.Surface()->Image();
    EXPECT_EQ(shown.pixel(10, 10), qRgb(0, 0, 0));  // the bar above
    EXPECT_EQ(shown.pixel(0, 32), picture.pixel(0, 0));
    EXPECT_EQ(shown.pixel(1, 33), picture.pixel(0, 0));  // one pixel, four on screen
    EXPECT_EQ(shown.pixel(1279, 991), picture.pixel(639, 479));
    EXPECT_EQ(shown.pixel(1279, 1000), qRgb(0, 0, 0));
}

namespace {

// The region of every paint the display gets.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// What the X server shows of the widget.
QImage onScreen(QWidget& widget) {
    return widget.screen()
        ->grabWindow(widget.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Scaled up or down, a small change costs the painter and the X server only its own part of
// the screen, and that part shows the picture as a whole repaint would.
TEST(DXDrawWidget, ScaledPresentationSendsOnlyTheChangedRectangles) {
    App();
    struct Case {
        QSize widget;
        QRect part;
    };
    const Case cases[] = {
        {{1280, 1024}, {100, 100, 64, 48}},  // twice the size, bars above and below
        {{1280, 1024}, {0, 0, 640, 16}},     // the top row, reaching the edges
        {{320, 480}, {101, 99, 37, 21}},     // fitted at half the size
        {{500, 400}, {3, 5, 50, 40}},        // fitted by a factor that is not whole
    };
    for (const Case& c : cases) {
        TDXDraw display;
        display.setMinimumSize(0, 0);  // a screen smaller than the picture
        // Frameless at the corner, as in full screen: all of it on the screen for the grab.
        display.setWindowFlag(Qt::FramelessWindowHint);
        display.move(0, 0);
        ASSERT_TRUE(showWithTestPicture(display, c.widget));
        display.Flip();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !display.FrameInFlight(); }, EventLimitMs));
        TDirectDrawSurface& surface = *display.Surface();
        surface.Fill(c.part, qRgb(250, 20, 200));
        surface.Fill(c.part.adjusted(3, 3, -3, -3), qRgb(10, 240, 30));
        const QRect target = TDXDraw::PresentationRect(c.widget, {640, 480});
        const QRect screenPart = TDXDraw::ScreenRect(c.part, target, {640, 480});
        // The window manager may still expose the new window while a paint is recorded: the
        // flip is tried again until a recording holds its own paint alone.
        QRect painted;
        for (int attempt = 0; attempt < 5; ++attempt) {
            PaintRecorder recorder(&display);
            display.Flip(std::span<const QRect>(&c.part, 1));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !display.FrameInFlight(); }, EventLimitMs));
            painted = recorder.painted.boundingRect();
            if (screenPart.contains(painted)) break;
        }
        EXPECT_FALSE(painted.isEmpty()) << c.widget.width();
        EXPECT_TRUE(screenPart.contains(painted))
            << c.widget.width() << ": painted " << painted.x() << "," << painted.y() << " "
            << painted.width() << "x" << painted.height();
        EXPECT_LT(screenPart.width() * screenPart.height(), target.width() * target.height() / 8);

        QImage expected(c.widget, QImage::Format_RGB32);
        expected.fill(Qt::black);
        QPainter(&expected).drawImage(target, surface.Image());
        const QImage shown = onScreen(display);
        ASSERT_EQ(shown.size(), c.widget);
        int wrong = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                wrong += shown.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(wrong, 0) << c.widget.width() << "x" << c.widget.height();
    }
}

// The frame timer waits while a frame is in flight: that must end with its paint, and never
// begin for a window that is not on the screen, whose paint would never come.
TEST(DXDrawWidget, AFrameIsInFlightFromItsPresentationToItsPaint) {
    App();
    TDXDraw display;
    ASSERT_TRUE(showWithTestPicture(display, QSize(640, 480)));
    EXPECT_FALSE(display.FrameInFlight());
    const QRect part(10, 10, 32, 32);
    display.Flip(std::span<const QRect>(&part, 1));
    EXPECT_TRUE(display.FrameInFlight());
    QCoreApplication::processEvents();
    EXPECT_FALSE(display.FrameInFlight()) << "painted";
    display.Flip(std::span<const QRect>());
    EXPECT_FALSE(display.FrameInFlight()) << "nothing to show";
    display.Flip(std::span<const QRect>(&part, 1));
    display.hide();
    EXPECT_FALSE(display.FrameInFlight()) << "hidden before its paint";
    display.Flip(std::span<const QRect>(&part, 1));
    EXPECT_FALSE(display.FrameInFlight()) << "presented while hidden";
}

// Paced by the display, a timer call held for a frame in flight runs as soon as the display
// painted that frame. The interval is a day long, so only the paint can let the call run.
TEST(DXDrawWidget, AHeldTimerCallRunsOnceTheFrameIsPainted) {
    App();
    TDXDraw display;
    ASSERT_TRUE(showWithTestPicture(display, QSize(640, 480)));
    constexpr int Day = 24 * 3600 * 1000;
    std::int64_t now = 0;
    std::vector<int> lags;
    TDXTimer timer;
    timer.SetClock([&] { return now; });
    timer.SetInterval(Day);
    timer.OnTimer = [&](int lag) { lags.push_back(lag); };
    PaceByDisplay(timer, display);
    timer.SetEnabled(true);
    display.Flip();
    ASSERT_TRUE(display.FrameInFlight());
    now = Day + 3;
    timer.Poll();
    EXPECT_TRUE(lags.empty()) << "held while the frame is in flight";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lags.empty(); }, EventLimitMs))
        << "no call after the frame was painted (in flight: " << display.FrameInFlight() << ")";
    EXPECT_FALSE(display.FrameInFlight());
    EXPECT_EQ(lags, (std::vector<int>{1}));
    EXPECT_EQ(timer.NextWake(), 2 * std::int64_t(Day));
}

TEST(DXDrawWidget, WindowKeysReachTheKeyboardState) {
    App();
    QWidget window;
    auto* display = new TDXDraw(&window);
    window.resize(640, 480);
    FeedKeyboard(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, EventLimitMs));
    Keyboard().Clear();
    QTest::keyPress(display, Qt::Key_W);
    EXPECT_TRUE(Keyboard().Key(0x57));
    QTest::keyRelease(display, Qt::Key_W);
    EXPECT_FALSE(Keyboard().Key(0x57));
    QTest::keyPress(display, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_TRUE(Keyboard().Key(0x65));
    QWidget other;
    QTest::keyPress(&other, Qt::Key_A);  // another window's keys are not the game's
    EXPECT_FALSE(Keyboard().Key(0x41));
}
