#include "platform/dx/DisplayWidget.h"
#include "platform/dx/Input.h"
#include "tests/support/QtApplication.h"

#include <gtest/gtest.h>
#include <QApplication>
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
    if (!QTest::qWaitForWindowExposed(&display)) return false;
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

TEST(DXDrawWidget, WindowKeysReachTheKeyboardState) {
    App();
    QWidget window;
    auto* display = new TDXDraw(&window);
    window.resize(640, 480);
    FeedKeyboard(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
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
