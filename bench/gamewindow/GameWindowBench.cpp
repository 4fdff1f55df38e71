// What the game window costs and how it paces its frames, as a user runs it: the real window of
// a single game on X with the generated data, in its 640x480 window and full screen (F4), on
// screens that stand still (a help page, the high-score table once its rows have come in) and
// in the attract battle, in both time modes. Per scene: the CPU of the game (all its threads)
// and of the X server, the wake-ups of the game's main thread, timer calls, drawing passes,
// frames drawn (passes that changed the picture), frames shown (sent to the X server, through
// the display's own images or Qt's paints, each when its requests are written) and their pixels,
// and the intervals between shown frames. Window and full screen take turns, round after round, so
// that a change of the machine's load falls on both alike.
//
// Without a display it starts itself again under its own Xvfb (tools/with-x.sh).
// Arguments: the seconds the battle is measured (default 3) and the rounds (default 2).

#include "BenchBase.h"
#include "XServer.h"

#include "tank/forms/Main.h"
#include "tank/game/loop/GameState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

using namespace tank;

namespace {

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Times the main thread went to sleep and was woken again.
long mainThreadWakeUps() {
    std::ifstream status("/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::atol(line.c_str() + line.find(':') + 1);
    }
    return 0;
}

// Runs the event loop for so many milliseconds.
void run(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// What the display sends to the X server: its frames, their pixels and when they went.
class FrameWatch {
public:
    explicit FrameWatch(platform::dx::TDXDraw* display) {
        clock_.start();
        display->OnFrameSent = [this](std::span<const QRect> rects) {
            ++Frames;
            for (const QRect& r : rects) Pixels += double(r.width()) * r.height();
            Times.push_back(double(clock_.nsecsElapsed()) / 1e6);
        };
    }
    long long Frames = 0;
    double Pixels = 0;
    std::vector<double> Times;  // ms

private:
    QElapsedTimer clock_;
};

struct Scene {
    const char* name;
    int state;      // gsNone: a help page
    int settleMs;   // from entering the state to measuring
    int measureMs;  // 0: as long as the arguments say
    bool max100;
    bool fps;  // the frame-rate texts shown (F5), redrawn every frame
};

struct Tally {
    double seconds = 0;
    double gameCpuMs = 0;
    double serverCpuMs = 0;
    long wakeUps = 0;
    long calls = 0;
    long passes = 0;
    long long drawn = 0;
    long long presented = 0;
    int left = 0;  // measurements that ended in another screen state
    double pixels = 0;
    std::vector<double> callIntervals;
    std::vector<double> intervals;
};

class Bench {
public:
    Bench(TfmMain& game, const bench::XServer& x) : game_(game), x_(x), watch_(game.DXDraw) {
        clock_.start();
        auto onTimer = game.DXTimer.OnTimer;
        game.DXTimer.OnTimer = [this, onTimer](int lag) {
            callTimes_.push_back(double(clock_.nsecsElapsed()) / 1e6);
            onTimer(lag);
        };
    }

    bool SetFullScreen(bool full) {
        if (game_.FullScreen() != full) game_.ToggleFullScreen();
        QElapsedTimer waited;
        waited.start();
        const QSize wanted = full ? game_.screen()->size() : QSize(640, 480);
        while (!(game_.windowHandle() && game_.windowHandle()->isExposed() &&
                 game_.DXDraw->size() == wanted)) {
            if (waited.elapsed() > 10000) return false;
            run(20);
        }
        run(300);
        return true;
    }

    void Measure(const Scene& scene, int ms, Tally& tally) {
        game_.SetTimeMode(scene.max100);
        game_.ShowFPS = scene.fps;
        if (scene.state == gsNone) {
            game_.ToggleHelp();
        } else {
            // Through the title, so that the state starts anew.
            game_.ChangeState(gsTitle);
            game_.ChangeState(scene.state);
        }
        run(scene.settleMs);
        const std::size_t calls = callTimes_.size();
        const int frames = game_.FrameCount;
        const long long drawn = game_.DXDraw->FlipCount();
        const long long sent = watch_.Frames;
        const double pixels = watch_.Pixels;
        const std::size_t times = watch_.Times.size();
        const long wakeUps = mainThreadWakeUps();
        const double server = x_.Known() ? x_.CpuMs() : 0;
        const double cpu = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        run(scene.measureMs > 0 ? scene.measureMs : ms);
        tally.seconds += double(wall.nsecsElapsed()) / 1e9;
        tally.drawn += game_.DXDraw->FlipCount() - drawn;
        tally.gameCpuMs += processCpuMs() - cpu;
        tally.serverCpuMs += x_.Known() ? x_.CpuMs() - server : 0;
        tally.wakeUps += mainThreadWakeUps() - wakeUps;
        tally.calls += long(callTimes_.size() - calls);
        for (std::size_t i = calls + 1; i < callTimes_.size(); ++i)
            tally.callIntervals.push_back(callTimes_[i] - callTimes_[i - 1]);
        tally.passes += game_.FrameCount - frames;
        tally.presented += watch_.Frames - sent;
        tally.pixels += watch_.Pixels - pixels;
        for (std::size_t i = times + 1; i < watch_.Times.size(); ++i)
            tally.intervals.push_back(watch_.Times[i] - watch_.Times[i - 1]);
        if (scene.state == gsNone) {
            while (game_.HelpPage > 0) game_.ToggleHelp();
        } else if (GameState != scene.state) {
            ++tally.left;
        }
    }

private:
    TfmMain& game_;
    const bench::XServer& x_;
    FrameWatch watch_;
    QElapsedTimer clock_;
    std::vector<double> callTimes_;  // ms
};

double spread(const std::vector<double>& intervals) {
    const bench::Stats s = bench::Summarise(intervals);
    return s.median > 0 ? s.p99 / s.median : 0;
}

void print(const char* mode, const Tally& t, bool knownServer) {
    const double s = t.seconds;
    const bench::Stats calls = bench::Summarise(t.callIntervals);
    const bench::Stats shown = bench::Summarise(t.intervals);
    std::printf(
        "  %-6s %5.1f %5.1f %5.1f %7.0f %5.0f %5.0f %5.0f %5.0f %5.2f %5.1f %5.1f %5.1f %5.1f%s\n",
        mode, t.gameCpuMs / s / 10, knownServer ? t.serverCpuMs / s / 10 : -1,
        (t.gameCpuMs + t.serverCpuMs) / s / 10, t.wakeUps / s, t.calls / s, t.passes / s,
        t.drawn / s, t.presented / s, t.pixels / s / 1e6, calls.median, calls.p99, shown.median,
        shown.p99, t.left > 0 ? "  (the screen changed during a measurement)" : "");
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::EnsureDisplay(argc, argv)) return 1;
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    const std::string startLoad = bench::LoadAverage();
    QApplication app(argc, argv);
    // The game reads its pictures, sounds and stages from its working folder.
    QDir::setCurrent(QStringLiteral(TANK_DATA_FOLDER));
    const bench::XServer x;
    // The high-score table stands still from about 3 s after it comes until the attract
    // battle takes over at 5.25 s.
    const Scene scenes[] = {
        {"help page, standing still, NoLimited", gsNone, 500, 2000, false, false},
        {"help page, standing still, Max100FPS", gsNone, 500, 2000, true, false},
        {"high-score table, standing still, NoLimited", gsHighScores, 3000, 1800, false, false},
        {"high-score table, standing still, Max100FPS", gsHighScores, 3000, 1800, true, false},
        {"attract battle, playing, NoLimited", gsAttract, 1500, 0, false, false},
        {"attract battle, playing, Max100FPS", gsAttract, 1500, 0, true, false},
        {"attract battle, playing, NoLimited, frame rate shown", gsAttract, 1500, 0, false, true},
        {"attract battle, playing, Max100FPS, frame rate shown", gsAttract, 1500, 0, true, true},
    };
    std::vector<Tally> window(std::size(scenes)), full(std::size(scenes));
    QSize screen;
    bool ownImages = false;
    for (int round = 0; round < rounds; ++round) {
        // Frame-rate texts once shown stay in every later frame's dirty set: the scenes with
        // them run in a game window of their own.
        for (bool fps : {false, true}) {
            TfmMain game(nullptr, gmSingle);
            game.show();
            Bench bench(game, x);
            for (bool fullScreen : {false, true}) {
                if (!bench.SetFullScreen(fullScreen)) {
                    std::fprintf(stderr, "the game window did not show as %s\n",
                                 fullScreen ? "full screen" : "a window");
                    return 1;
                }
                for (std::size_t i = 0; i < std::size(scenes); ++i) {
                    if (scenes[i].fps == fps)
                        bench.Measure(scenes[i], seconds * 1000, (fullScreen ? full : window)[i]);
                }
            }
            screen = game.screen()->size();
            ownImages = game.DXDraw->OwnImages();
            game.ToggleFullScreen();
        }
    }
    std::printf(
        "game window of a single game on X (%s, screen %dx%d), generated data, frames sent "
        "through %s; full screen shows the 640x480 picture at %dx%d\n",
        qgetenv("DISPLAY").constData(), screen.width(), screen.height(),
        ownImages ? "the display's own shared images" : "Qt's backing store",
        platform::dx::TDXDraw::PresentationRect(screen, {640, 480}).width(),
        platform::dx::TDXDraw::PresentationRect(screen, {640, 480}).height());
    std::printf(
        "load average at start %s, at end %s; %ld cores; %d rounds of %d s per scene and mode, "
        "window and full screen in turn; X server run time %s\n",
        startLoad.c_str(), bench::LoadAverage().c_str(), sysconf(_SC_NPROCESSORS_ONLN), rounds,
        seconds, x.Known() ? "from /proc of its process" : "unknown here (-1)");
    std::printf(
        "CPU in %% of one core: game (all threads), X server, both; per second: wake-ups of the "
        "game's main thread, timer calls, drawing passes, frames drawn (with a change), frames "
        "shown (sent to X), Mpx sent; intervals (ms) between timer calls and between "
        "frames shown: median, p99\n");
    std::printf("  %-6s %5s %5s %5s %7s %5s %5s %5s %5s %5s %11s %11s\n", "mode", "game", "X",
                "both", "wakeups", "calls", "pass", "drawn", "shown", "Mpx", "calls", "shown");
    for (std::size_t i = 0; i < std::size(scenes); ++i) {
        std::printf("%s\n", scenes[i].name);
        print("window", window[i], x.Known());
        print("full", full[i], x.Known());
        const auto both = [](const Tally& t) { return (t.gameCpuMs + t.serverCpuMs) / t.seconds; };
        const auto shownShare = [](const Tally& t) {
            return t.drawn > 0 ? 100.0 * double(t.presented) / double(t.drawn) : 100;
        };
        std::printf(
            "  full/window CPU (game + X) %.2f; frames shown per frame drawn: window %.0f %%, "
            "full %.0f %%; interval p99/median of calls: window %.2f, full %.2f; of frames "
            "shown: window %.2f, full %.2f\n",
            both(full[i]) / both(window[i]), shownShare(window[i]), shownShare(full[i]),
            spread(window[i].callIntervals), spread(full[i].callIntervals),
            spread(window[i].intervals), spread(full[i].intervals));
    }
    return 0;
}
