// What a frame of a busy battle costs as the game window runs it: the timer call's logic, the
// drawing pass into the back buffer, the frame presented to a window on X and painted there by
// Qt's event loop, each frame waited for at the X server. Every scene runs once by dirty
// rectangles and once repainted in full, alternating in rounds so that a change of the
// machine's load falls on both paths alike; the figures are medians over the rounds.
//
// Without a display it starts itself again under its own Xvfb (tools/with-x.sh).
// Arguments: "profile dirty" or "profile full", optionally with how many sprites move (all by
// default), runs only that scene on that path, long enough for a profiler.

#include "BenchBase.h"
#include "XServer.h"
#include "tank/game/loop/GameLoop.h"
#include "tank/game/sprites/DefineSpriteMaps.h"
#include "tank/game/sprites/Random.h"

#include "platform/dx/DisplayWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using namespace tank;
using platform::dx::TDirectDrawSurface;
using platform::dx::TDXDraw;
using platform::dx::TDXImageList;
using platform::dx::TPictureCollectionItem;

namespace {

constexpr int kSprites = 200;
constexpr int kTurned = 20;

QImage pictureOf(int width, int height, int salt, bool holes) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool hole = holes && ((x + y + salt) % 5 == 0);
            image.setPixel(x, y, hole ? 0 : qRgb((x * 5 + salt) & 255, (y * 3) & 255, salt & 255));
        }
    return image;
}

struct Pictures {
    TDXImageList list;
    TDirectDrawSurface background;
    TPictureCollectionItem* tank = nullptr;

    Pictures() {
        list.Add("Back", 16, 16).SetPicture(pictureOf(16 * 17, 16 * 4, 1, true));
        list.Add("Shadow", 16, 16).SetPicture(pictureOf(16 * 16, 16 * 16, 2, true));
        tank = &list.Add("Tank", 32, 32);
        tank->SetPicture(pictureOf(32 * 28, 32 * 8, 3, true));
        background.Assign(pictureOf(128, 128, 4, false));
    }
};

struct Scene {
    const char* name;
    int dt;      // game time units per frame: 20 runs a logic tick every frame
    int moving;  // how many of the sprites move on a logic tick
};

// The game's arrangement: a cached ground map under a wall map, both full, sprites below and
// above the walls; the ground's chips animate as the game's do.
class Battle {
public:
    Battle(Pictures& pictures, TDXDraw& window, int moving) : window_(window), moving_(moving) {
        loop_.SetDisplay(&window_);
        window_.Initialize();
        loop_.CreateMaps(pictures.list, false);
        loop_.CreateGroundCache(window_.SurfaceWidth(), window_.SurfaceHeight());
        ground_ = loop_.Ground();
        TChipsSprite* wall = loop_.Walls();
        ground_->SetLayerAlpha(1, 96);
        ground_->Background = &pictures.background;
        TRandom r(5);
        for (int row = 0; row < MapRows; ++row)
            for (int col = 0; col < MapCols; ++col) {
                ground_->PutChip(col, row, r.Random(8));
                wall->PutChip(col, row, 8 + r.Random(16));  // cover everywhere
            }
        ground_->SetLayer(1);
        for (int row = 0; row < MapRows; ++row)
            for (int col = 0; col < MapCols; ++col)
                ground_->PutChip(col, row, ShadowChipAt(*wall, col, row) & 255);
        ground_->SetLayer(0);
        ground_->BuildCache();
        for (int i = 0; i < kSprites; ++i) {
            auto* s = new TImageSprite(&loop_.Engine());
            s->AssignImage(pictures.tank);
            s->X = 16 + r.Random(600);
            s->Y = 16 + r.Random(440);
            s->SetZ(r.Random(3) == 0 ? 10 : r.Random(5));
            if (i < kTurned) {
                s->Transformed = true;
                s->Alpha = 160;
            }
            s->AnimPos = r.Random(200);
            sprites_.push_back(s);
        }
        loop_.OnInput = [this] { drive(loop_.Clock.TickCount); };
    }

    // One timer call of the game window: logic, drawing, presenting.
    void frame(int dt, bool full) {
        loop_.Step(dt);
        if (full) ground_->InvalidateAll();
        loop_.DrawSprites();
        window_.Surface()->EndPaint();
        presented_.clear();
        for (int i = 0; i < DirtyRects.Count(); ++i)
            presented_.push_back(DirtyRects.GetRect(i).ToQRect());
        rects_ += DirtyRects.Count();
        window_.Flip(presented_);
        DirtyRects.Clear();
        QCoreApplication::processEvents();
    }

    long long rects() const { return rects_; }

private:
    void drive(int t) {
        for (int i = 0; i < moving_; ++i) {
            TImageSprite* s = sprites_[std::size_t(i)];
            const int dir = (i + t / 60) % 4;
            s->X += dir == 1 ? 1 : dir == 3 ? -1 : 0;
            s->Y += dir == 2 ? 1 : dir == 0 ? -1 : 0;
            if (s->Transformed) s->Angle = (s->Angle + 3) & 255;
        }
    }

    TDXDraw& window_;
    const int moving_;
    TGameLoop loop_;
    TChipsSprite* ground_ = nullptr;
    std::vector<TImageSprite*> sprites_;
    std::vector<QRect> presented_;
    long long rects_ = 0;
};

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Figures {
    double cpu = 0;     // this process's drawing thread, ms per frame
    double server = 0;  // the X server, ms per frame
    double wall = 0;
    double rects = 0;  // rectangles presented per frame
    double total() const { return cpu + std::max(server, 0.0); }
};

// Frames of one path summed up.
struct Tally {
    double cpu = 0;
    double server = 0;
    double wall = 0;
    long long rects = 0;
    int frames = 0;

    Figures perFrame() const {
        return {cpu / frames, server / frames, wall / frames, double(rects) / frames};
    }
};

void timedFrame(Battle& battle, const bench::XServer& x, int dt, bool full, Tally& tally) {
    const double server = x.Known() ? x.CpuMs() : 0;
    const long long rects = battle.rects();
    QElapsedTimer wall;
    wall.start();
    const double cpu = threadCpuMs();
    battle.frame(dt, full);
    tally.cpu += threadCpuMs() - cpu;
    x.Sync();
    tally.wall += double(wall.nsecsElapsed()) / 1e6;
    tally.server += x.Known() ? x.CpuMs() - server : -1;
    tally.rects += battle.rects() - rects;
    ++tally.frames;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <typename Field>
double medianOf(const std::vector<Figures>& rounds, Field field) {
    std::vector<double> values;
    for (const Figures& f : rounds) values.push_back(field(f));
    return median(values);
}

void printPath(const char* path, const std::vector<Figures>& rounds) {
    std::printf("  %-6s %8.3f %9.3f %9.3f %8.3f %7.1f\n", path,
                medianOf(rounds, [](const Figures& f) { return f.cpu; }),
                medianOf(rounds, [](const Figures& f) { return f.server; }),
                medianOf(rounds, [](const Figures& f) { return f.total(); }),
                medianOf(rounds, [](const Figures& f) { return f.wall; }),
                medianOf(rounds, [](const Figures& f) { return f.rects; }));
}

// The two paths run side by side, each in its own window, frame for frame in turn, so that
// whatever else the machine does falls on both alike.
void runScene(Pictures& pictures, TDXDraw (&windows)[2], const bench::XServer& x,
              const Scene& scene, int rounds, int frames) {
    Battle dirty(pictures, windows[0], scene.moving);
    Battle full(pictures, windows[1], scene.moving);
    for (int f = 0; f < 20; ++f) {  // the first frames paint it all
        dirty.frame(scene.dt, false);
        full.frame(scene.dt, true);
    }
    std::vector<Figures> dirtyRounds;
    std::vector<Figures> fullRounds;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        Tally d;
        Tally f;
        for (int frame = 0; frame < frames; ++frame) {
            const bool dirtyFirst = frame % 2 == 0;
            timedFrame(dirtyFirst ? dirty : full, x, scene.dt, !dirtyFirst, dirtyFirst ? d : f);
            timedFrame(dirtyFirst ? full : dirty, x, scene.dt, dirtyFirst, dirtyFirst ? f : d);
        }
        dirtyRounds.push_back(d.perFrame());
        fullRounds.push_back(f.perFrame());
        ratios.push_back(fullRounds.back().total() / dirtyRounds.back().total());
    }
    std::printf("%s\n", scene.name);
    printPath("dirty", dirtyRounds);
    printPath("full", fullRounds);
    std::printf("  full/dirty (game + X CPU): median %.2f, lowest %.2f, rounds", median(ratios),
                *std::min_element(ratios.begin(), ratios.end()));
    for (double r : ratios) std::printf(" %.2f", r);
    std::printf("\n");
}

bool waitForExposure(TDXDraw& window) {
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (waited.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::EnsureDisplay(argc, argv)) return 1;
    QApplication app(argc, argv);
    Pictures pictures;
    TDXDraw windows[2];
    for (int i = 0; i < 2; ++i) {  // one above the other: neither hides part of the other
        TDXDraw& window = windows[i];
        window.move(0, i * 520);
        window.show();
        if (!waitForExposure(window)) {
            std::fprintf(stderr, "the window was never shown\n");
            return 1;
        }
    }
    const bench::XServer x;
    const bool apart = !windows[0].frameGeometry().intersects(windows[1].frameGeometry());
    const Scene allMoving{"all moving: every sprite moves on a logic tick every frame",
                          LogicTickUnits, kSprites};

    if (argc > 2 && std::strcmp(argv[1], "profile") == 0) {
        const bool full = std::strcmp(argv[2], "full") == 0;
        const int moving = argc > 3 ? std::clamp(std::atoi(argv[3]), 0, kSprites) : kSprites;
        Battle battle(pictures, windows[0], moving);
        Tally tally;
        for (int f = 0; f < 3000; ++f) timedFrame(battle, x, LogicTickUnits, full, tally);
        std::printf("%d of %d moving, %s: %.3f ms CPU per frame\n", moving, kSprites,
                    full ? "full" : "dirty", tally.perFrame().cpu);
        return 0;
    }

    constexpr int kRounds = 7;
    constexpr int kFrames = 200;
    const int timerStep = GameTimeStep(1, 5, 0);
    std::printf(
        "scene: 640x480 windows on X (%s), two full 42x32 tile maps (ground cached, walls "
        "drawn), %d sprites of 32x32 (%d turned, alpha 160)\n",
        qgetenv("DISPLAY").constData(), kSprites, kTurned);
    std::printf(
        "load average %s, %ld cores; %d rounds of %d frames per path and scene, the paths in two "
        "windows frame by frame in turn, each frame waited for at the X server; medians over the "
        "rounds\n",
        bench::LoadAverage().c_str(), sysconf(_SC_NPROCESSORS_ONLN), kRounds, kFrames);
    std::printf(
        "per frame: game CPU (ms, drawing thread), X CPU (ms, the X server%s), both, wall (ms), "
        "rectangles presented; the windows %s\n",
        x.Known() ? "" : ": unknown here, -1", apart ? "lie apart" : "OVERLAP");
    std::printf("  %-6s %8s %9s %9s %8s %7s\n", "path", "game", "X", "game+X", "wall", "rects");

    std::vector<Scene> scenes{
        allMoving,
        {"as the game runs: 5 ms timer, a logic tick every third or fourth frame", timerStep,
         kSprites}};
    static const int kSome[] = {5, 10, 20, 40, 60, 80, 120};
    std::vector<std::string> names;
    for (int moving : kSome)
        names.push_back(std::to_string(moving) + " of " + std::to_string(kSprites) +
                        " moving, a logic tick every frame");
    for (std::size_t i = 0; i < std::size(kSome); ++i)
        scenes.push_back({names[i].c_str(), LogicTickUnits, kSome[i]});
    for (const Scene& scene : scenes) runScene(pictures, windows, x, scene, kRounds, kFrames);
    std::printf("load average afterwards %s\n", bench::LoadAverage().c_str());
    return 0;
}
