#include "platform/dx/DisplayWidget.h"
#include "platform/dx/ImageList.h"
#include "platform/dx/Timer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace platform::dx;

namespace {

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kBack = 0xFF202020;

// Four 4x4 patterns in a 2x2 grid: pattern i is filled with shade 40*(i+1) of green, its
// top-left pixel is red and its bottom-right pixel transparent.
TPictureCollectionItem makeItem() {
    QImage picture(8, 8, QImage::Format_ARGB32);
    for (int i = 0; i < 4; ++i) {
        const int ox = (i % 2) * 4;
        const int oy = (i / 2) * 4;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) picture.setPixel(ox + x, oy + y, qRgb(0, 40 * (i + 1), 0));
        picture.setPixel(ox, oy, kRed);
        picture.setPixel(ox + 3, oy + 3, 0);
    }
    TPictureCollectionItem item;
    item.SetPicture(picture);
    item.SetPatternWidth(4);
    item.SetPatternHeight(4);
    return item;
}

TDirectDrawSurface makeScreen() {
    TDirectDrawSurface s(16, 16);
    s.Fill(s.ClientRect(), kBack);
    return s;
}

QRgb at(const TDirectDrawSurface& s, int x, int y) {
    return s.Image().pixel(x, y);
}

}  // namespace

TEST(ImageList, PatternsAreNumberedRowByRowAndOutOfRangeDrawsNothing) {
    const TPictureCollectionItem item = makeItem();
    EXPECT_EQ(item.PatternCount(), 4);
    EXPECT_EQ(item.PatternRect(1), QRect(4, 0, 4, 4));
    EXPECT_EQ(item.PatternRect(2), QRect(0, 4, 4, 4));
    TDirectDrawSurface screen = makeScreen();
    const QImage before = screen.Image().copy();
    for (int bad : {-1, 4, 1000}) {
        item.Draw(screen, 0, 0, bad);
        item.DrawAlpha(screen, QRect(0, 0, 8, 8), bad, 128);
        item.DrawRotate(screen, 8, 8, 4, 4, bad, 0.5, 0.5, 32);
        item.DrawSubRect(screen, QRect(0, 0, 2, 2), 0, 0, bad);
    }
    EXPECT_EQ(screen.Image(), before);
    item.Draw(screen, 2, 3, 2);
    EXPECT_EQ(at(screen, 2, 3), kRed);
    EXPECT_EQ(at(screen, 3, 3), qRgb(0, 120, 0));
    EXPECT_EQ(at(screen, 5, 6), kBack);  // transparent pixel
}

TEST(ImageList, PatternSizesThatDoNotFitGiveNoPatterns) {
    TPictureCollectionItem item = makeItem();
    item.SetPatternWidth(9);  // wider than the picture
    EXPECT_EQ(item.PatternCount(), 0);
    EXPECT_TRUE(item.PatternRect(0).isEmpty());
    TPictureCollectionItem empty;
    EXPECT_EQ(empty.PatternCount(), 0);
    EXPECT_FALSE(empty.Initialized());
}

TEST(ImageList, OpaqueItemsCopyTransparentPixelsToo) {
    TPictureCollectionItem item = makeItem();
    item.Transparent = false;
    TDirectDrawSurface screen = makeScreen();
    item.Draw(screen, 0, 0, 0);
    EXPECT_EQ(qRed(at(screen, 3, 3)), 0);
    EXPECT_NE(at(screen, 3, 3), kBack);
}

TEST(ImageList, BlendedDraws) {
    const TPictureCollectionItem item = makeItem();
    struct Case {
        const char* name;
        bool additive;
        int alpha;
        QRgb expected;  // at a green pixel of pattern 3 (green 160) over kBack
    };
    const Case cases[] = {
        {"alpha 256 counts as 255", false, 256, qRgb(0, 160, 0)},
        {"full alpha", false, 255, qRgb(0, 160, 0)},
        {"no alpha", false, 0, kBack},
        {"additive", true, 255, qRgb(0x20, 0x20 + 160, 0x20)},
        {"additive saturates", true, 300, qRgb(0x20, 0x20 + 160, 0x20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDirectDrawSurface screen = makeScreen();
        if (c.additive) {
            item.DrawAdd(screen, QRect(0, 0, 8, 8), 3, c.alpha);
        } else {
            item.DrawAlpha(screen, QRect(0, 0, 8, 8), 3, c.alpha);
        }
        EXPECT_EQ(at(screen, 2, 2), c.expected);
    }
    TDirectDrawSurface screen = makeScreen();
    item.DrawAlpha(screen, QRect(0, 0, 8, 8), 3, 128);
    EXPECT_NEAR(qGreen(at(screen, 2, 2)), (160 * 128 + 0x20 * 127) / 255, 2);
    // Stretched by two with nearest neighbour: the red corner covers 2x2 pixels.
    EXPECT_EQ(qRed(at(screen, 1, 1)), qRed(at(screen, 0, 0)));
    EXPECT_GT(qRed(at(screen, 1, 1)), 100);
    EXPECT_LT(qRed(at(screen, 2, 1)), 0x20);  // only the background's share
}

TEST(ImageList, RotationIsClockwiseAboutTheCentre) {
    const TPictureCollectionItem item = makeItem();
    struct Case {
        int angle;
        QPoint red;  // where the pattern's top-left corner lands
    };
    // A 4x4 pattern centred on (8, 8) covers 6..9 in both directions.
    const Case cases[] = {{0, {6, 6}}, {64, {9, 6}}, {128, {9, 9}}, {192, {6, 9}}, {256, {6, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        TDirectDrawSurface screen = makeScreen();
        item.DrawRotate(screen, 8, 8, 4, 4, 1, 0.5, 0.5, c.angle);
        EXPECT_EQ(at(screen, c.red.x(), c.red.y()), kRed);
        int painted = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) painted += at(screen, x, y) != kBack;
        EXPECT_EQ(painted, 15);  // the transparent corner stays
    }
    TDirectDrawSurface screen = makeScreen();
    item.DrawRotateAlpha(screen, 8, 8, 4, 4, 1, 0.5, 0.5, 64, 0);
    item.DrawRotateAdd(screen, 8, 8, 4, 4, 1, 0.5, 0.5, 64, 0);
    EXPECT_EQ(at(screen, 9, 6), kBack);
    item.DrawRotateAdd(screen, 8, 8, 4, 4, 1, 0.5, 0.5, 64, 255);
    EXPECT_EQ(at(screen, 9, 6), qRgb(255, 0x20, 0x20));
}

TEST(ImageList, SubRectangleDrawsStayInsideTheirPattern) {
    const TPictureCollectionItem item = makeItem();
    TDirectDrawSurface screen = makeScreen();
    // The right half of pattern 0 asked for with a source reaching past the pattern.
    item.DrawSubRect(screen, QRect(2, 0, 4, 4), 10, 10, 0);
    EXPECT_EQ(at(screen, 10, 10), qRgb(0, 40, 0));
    EXPECT_EQ(at(screen, 11, 12), qRgb(0, 40, 0));
    EXPECT_EQ(at(screen, 11, 13), kBack);  // the transparent corner
    EXPECT_EQ(at(screen, 12, 10), kBack);  // nothing of pattern 1 leaks in

    TDirectDrawSurface blended = makeScreen();
    item.DrawSubRectAlpha(blended, QRect(0, 0, 2, 2), QRect(4, 4, 2, 2), 1, 255);
    EXPECT_EQ(at(blended, 4, 4), kRed);
    EXPECT_EQ(at(blended, 5, 5), qRgb(0, 80, 0));
    EXPECT_EQ(at(blended, 6, 6), kBack);
    item.DrawSubRectAlpha(blended, QRect(0, 0, 2, 2), QRect(8, 8, 2, 2), 1, 0);
    EXPECT_EQ(at(blended, 8, 8), kBack);
}

TEST(ImageList, FindsItemsByNameIgnoringCase) {
    TDXImageList list;
    list.Add("Back", 16, 16);
    TPictureCollectionItem& text = list.Add("Text", 12, 24);
    EXPECT_EQ(list.Find("text"), &text);
    EXPECT_EQ(list.Find("Nothing"), nullptr);
    EXPECT_EQ(list.IndexOf(&text), 1);
    EXPECT_EQ(list.Items(2), nullptr);
    EXPECT_EQ(list.Items(-1), nullptr);
}

TEST(Surface, FillAndCopyAreClipped) {
    TDirectDrawSurface screen = makeScreen();
    screen.Fill(QRect(-4, -4, 8, 8), screen.ColorMatch(0x0000FF));  // $BBGGRR: red
    EXPECT_EQ(at(screen, 3, 3), kRed);
    EXPECT_EQ(at(screen, 4, 4), kBack);
    TDirectDrawSurface source(4, 4);
    source.Fill(source.ClientRect(), kBlue);
    screen.Draw(14, 14, QRect(0, 0, 4, 4), source, false);
    EXPECT_EQ(at(screen, 15, 15), kBlue);
}

TEST(DXTimer, FiresWithWholeIntervalsAndCarriesTheRest) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    std::int64_t now = 0;
    std::vector<int> lags;
    TDXTimer timer;
    timer.SetClock([&] { return now; });
    timer.SetInterval(5);
    timer.OnTimer = [&](int lag) { lags.push_back(lag); };
    timer.SetEnabled(true);
    for (std::int64_t t : {4, 5, 9, 17, 19, 20, 70}) {
        now = t;
        timer.Poll();
    }
    EXPECT_EQ(lags, (std::vector<int>{1, 2, 1, 10}));

    timer.ActiveOnly = true;
    timer.SetApplicationActive(false);
    now = 200;
    timer.Poll();
    EXPECT_EQ(lags.size(), 4u);
    timer.SetApplicationActive(true);  // the inactive time is not owed
    now = 205;
    timer.Poll();
    EXPECT_EQ(lags.back(), 1);

    timer.SetEnabled(false);
    now = 400;
    timer.Poll();
    EXPECT_EQ(lags.size(), 5u);
}

// The timer sleeps until the next whole interval instead of looking every millisecond. A call
// that falls due while the last frame is still on its way to the screen runs as soon as that
// frame is shown; only a frame that never comes holds it until the next interval. The lag
// count is the whole intervals passed when the call runs, and the rest carries over.
TEST(DXTimer, WakesWhenTheNextIntervalIsDueAndWaitsOnlyForTheLastFrame) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    std::int64_t now = 0;
    bool inFlight = false;
    std::vector<int> lags;
    TDXTimer timer;
    timer.SetClock([&] { return now; });
    timer.SetInterval(5);
    timer.OnTimer = [&](int lag) { lags.push_back(lag); };
    timer.FrameInFlight = [&] { return inFlight; };
    EXPECT_EQ(timer.NextWake(), -1) << "not running";
    timer.SetEnabled(true);
    // At each step the timer either looks at its clock or hears that the last frame was shown.
    enum What { Poll, Shown };
    struct Step {
        std::int64_t at;
        What what;
        bool inFlight;
        std::int64_t nextWake;
        std::vector<int> lags;
    };
    const Step steps[] = {
        {5, Poll, false, 10, {1}},               // on time
        {7, Poll, false, 10, {1}},               // woken early: nothing, the same wake
        {10, Poll, true, 15, {1}},               // the last frame is not shown yet
        {12, Shown, false, 12, {1}},             // now it is: the call is due at once
        {12, Poll, false, 15, {1, 1}},           // one interval; 2 ms carried
        {15, Poll, false, 20, {1, 1, 1}},        // back on the old steps
        {16, Shown, false, 20, {1, 1, 1}},       // a frame shown with no call waiting
        {20, Poll, true, 25, {1, 1, 1}},         // held again
        {27, Shown, false, 27, {1, 1, 1}},       // shown after another interval passed
        {27, Poll, false, 30, {1, 1, 1, 2}},     // both intervals come with the call
        {30, Poll, true, 35, {1, 1, 1, 2}},      // held, and its window leaves the screen
        {35, Poll, false, 40, {1, 1, 1, 2, 2}},  // the frame never came: the next interval
        {40, Poll, true, 45, {1, 1, 1, 2, 2}},   // held, then the time mode changes
    };
    for (const Step& step : steps) {
        now = step.at;
        inFlight = step.inFlight;
        if (step.what == Poll) {
            timer.Poll();
        } else {
            timer.FrameShown();
        }
        EXPECT_EQ(lags, step.lags) << "at " << step.at;
        EXPECT_EQ(timer.NextWake(), step.nextWake) << "at " << step.at;
    }

    now = 41;
    timer.SetInterval(10);  // whole intervals count from now: nothing is due
    EXPECT_EQ(timer.NextWake(), 51);
    timer.FrameShown();
    EXPECT_EQ(timer.NextWake(), 51) << "the held call was for the old interval";
    now = 51;
    inFlight = true;
    timer.Poll();
    timer.ActiveOnly = true;
    timer.SetApplicationActive(false);
    EXPECT_EQ(timer.NextWake(), -1) << "asleep while inactive";
    timer.FrameShown();
    EXPECT_EQ(timer.NextWake(), -1) << "a frame shown does not wake an inactive timer";
    now = 300;
    timer.SetApplicationActive(true);
    EXPECT_EQ(timer.NextWake(), 310);
    timer.SetEnabled(false);
    EXPECT_EQ(timer.NextWake(), -1);
    EXPECT_EQ(lags, (std::vector<int>{1, 1, 1, 2, 2}));
}

TEST(DXTimer, MeasuresCallsPerSecond) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    std::int64_t now = 0;
    TDXTimer timer;
    timer.SetClock([&] { return now; });
    timer.SetInterval(10);
    timer.SetEnabled(true);
    for (now = 10; now <= 1000; now += 10) timer.Poll();
    EXPECT_EQ(timer.FrameRate(), 100);
}

// The calling thread's scheduling entries as the kernel shows them ("policy", "se.slice").
std::map<std::string, long long> threadScheduling() {
    std::ifstream file("/proc/thread-self/sched");
    std::map<std::string, long long> entries;
    std::string line;
    while (std::getline(file, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        name.erase(name.find_last_not_of(' ') + 1);
        try {
            entries[name] = std::stoll(line.substr(colon + 1));
        } catch (const std::exception&) {
        }
    }
    return entries;
}

TEST(DXTimer, ItsThreadAsksForShortTurnsAndKeepsItsClassAndNiceValue) {
    if (!threadScheduling().contains("se.slice"))
        GTEST_SKIP() << "this kernel keeps no turn length per thread";
    struct Case {
        const char* name;
        int policy;
        int nice;
        bool shortened;
    };
    const Case cases[] = {
        {"normal", SCHED_OTHER, 0, true},
        {"normal, nice 3", SCHED_OTHER, 3, true},
        {"batch", SCHED_BATCH, 0, false},
    };
    const auto turn = static_cast<long long>(TDXTimer::kTurnNs);
    for (const Case& c : cases) {
        std::map<std::string, long long> before, after;
        int nice = 0;
        std::thread([&] {
            // A new thread inherits its maker's turn: this one starts with the usual one.
            TDXTimer::SetThreadTurn(0);
            const sched_param none{};
            ASSERT_EQ(sched_setscheduler(0, c.policy, &none), 0);
            ASSERT_EQ(setpriority(PRIO_PROCESS, 0, c.nice), 0);
            before = threadScheduling();
            const TDXTimer timer;
            after = threadScheduling();
            nice = getpriority(PRIO_PROCESS, 0);
        }).join();
        EXPECT_NE(before["se.slice"], turn) << c.name;
        EXPECT_EQ(after["se.slice"], c.shortened ? turn : before["se.slice"]) << c.name;
        EXPECT_EQ(after["policy"], c.policy) << c.name;
        EXPECT_EQ(nice, c.nice) << c.name;
    }
}

TEST(DXDraw, PresentationScalesByWholeFactorsAndCentres) {
    struct Case {
        QSize widget;
        QRect expected;
    };
    const Case cases[] = {
        {{640, 480}, {0, 0, 640, 480}},       {{1280, 1024}, {0, 32, 1280, 960}},
        {{1920, 1080}, {320, 60, 1280, 960}}, {{2560, 1440}, {320, 0, 1920, 1440}},
        {{320, 480}, {0, 120, 320, 240}},  // too small: fitted
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TDXDraw::PresentationRect(c.widget, {640, 480}), c.expected) << c.widget.width();
    }
}

TEST(DXDraw, EventsRunInOrderAndTheSurfaceExistsOnlyWhileInitialised) {
    TCustomDXDraw display;
    std::vector<std::string> events;
    display.OnInitialize = [&] { events.push_back("init"); };
    display.OnFinalize = [&] { events.push_back("final"); };
    display.OnRestoreSurface = [&] { events.push_back("restore"); };
    const int id = display.RegisterNotifyEvent(
        [&](TDXDrawNotifyType t) { events.push_back("notify" + std::to_string(int(t))); });
    EXPECT_EQ(display.Surface(), nullptr);
    display.Initialize();
    ASSERT_NE(display.Surface(), nullptr);
    EXPECT_EQ(display.Surface()->Width(), 640);
    display.Initialize();  // re-initialising finalises first
    display.UnRegisterNotifyEvent(id);
    display.Finalize();
    EXPECT_EQ(display.Surface(), nullptr);
    EXPECT_EQ(events,
              (std::vector<std::string>{"notify1", "init", "notify3", "restore", "final", "notify2",
                                        "notify1", "init", "notify3", "restore", "final"}));
}
