/*
 * Tests for placing and showing a picture window. The first test checks PlaceImage alone against a
 * fixed 1920x1080 screen, so its numbers do not depend on the machine running it. The fixture
 * tests write real pictures into the test folder and drive a TImageForm through ShowImage, then
 * check its window flags, size, position, close timer and visibility. WaitUntil covers what the
 * window system or a timer applies only after events run. Each test builds its form on the stack,
 * so the form's timer and window end with the test.
 */
#include "DialogFixture.h"
#include "ImageFrm.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <limits>

namespace {

// Position codes as the table uses them: 0 top left, 1 bottom left, 2 top right, 3 bottom right, 4
// centre. A ratio of 0 keeps the picture's own size. Trace for "half the screen by width": 0.5 ×
// 1920 gives 960 wide, 960 × 100 / 400 gives 240 high, and centring gives ((1920−960)/2,
// (1080−240)/2) = (480, 420). For "odd excess", (1920−1921)/2 truncates to 0 in integer division.
TEST(PlaceImageTest, SizeAndPlaceForEachPositionAndRatio) {
    const struct {
        const char* name;
        QSize picture;
        int position;
        float ratio;
        QSize size;
        std::optional<QPoint> topLeft;
    } cases[] = {
        {"ratio 1 fills the limiting direction", {100, 50}, 3, 1.0f, {1920, 960}, QPoint(0, 120)},
        {"own size top left", {200, 100}, 0, 0.0f, {200, 100}, QPoint(0, 0)},
        {"bottom left", {200, 100}, 1, 0.0f, {200, 100}, QPoint(0, 980)},
        {"top right", {200, 100}, 2, 0.0f, {200, 100}, QPoint(1720, 0)},
        {"bottom right", {200, 100}, 3, 0.0f, {200, 100}, QPoint(1720, 980)},
        {"centre", {200, 100}, 4, 0.0f, {200, 100}, QPoint(860, 490)},
        {"half the screen by width", {400, 100}, 4, 0.5f, {960, 240}, QPoint(480, 420)},
        {"half the screen by height", {100, 400}, 0, 0.5f, {135, 540}, QPoint(0, 0)},
        {"larger than the screen", {100, 50}, 0, 2.0f, {3840, 1920}, QPoint(0, 0)},
        {"wider than the screen, centred", {2000, 100}, 4, 0.0f, {2000, 100}, QPoint(-40, 490)},
        {"odd excess halves toward zero", {1921, 1081}, 4, 0.0f, {1921, 1081}, QPoint(0, 0)},
        {"unknown position keeps the place", {200, 100}, 7, 0.0f, {200, 100}, std::nullopt},
        {"negative position keeps the place", {200, 100}, -1, 0.0f, {200, 100}, std::nullopt},
        {"absurd ratio stops at the largest window",
         {100, 50},
         0,
         1e30f,
         {32767, 32767},
         QPoint(0, 0)},
        {"no number is no scaling",
         {100, 50},
         0,
         std::numeric_limits<float>::quiet_NaN(),
         {100, 50},
         QPoint(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen size is passed in, which keeps PlaceImage testable without a display.
        const TImagePlacement placement = PlaceImage(c.picture, c.position, c.ratio, 1920, 1080);
        EXPECT_EQ(placement.size, c.size);
        // An empty topLeft means the caller must leave the window where it already is.
        EXPECT_EQ(placement.topLeft, c.topLeft);
    }
}

class ImageFormTest : public DialogFixture {
protected:
    // Writes a one-colour picture of the given size under the given name and returns its full
    // path. It uses EXPECT rather than ASSERT because gtest's ASSERT macros may only be used in
    // functions returning void.
    QString Picture(const char* name, QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = Dir() + QString::fromLatin1(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

// An ordinary window is made active first, so the test can show that the picture window does not
// take the activation from it.
TEST_F(ImageFormTest, ShownAtItsPlaceAboveAllWithoutTakingTheFocus) {
    QWidget front;
    front.setWindowTitle(QStringLiteral("front"));
    front.resize(300, 200);
    front.show();
    front.activateWindow();
    // Activation arrives through the window system after events run, so the test waits for it
    // instead of reading it at once.
    ASSERT_TRUE(WaitUntil([&] { return front.isActiveWindow(); }));

    TImageForm form;
    ASSERT_TRUE(form.ShowImage(Picture("red.png", {120, 60}, Qt::red), 3, 0));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.size(), QSize(120, 60));
    // Position 3 is bottom right, measured against the form's own ScreenRight and ScreenBottom
    // rather than an assumed screen size. pos() is right at once; the frame position is waited for
    // because it comes back from the window system.
    EXPECT_EQ(form.pos(), QPoint(form.ScreenRight - 120, form.ScreenBottom - 60));
    EXPECT_TRUE(WaitUntil([&] {
        return form.frameGeometry().topLeft() ==
               QPoint(form.ScreenRight - 120, form.ScreenBottom - 60);
    }));
    // One more event round lets any activation the form might have caused arrive before activation
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(front.isActiveWindow());
    EXPECT_FALSE(form.isActiveWindow());
}

// A duration of zero and a negative one both start no timer; only a click on the picture label
// closes the window.
TEST_F(ImageFormTest, DurationZeroOrLessStaysUntilClicked) {
    for (const int duration : {0, -5}) {
        SCOPED_TRACE(duration);
        TImageForm form;
        ASSERT_TRUE(form.ShowImage(Picture("blue.png", {80, 40}, Qt::blue), 0, duration));
        EXPECT_FALSE(form.CloseTimer.isActive());
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.isVisible());
        QTest::mouseClick(form.Image, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    }
}

TEST_F(ImageFormTest, ClosesWhenItsTimeIsUp) {
    TImageForm form;
    ASSERT_TRUE(form.ShowImage(Picture("green.png", {80, 40}, Qt::green), 4, 50));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
}

// The first call starts a long timer. The second call, with duration 0, must stop that timer and
// replace the size, the pixels and the place in the same call.
TEST_F(ImageFormTest, ASecondChangeReplacesThePictureAndItsTimeAtOnce) {
    TImageForm form;
    ASSERT_TRUE(form.ShowImage(Picture("first.png", {200, 100}, Qt::red), 0, 100000));
    ASSERT_TRUE(form.CloseTimer.isActive());
    ASSERT_TRUE(form.ShowImage(Picture("second.png", {50, 30}, Qt::blue), 2, 0));
    EXPECT_EQ(form.size(), QSize(50, 30));
    EXPECT_EQ(form.Image->pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(form.pos(), QPoint(form.ScreenRight - 50, 0));
    EXPECT_FALSE(form.CloseTimer.isActive());

    // Position 9 is unknown, so the window keeps the top right place from the previous call; the
    // 30 ms timer then closes it.
    ASSERT_TRUE(form.ShowImage(Picture("third.png", {60, 30}, Qt::green), 9, 30));
    EXPECT_EQ(form.pos(), QPoint(form.ScreenRight - 50, 0));  // an unknown position stays put
    EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
}

TEST_F(ImageFormTest, UnreadablePicturesHideTheWindow) {
    // Each unreadable file is given with an explicit byte length. The large header below holds
    // zero bytes, which would otherwise end a plain C string early.
    WriteFile(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n broken", 16));
    WriteFile(QStringLiteral("empty.jpg"), {});
    // A header claiming 60000 x 60000 pixels: 14 GB if it were believed.
    WriteFile(QStringLiteral("huge.png"),
              QByteArray("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00"
                         "\xea\x60\x00\x00\xea\x60\x08\x06\x00\x00\x00\x80\xd2\x75\x42\x00\x00"
                         "\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x60\xa0\x0c\x00\x00\x00\x40\x00"
                         "\x01\xb7\x34\x7c\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
                         69));
    // One form is reused for every case. Before each failing call it shows a good picture with a
    // long timer, so the test can see that the failure both hides the window and stops that timer.
    TImageForm form;
    for (const char* name : {"broken.png", "empty.jpg", "missing.bmp", "huge.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(form.ShowImage(Picture("ok.png", {20, 20}, Qt::red), 0, 100000));
        // missing.bmp is never written, which covers a file that does not exist at all.
        EXPECT_FALSE(form.ShowImage(Dir() + QString::fromLatin1(name), 0, 100000));
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(form.CloseTimer.isActive());
    }
}

}  // namespace
