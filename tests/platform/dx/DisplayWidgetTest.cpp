#include "platform/dx/DisplayWidget.h"
#include "platform/dx/Input.h"
#include "platform/xcb/Reply.h"
#include "tests/support/EventLimit.h"
#include "tests/support/QtApplication.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <memory>
#include <vector>

using namespace platform::dx;

namespace {

void paintTestPicture(TDirectDrawSurface& surface) {
    for (int y = 0; y < 480; y += 16)
        for (int x = 0; x < 640; x += 16)
            surface.Fill(QRect(x, y, 16, 16), qRgb(x * 255 / 640, y * 255 / 480, 128));
}

// Shows the display at that size with the test picture on its surface, not yet presented:
// frameless at the corner, as in full screen, so that all of it is on the screen.
bool showWithTestPicture(TDXDraw& display, QSize size) {
    display.setMinimumSize(0, 0);  // a screen smaller than the picture
    display.setWindowFlag(Qt::FramelessWindowHint);
    display.move(0, 0);
    display.resize(size);
    display.show();
    if (!QTest::qWaitForWindowExposed(&display, EventLimitMs)) return false;
    display.Initialize();
    paintTestPicture(*display.Surface());
    return true;
}

// What the X server shows of the widget once every presented frame has reached it.
QImage onScreen(TDXDraw& display) {
    if (!QTest::qWaitFor([&] { return display.FramesShown(); }, EventLimitMs)) return {};
    return display.screen()
        ->grabWindow(display.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The picture as the display shows it at that size: scaled into the middle, black around it.
QImage expectedScreen(const QImage& picture, QSize size) {
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(Qt::black);
    QPainter(&expected).drawImage(TDXDraw::PresentationRect(size, picture.size()), picture);
    return expected;
}

int wrongPixels(const QImage& shown, const QImage& expected) {
    if (shown.size() != expected.size()) return -1;
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) wrong += shown.pixel(x, y) != expected.pixel(x, y);
    return wrong;
}

const char* pathName(const testing::TestParamInfo<TDXDrawPath>& info) {
    return info.param == TDXDrawPath::SharedImages ? "OwnImages" : "Qt";
}

}  // namespace

// Both ways to the X server show the same pixels.
class DXDrawPaths : public testing::TestWithParam<TDXDrawPath> {
protected:
    void SetUp() override { App(); }
    // Where the X server allows, the display goes its own way when asked to.
    void expectPath(const TDXDraw& display) const {
        EXPECT_EQ(display.OwnImages(), GetParam() == TDXDrawPath::SharedImages);
    }
};

INSTANTIATE_TEST_SUITE_P(, DXDrawPaths, testing::Values(TDXDrawPath::SharedImages, TDXDrawPath::Qt),
                         pathName);

TEST_P(DXDrawPaths, PresentsOnlyTheFlippedRectangles) {
    TDXDraw display(nullptr, GetParam());
    ASSERT_TRUE(showWithTestPicture(display, QSize(640, 480)));
    expectPath(display);
    const QImage& picture = display.Surface()->Image();
    const QRect part(100, 100, 64, 48);
    display.Flip(std::span<const QRect>(&part, 1));
    QImage shown = onScreen(display);
    ASSERT_EQ(shown.size(), QSize(640, 480));
    EXPECT_EQ(shown.pixel(120, 120), picture.pixel(120, 120));
    EXPECT_EQ(shown.pixel(20, 20), qRgb(0, 0, 0));  // not presented yet
    display.Flip();
    EXPECT_EQ(wrongPixels(onScreen(display), expectedScreen(picture, {640, 480})), 0);
}

// Many small rectangles may reach the window as the one around them; what lies between them
// must still show the picture presented before.
TEST_P(DXDrawPaths, ManyScatteredRectanglesShowOnlyTheirOwnPixels) {
    TDXDraw display(nullptr, GetParam());
    ASSERT_TRUE(showWithTestPicture(display, QSize(640, 480)));
    std::vector<QRect> parts;
    for (int i = 0; i < 40; ++i) parts.emplace_back((i * 97) % 600, (i * 53) % 440, 8, 8);
    display.Flip(parts);
    const QImage shown = onScreen(display);
    ASSERT_EQ(shown.size(), QSize(640, 480));
    const QImage& picture = display.Surface()->Image();
    for (const QRect& r : parts)
        EXPECT_EQ(shown.pixel(r.center()), picture.pixel(r.center()) | 0xFF000000u);
    EXPECT_EQ(shown.pixel(630, 470), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(320, 250), qRgb(0, 0, 0));
}

// As when the game goes full screen: the window grows after its first frames.
TEST_P(DXDrawPaths, LargerWindowsScaleByWholeFactorsOnBlack) {
    TDXDraw display(nullptr, GetParam());
    ASSERT_TRUE(showWithTestPicture(display, QSize(640, 480)));
    display.Flip();
    ASSERT_TRUE(QTest::qWaitFor([&] { return display.FramesShown(); }, EventLimitMs));
    display.resize(1280, 1024);
    ASSERT_TRUE(QTest::qWaitFor([&] { return display.size() == QSize(1280, 1024); }, EventLimitMs));
    display.Flip();
    const QImage shown = onScreen(display);
    ASSERT_EQ(shown.size(), QSize(1280, 1024));
    const QImage& picture = display.Surface()->Image();
    EXPECT_EQ(shown.pixel(10, 10), qRgb(0, 0, 0));  // the bar above
    EXPECT_EQ(shown.pixel(0, 32), picture.pixel(0, 0));
    EXPECT_EQ(shown.pixel(1, 33), picture.pixel(0, 0));  // one pixel, four on screen
    EXPECT_EQ(shown.pixel(1279, 991), picture.pixel(639, 479));
    EXPECT_EQ(shown.pixel(1279, 1000), qRgb(0, 0, 0));
    EXPECT_EQ(wrongPixels(shown, expectedScreen(picture, {1280, 1024})), 0);
}

// Scaled up or down, a small change costs the painter and the X server only its own part of
// the screen, and that part shows the picture as a whole repaint would.
TEST_P(DXDrawPaths, ScaledPresentationSendsOnlyTheChangedRectangles) {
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
        TDXDraw display(nullptr, GetParam());
        ASSERT_TRUE(showWithTestPicture(display, c.widget));
        display.Flip();
        ASSERT_TRUE(QTest::qWaitFor([&] { return display.FramesShown(); }, EventLimitMs));
        TDirectDrawSurface& surface = *display.Surface();
        surface.Fill(c.part, qRgb(250, 20, 200));
        surface.Fill(c.part.adjusted(3, 3, -3, -3), qRgb(10, 240, 30));
        const QRect target = TDXDraw::PresentationRect(c.widget, {640, 480});
        const QRect screenPart = TDXDraw::ScreenRect(c.part, target, {640, 480});
        // The window manager may still expose the new window while a frame is recorded: the
        // flip is tried again until a recording holds its own frame alone.
        QRect sent;
        for (int attempt = 0; attempt < 5; ++attempt) {
            QRegion recorded;
            display.OnFrameSent = [&](std::span<const QRect> rects) {
                for (const QRect& r : rects) recorded += r;
            };
            display.Flip(std::span<const QRect>(&c.part, 1));
            ASSERT_TRUE(QTest::qWaitFor([&] { return display.FramesShown(); }, EventLimitMs));
            display.OnFrameSent = nullptr;
            sent = recorded.boundingRect();
            if (screenPart.contains(sent)) break;
        }
        EXPECT_FALSE(sent.isEmpty()) << c.widget.width();
        EXPECT_TRUE(screenPart.contains(sent))
            << c.widget.width() << ": sent " << sent.x() << "," << sent.y() << " " << sent.width()
            << "x" << sent.height();
        EXPECT_LT(screenPart.width() * screenPart.height(), target.width() * target.height() / 8);
        EXPECT_EQ(wrongPixels(onScreen(display), expectedScreen(surface.Image(), c.widget)), 0)
            << c.widget.width() << "x" << c.widget.height();
    }
}

// Paced by the display, a timer call held for a frame in flight runs as soon as that frame is
// on its way no longer. The interval is a day long, so only the display can let the call run.
TEST_P(DXDrawPaths, AHeldTimerCallRunsOnceTheFrameIsShown) {
    TDXDraw display(nullptr, GetParam());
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
    // The own images let frames go while the server has the ones before.
    for (int i = 0; i < 10 && !display.FrameInFlight(); ++i) display.Flip();
    ASSERT_TRUE(display.FrameInFlight());
    now = Day + 3;
    timer.Poll();
    EXPECT_TRUE(lags.empty()) << "held while the frame is in flight";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lags.empty(); }, EventLimitMs))
        << "no call after the frame was shown (in flight: " << display.FrameInFlight() << ")";
    EXPECT_FALSE(display.FrameInFlight());
    EXPECT_EQ(lags, (std::vector<int>{1}));
    EXPECT_EQ(timer.NextWake(), 2 * std::int64_t(Day));
}

// A part of the window that another window covered shows the picture again once uncovered.
TEST_P(DXDrawPaths, AnUncoveredPartShowsThePictureAgain) {
    TDXDraw display(nullptr, GetParam());
    ASSERT_TRUE(showWithTestPicture(display, QSize(640, 480)));
    display.Flip();
    ASSERT_TRUE(QTest::qWaitFor([&] { return display.FramesShown(); }, EventLimitMs));
    const QImage expected = expectedScreen(display.Surface()->Image(), {640, 480});
    {
        QWidget cover;
        cover.setWindowFlag(Qt::FramelessWindowHint);
        cover.setAutoFillBackground(true);
        cover.setPalette(QPalette(Qt::white));
        cover.setGeometry(100, 100, 200, 150);
        cover.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover, EventLimitMs));
    }
    int wrong = -1;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (wrong = wrongPixels(onScreen(display), expected)) == 0; }, EventLimitMs))
        << wrong << " pixels differ";
}

// The frame timer waits while a frame is in flight through Qt: that must end with its paint,
// and never begin for a window that is not on the screen, whose paint would never come.
TEST(DXDrawWidget, AFrameIsInFlightThroughQtFromItsPresentationToItsPaint) {
    App();
    TDXDraw display(nullptr, TDXDrawPath::Qt);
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

// Through its own images a frame goes while the X server still has the ones before; once every
// image is with the server, the next waits until one comes back, and then shows what was
// presented meanwhile.
TEST(DXDrawWidget, OwnImagesLetFramesGoWhileTheServerHasTheOnesBefore) {
    App();
    TDXDraw display;
    ASSERT_TRUE(showWithTestPicture(display, QSize(640, 480)));
    ASSERT_TRUE(display.OwnImages());
    ASSERT_TRUE(QTest::qWaitFor([&] { return display.FramesShown(); }, EventLimitMs));
    TDirectDrawSurface& surface = *display.Surface();
    const QRect part(10, 10, 32, 32);
    int sent = 0;
    display.OnFrameSent = [&](std::span<const QRect>) { ++sent; };
    // No event is taken between the flips, so the server's answers wait.
    int flips = 0;
    while (!display.FrameInFlight() && flips < 10) {
        surface.Fill(part, qRgb(200, 0, flips));
        display.Flip(std::span<const QRect>(&part, 1));
        ++flips;
    }
    EXPECT_GT(flips, 1) << "the second frame went while the server had the first";
    ASSERT_TRUE(display.FrameInFlight());
    EXPECT_EQ(sent, flips);
    surface.Fill(part, qRgb(0, 0, 200));
    display.Flip(std::span<const QRect>(&part, 1));
    EXPECT_EQ(sent, flips) << "the last frame waits for an image";
    const QImage shown = onScreen(display);
    EXPECT_EQ(sent, flips + 1);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(part.center()), qRgb(0, 0, 200));
    while (!display.FrameInFlight()) display.Flip(std::span<const QRect>(&part, 1));
    display.hide();
    EXPECT_FALSE(display.FrameInFlight()) << "hidden";
}

// When the X server cuts the own images' connection (here another client has it killed), the
// display goes on through Qt and shows the whole picture.
TEST(DXDrawWidget, WhenTheOwnImagesFailQtShowsThePicture) {
    App();
    TDXDraw display;
    ASSERT_TRUE(showWithTestPicture(display, QSize(640, 480)));
    ASSERT_TRUE(display.OwnImages());
    display.Flip();
    ASSERT_TRUE(QTest::qWaitFor([&] { return display.FramesShown(); }, EventLimitMs));
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* c = x11->connection();
    const platform::xcb::Reply<xcb_query_tree_reply_t> tree{
        xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(display.winId())), nullptr)};
    ASSERT_TRUE(tree);
    ASSERT_EQ(xcb_query_tree_children_length(tree.get()), 1);
    xcb_kill_client(c, xcb_query_tree_children(tree.get())[0]);
    xcb_flush(c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !display.OwnImages(); }, EventLimitMs));
    const QImage expected = expectedScreen(display.Surface()->Image(), {640, 480});
    int wrong = -1;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (wrong = wrongPixels(onScreen(display), expected)) == 0; }, EventLimitMs))
        << wrong << " pixels differ";
    const QRect part(10, 10, 32, 32);
    display.Surface()->Fill(part, qRgb(0, 0, 200));
    display.Flip(std::span<const QRect>(&part, 1));
    EXPECT_EQ(onScreen(display).pixel(part.center()), qRgb(0, 0, 200));
}

// A window made anew takes the display's own images' window with the old one; the next frame
// goes through new ones.
TEST(DXDrawWidget, AWindowMadeAnewGetsOwnImagesAgain) {
    App();
    TDXDraw display;
    ASSERT_TRUE(showWithTestPicture(display, QSize(640, 480)));
    display.Flip();
    ASSERT_TRUE(QTest::qWaitFor([&] { return display.FramesShown(); }, EventLimitMs));
    const WId before = display.winId();
    display.hide();
    display.windowHandle()->destroy();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !display.OwnImages(); }, EventLimitMs));
    display.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&display, EventLimitMs));
    ASSERT_NE(display.winId(), before);
    const QRect part(10, 10, 32, 32);
    display.Surface()->Fill(part, qRgb(0, 0, 200));
    display.Flip();
    EXPECT_TRUE(QTest::qWaitFor([&] { return display.OwnImages(); }, EventLimitMs));
    const QImage expected = expectedScreen(display.Surface()->Image(), {640, 480});
    int wrong = -1;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (wrong = wrongPixels(onScreen(display), expected)) == 0; }, EventLimitMs))
        << wrong << " pixels differ";
}

// The own images go to the X server the application's windows are on, whatever $DISPLAY says
// (as when the game was started with -display).
TEST(DXDrawWidget, OwnImagesGoToTheApplicationsServer) {
    App();
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":65000");
    TDXDraw widget;
    const bool shown = showWithTestPicture(widget, QSize(640, 480));
    qputenv("DISPLAY", display);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(widget.OwnImages());
}

// The own images' window takes no input: the pointer over the picture is over the display.
TEST(DXDrawWidget, ThePointerOverOwnImagesIsOverTheDisplay) {
    App();
    TDXDraw display;
    ASSERT_TRUE(showWithTestPicture(display, QSize(640, 480)));
    ASSERT_TRUE(display.OwnImages());
    QCursor::setPos(display.mapToGlobal(QPoint(320, 240)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return display.underMouse(); }, EventLimitMs));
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
